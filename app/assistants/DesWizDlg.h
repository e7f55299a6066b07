// TDesDlgForm: the field dialog of the new-table assistant. The user types a field name
// (at most 25 characters), ticks whether the table is sorted on it and picks one of the
// six kinds a field can have (the table counter is not offered).
//
// Closing through OK checks the name against the assistant's design and keeps the
// dialog open with a message when it is empty or already used by another entry (names
// are compared exactly, so names that differ only in case are different names).
//
// Controls: FNameEdit, SortCB, CB1, OKBtn, CancelBtn.
#pragma once

#include <QDialog>
#include <string>

#include "platform/gui/ModalForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TTableDesign;

inline constexpr const char* SFieldNameEmpty =
    "Unable to accept this field - each field name must contain at least one letter";
inline constexpr const char* SFieldNameNotUnique =
    "Unable to accept this field - each field name must be unique";
inline constexpr int kMaxFieldNameLength = 25;

class TDesDlgForm : public QDialog, public TModalForm {
 public:
  explicit TDesDlgForm(QWidget* parent = nullptr);

  // The design whose names the dialog checks (not owned). REQUIRES it to outlive the
  // dialog.
  void SetAssistant(const TTableDesign& design) { design_ = &design; }

  // Fills the dialog for one run and does what showing it does: Accepting := true,
  // EditMode := the name is not empty, the focus to the name box. editPosition is the
  // position of the entry being edited (-1 when adding).
  void Prepare(const std::string& name, bool sort, int kind, int editPosition);

  std::string FieldName() const;
  bool SortChecked() const;
  // The kind picked (0 to 5).
  int Kind() const;

  bool EditMode() const { return editMode_; }
  bool Accepting() const { return accepting_; }
  // mrOk once closed through OK, mrCancel once closed otherwise, mrNone while open.
  TModalResult ModalResult() const { return modalResult_; }

  std::string FormName() const override { return "DesDlgForm"; }
  TModalResult ExecuteModal() override;

  void done(int result) override;

 private:
  // The close query: true when the dialog may close.
  bool CanClose();

  const TTableDesign* design_ = nullptr;
  bool editMode_ = false;
  bool accepting_ = false;
  int editPosition_ = -1;
  TModalResult modalResult_ = mrNone;
  QLineEdit* fNameEdit_;
  QCheckBox* sortCB_;
  QComboBox* cb1_;
  QPushButton* okBtn_;
  QPushButton* cancelBtn_;
};
