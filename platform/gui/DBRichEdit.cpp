// The data-aware rich-text memo: loading the (RTF or plain) text, writing plain text.
#include "platform/gui/DBRichEdit.h"

#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FocusExit.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/MemoEditing.h"
#include "platform/gui/RtfText.h"

TDBRichEdit::TDBRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  link_.OnEditingChange = [this] { setReadOnly(!link_.CanModify()); };
  link_.OnUpdateData = [this] {
    link_.Field()->SetAsString(QStringToAnsiMemo(toPlainText()));
  };
  connect(this, &QTextEdit::textChanged, this, [this] { Guarded([this] { UserEdited(); }); });
  Load();
}

void TDBRichEdit::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TDBRichEdit::SetDataField(std::string_view name) { link_.SetFieldName(name); }

void TDBRichEdit::SetPlainText(bool on) {
  plainText_ = on;
  Load();
}

void TDBRichEdit::Load() {
  TField* field = link_.Field();
  loading_ = true;
  QString text;
  if (field != nullptr) {
    const std::string stored = field->AsString();
    text = AnsiMemoToQString(plainText_ || field->DataType() != ftFmtMemo ? stored : RtfToPlainText(stored));
  }
  setPlainText(text);
  setReadOnly(!link_.CanModify());
  loading_ = false;
}

void TDBRichEdit::UserEdited() { ApplyUserEdit(*this, link_, loading_, [this] { Load(); }); }

void TDBRichEdit::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  if (!LeavesControl(event)) return;
  Guarded([this] {
    if (link_.IsModified() && link_.Editing()) link_.UpdateRecord();
  });
}
