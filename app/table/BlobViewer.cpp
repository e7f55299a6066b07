// The field viewer.
#include "app/table/BlobViewer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/core/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DBImage.h"
#include "platform/gui/DBRichEdit.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"

// Shows one field on one of two stacked pages, a picture page or a text page, and edits it through
// the data source it came with. SetupViewer must bind the field before ExecuteModal runs the
// window. The enabled state of SaveBtn doubles as the unsaved-change flag: UpdateSaveBtn sets it
// from the dataset's state, and saving or cancelling switches it off. Closing goes through done,
// which asks FormCloseQuery first and records the result only when the window may go.
TBlobForm::TBlobForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BlobForm"));
  resize(544, 375);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1, 1);
  ImageSheet = new QWidget(PageControl1);
  ImageSheet->setObjectName(QStringLiteral("ImageSheet"));
  auto* imageLayout = new QVBoxLayout(ImageSheet);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(ImageSheet);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(true);
  DBImage1 = new TDBImage;
  DBImage1->setObjectName(QStringLiteral("DBImage1"));
  ScrollBox1->setWidget(DBImage1);
  imageLayout->addWidget(ScrollBox1);
  PageControl1->addWidget(ImageSheet);

  MemoSheet = new QWidget(PageControl1);
  MemoSheet->setObjectName(QStringLiteral("MemoSheet"));
  auto* memoLayout = new QVBoxLayout(MemoSheet);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  DBRichEdit1 = new TDBRichEdit(MemoSheet);
  DBRichEdit1->setObjectName(QStringLiteral("DBRichEdit1"));
  DBRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBRichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBRichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  memoLayout->addWidget(DBRichEdit1);
  PageControl1->addWidget(MemoSheet);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(8, 6, 8, 6);
  auto button = [&](const char* name, const char* caption) {
    QPushButton* b = PlainButton(Panel1, name, caption);
    buttons->addWidget(b);
    return b;
  };
  CopyBtn = button("CopyBtn", "Copy to clipboard");
  PasteBtn = button("PasteBtn", "Paste from clipboard");
  SaveBtn = button("SaveBtn", "Save");
  CancelBtn = button("CancelBtn", "Cancel");
  CloseBtn = button("CloseBtn", "Close");
  layout->addWidget(Panel1);

  connect(CopyBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CopyBtnClick(); }); });
  connect(PasteBtn, &QPushButton::clicked, this, [this] { Guarded([this] { PasteBtnClick(); }); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SaveBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CancelBtnClick(); }); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CloseBtnClick(); }); });
  // Qt emits textChanged for changes made by code as well, so the handler looks at the dataset's
  // state instead of taking the signal for an edit.
  connect(DBRichEdit1, &QTextEdit::textChanged, this, [this] { Guarded([this] { UpdateSaveBtn(); }); });
  DBImage1->OnClick = [this](TDBImage*) { UpdateSaveBtn(); };
  SaveBtn->setEnabled(false);
}

// The type is checked before any member is touched, so a refused field leaves the previous setup
// as it was.
void TBlobForm::SetupViewer(TDataSource* DataSource, TField* Field) {
  const char* kind = nullptr;
  switch (Field->DataType()) {
    case ftMemo: kind = "Plain memo"; break;
    case ftGraphic: kind = "Graphic"; break;
    case ftFmtMemo: kind = "Formatted memo"; break;
    default: throw Exception(Field->DisplayName() + SNotViewerField);
  }
  dataSource_ = DataSource;
  field_ = Field;
  setWindowTitle(AnsiToQString("Viewing field [" + Field->DisplayName() + "] as " + kind));
  if (Field->DataType() == ftGraphic) {
    PageControl1->setCurrentWidget(ImageSheet);
    DBImage1->SetDataSource(DataSource);
    DBImage1->SetDataField(Field->FieldName());
  } else {
    PageControl1->setCurrentWidget(MemoSheet);
    // The text mode is set ahead of the binding, so it is in place when the control first takes
    // the field's content.
    DBRichEdit1->SetPlainText(Field->DataType() == ftMemo);
    DBRichEdit1->SetDataSource(DataSource);
    DBRichEdit1->SetDataField(Field->FieldName());
  }
  // Binding may have fired textChanged; the viewer starts with nothing to save.
  SaveBtn->setEnabled(false);
}

// The result is reset first so that one from an earlier run cannot be returned; a run that records
// none counts as cancelled.
TModalResult TBlobForm::ExecuteModal() {
  modalResult_ = mrNone;
  exec();
  return modalResult_ == mrNone ? mrCancel : modalResult_;
}

// Guards the Post and Cancel calls: it is false without a source or dataset, and in browse state.
bool TBlobForm::Editing() const {
  TDataSet* data = dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
  return data != nullptr && (data->State() == dsEdit || data->State() == dsInsert);
}

void TBlobForm::UpdateSaveBtn() {
  TDataSet* data = dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
  SaveBtn->setEnabled(data != nullptr && data->State() != dsBrowse);
}

void TBlobForm::CopyBtnClick() {
  if (PageControl1->currentWidget() == MemoSheet) {
    DBRichEdit1->copy();
  } else {
    DBImage1->CopyToClipboard();
  }
}

void TBlobForm::PasteBtnClick() {
  if (PageControl1->currentWidget() == MemoSheet) {
    DBRichEdit1->paste();
  } else {
    DBImage1->PasteFromClipboard();
  }
  // DBImage1 reports only clicks to this window, so a pasted picture needs this explicit refresh.
  UpdateSaveBtn();
}

void TBlobForm::SaveBtnClick() {
  // If Post throws, the next line is skipped and the change still counts as unsaved.
  if (Editing()) dataSource_->DataSet()->Post();
  SaveBtn->setEnabled(false);
}

void TBlobForm::CancelBtnClick() {
  if (Editing()) dataSource_->DataSet()->Cancel();
  // Switched off before closing, so FormCloseQuery lets the window go without asking.
  SaveBtn->setEnabled(false);
  CloseWith(mrCancel);
}

void TBlobForm::CloseBtnClick() { CloseWith(mrOk); }

// An exception from Post leaves through here to done, which then keeps the window open. An answer
// other than Yes or No refuses the close.
bool TBlobForm::FormCloseQuery() {
  if (!SaveBtn->isEnabled()) return true;
  const std::string name = field_ != nullptr ? field_->DisplayName() : std::string();
  switch (MessageDlg("Save changes to field " + name + "?", mtConfirmation, {mbYes, mbNo, mbCancel})) {
    case mrYes:
      if (Editing()) dataSource_->DataSet()->Post();
      break;
    case mrNo:
      if (Editing()) dataSource_->DataSet()->Cancel();
      break;
    default:
      return false;
  }
  SaveBtn->setEnabled(false);
  return true;
}

void TBlobForm::CloseWith(TModalResult result) {
  // Carries the exact result past done, whose argument tells only accepted from rejected. It is
  // cleared afterwards, since a refused close must not colour the next one.
  closing_ = result;
  done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
  closing_ = mrNone;
}

void TBlobForm::done(int result) {
  // Starts as false, so a query that fails with an exception refuses the close.
  bool allowed = false;
  Guarded([&] { allowed = FormCloseQuery(); });
  if (!allowed) return;
  // The Close button arrives with closing_ at mrOk and yields mrOk; Escape arrives with mrNone and
  // Rejected and yields mrCancel.
  modalResult_ = closing_ != mrNone ? closing_ : (result == QDialog::Accepted ? mrOk : mrCancel);
  QDialog::done(result);
}
