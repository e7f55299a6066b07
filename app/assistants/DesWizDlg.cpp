// The field dialog of the new-table assistant.
#include "app/assistants/DesWizDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/assistants/TableDesign.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/DialogService.h"

// Builds the dialog's widgets and ties both buttons to done(), the one path by which the dialog
// closes. The fields of one run (name, sort mark, kind, position) are not set here: Prepare()
// fills them before each showing.
TDesDlgForm::TDesDlgForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DesDlgForm"));
  setWindowTitle(QStringLiteral("Field details form"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Enter field details "), this);
  auto* form = new QFormLayout(group);
  fNameEdit_ = new QLineEdit(group);
  fNameEdit_->setObjectName(QStringLiteral("FNameEdit"));
  // The limit also cuts text set from code, so a longer name handed to Prepare() appears with its
  // first 25 characters.
  fNameEdit_->setMaxLength(kMaxFieldNameLength);
  form->addRow(QStringLiteral("Field name:"), fNameEdit_);
  // The caption stands left of the box.
  sortCB_ = new QCheckBox(QStringLiteral("Sort table on this field:"), group);
  sortCB_->setObjectName(QStringLiteral("SortCB"));
  sortCB_->setLayoutDirection(Qt::RightToLeft);
  auto* sortRow = new QHBoxLayout;
  sortRow->addWidget(sortCB_);
  sortRow->addStretch(1);
  form->addRow(sortRow);
  cb1_ = new QComboBox(group);
  cb1_->setObjectName(QStringLiteral("CB1"));
  // The loop stops before the counter's number 6, so the box holds kinds 0 to 5 in order.
  // Prepare() and Kind() rely on the box index being the kind number.
  for (int kind = 0; kind < kCounterKind; ++kind)
    cb1_->addItem(Caption(TableTypeNames[static_cast<std::size_t>(kind)]));
  form->addRow(QStringLiteral("Data type:"), cb1_);
  layout->addWidget(group);

  auto* buttons = new QHBoxLayout;
  okBtn_ = new QPushButton(QStringLiteral("OK"), this);
  okBtn_->setObjectName(QStringLiteral("OKBtn"));
  okBtn_->setDefault(true);
  cancelBtn_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addStretch(1);
  buttons->addWidget(okBtn_);
  buttons->addWidget(cancelBtn_);
  layout->addLayout(buttons);

  // accepting_ has to be true before done() runs, because CanClose() lets the dialog go unchecked
  // when it is false.
  connect(okBtn_, &QPushButton::clicked, this, [this] {
    accepting_ = true;
    done(QDialog::Accepted);
  });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] {
    accepting_ = false;
    done(QDialog::Rejected);
  });
}

void TDesDlgForm::Prepare(const std::string& name, bool sort, int kind, int editPosition) {
  fNameEdit_->setText(AnsiToQString(name));
  sortCB_->setChecked(sort);
  // A kind the box does not hold, such as the counter's 6, is shown as text.
  cb1_->setCurrentIndex(kind >= 0 && kind < cb1_->count() ? kind : kTextKind);
  editPosition_ = editPosition;
  modalResult_ = mrNone;
  accepting_ = true;
  // An empty name means a new field is being added; CanClose() then treats every match in the
  // design as a clash.
  editMode_ = !name.empty();
  fNameEdit_->setFocus();
}

std::string TDesDlgForm::FieldName() const { return QStringToAnsi(fNameEdit_->text()); }
bool TDesDlgForm::SortChecked() const { return sortCB_->isChecked(); }
int TDesDlgForm::Kind() const { return cb1_->currentIndex() < 0 ? kTextKind : cb1_->currentIndex(); }

bool TDesDlgForm::CanClose() {
  if (!accepting_) return true;
  const std::string name = FieldName();
  // A name of blanks only is as empty as no name: the table would read it back empty.
  if (Trim(name).empty()) {
    MessageDlg(SFieldNameEmpty, mtInformation, {mbOK});
    return false;
  }
  // Without a design set, no name counts as taken. The name is looked up as typed, with its outer
  // blanks.
  const int found = design_ != nullptr ? design_->FindFieldName(name) : -1;
  // An edited entry may keep its own name: with editPosition_ 3, a match at 3 passes and a match
  // at 5 is refused. An added field has no position of its own, so any match refuses it.
  const bool taken = editMode_ ? found >= 0 && found != editPosition_ : found >= 0;
  if (taken) {
    MessageDlg(SFieldNameNotUnique, mtInformation, {mbOK});
    return false;
  }
  return true;
}

// Escape and the window's close button also arrive here through QDialog's reject(), with
// accepting_ still true from Prepare(); clearing it lets them close without the name check. When
// CanClose() refuses, QDialog::done() is not called, so exec() keeps running and the user can
// correct the name.
void TDesDlgForm::done(int result) {
  if (result != QDialog::Accepted) accepting_ = false;
  if (!CanClose()) return;
  modalResult_ = result == QDialog::Accepted ? mrOk : mrCancel;
  QDialog::done(result);
}

TModalResult TDesDlgForm::ExecuteModal() {
  exec();
  return modalResult_ == mrOk ? mrOk : mrCancel;
}
