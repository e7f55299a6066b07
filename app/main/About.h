// The about box: the program icon, the product name and its version, and an OK button.
// It is shown through the dialog service (ModalForm.h).
#pragma once

#include <QDialog>
#include <string>

#include "platform/gui/ModalForm.h"

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog, public TModalForm {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  std::string FormName() const override { return "AboutBox"; }
  // Shows the box on the screen until OK or closing; mrOk for OK.
  TModalResult ExecuteModal() override;

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* ProductShadow;
  QLabel* Version;
  QPushButton* OKButton;
};
