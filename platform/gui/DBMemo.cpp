// The data-aware memo: loading the text, starting the edit, writing it back.
#include "platform/gui/DBMemo.h"

#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FocusExit.h"
#include "platform/gui/GuiGuard.h"

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  link_.OnEditingChange = [this] { setReadOnly(!link_.CanModify()); };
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
  loading_ = true;
  setPlainText(field != nullptr ? AnsiMemoToQString(field->AsString()) : QString());
  setReadOnly(!link_.CanModify());
  loading_ = false;
}

void TDBMemo::UserEdited() {
  if (loading_) return;
  if (!link_.Editing()) {
    const QString typed = toPlainText();
    const int cursor = textCursor().position();
    if (!link_.Edit()) {
      Load();
      return;
    }
    loading_ = true;
    setPlainText(typed);
    QTextCursor c = textCursor();
    c.setPosition(cursor);
    setTextCursor(c);
    loading_ = false;
  }
  link_.Modified();
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (!LeavesControl(event)) return;
  Guarded([this] {
    if (link_.IsModified() && link_.Editing()) link_.UpdateRecord();
  });
}
