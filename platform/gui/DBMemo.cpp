// The data-aware memo: loading the text, starting the edit, writing it back.
#include "platform/gui/DBMemo.h"

#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FocusExit.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/MemoEditing.h"

// Shows the text of one field through link_, whose callbacks drive the memo. A data change runs
// Load, typing runs UserEdited, and a request for the pending edit converts the text and stores it
// in the field. Leaving the memo makes that request through the link, but only while an edit is
// pending.
TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  link_.OnEditingChange = [this] { setReadOnly(!link_.CanModify()); };
  // Field() needs no null test here, because the link fires this only while a field is bound.
  link_.OnUpdateData = [this] {
    link_.Field()->SetAsString(QStringToAnsiMemo(toPlainText()));
  };
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { UserEdited(); }); });
  Load();
}

void TDBMemo::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TDBMemo::SetDataField(std::string_view name) { link_.SetFieldName(name); }

void TDBMemo::Load() {
  TField* field = link_.Field();
  // setPlainText emits textChanged before it returns, and this flag lets UserEdited tell a load
  // from typing.
  loading_ = true;
  setPlainText(field != nullptr ? AnsiMemoToQString(field->AsString()) : QString());
  setReadOnly(!link_.CanModify());
  loading_ = false;
}

void TDBMemo::UserEdited() { ApplyUserEdit(*this, link_, loading_, [this] { Load(); }); }

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (!LeavesControl(event)) return;
  Guarded([this] {
    if (link_.IsModified() && link_.Editing()) link_.UpdateRecord();
  });
}
