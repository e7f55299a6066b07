// The warning list of a Paradox design conversion: the table designer fills the list
// box with the warnings collected while loading a design and shows the window modally.
#pragma once

#include <QDialog>
#include <string>

#include "platform/gui/ModalForm.h"

class QGroupBox;
class QListWidget;
class QPushButton;

class TBDEWarningForm : public QDialog, public TModalForm {
 public:
  explicit TBDEWarningForm(QWidget* parent = nullptr);

  std::string FormName() const override { return "BDEWarningForm"; }
  TModalResult ExecuteModal() override;

  QGroupBox* GroupBox1;
  QListWidget* LB1;
  QPushButton* OKBtn;
};
