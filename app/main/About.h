// The about box: the program icon, the product name and its version, and an OK button.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* ProductShadow;
  QLabel* Version;
  QPushButton* OKButton;
};
