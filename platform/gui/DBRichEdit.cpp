// The data-aware rich-text memo: loading and storing plain text or formatted RTF.
#include "platform/gui/DBRichEdit.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FocusExit.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/MemoEditing.h"
#include "platform/gui/RtfDocument.h"

// Shows and stores a field either as plain text or as RTF, and Formatted makes that choice anew
// for every load, store and edit. The link's callbacks run Load when the data changes and write
// the control's content back when the pending edit is wanted. Both Load and the restoring step in
// UserEdited raise loading_, so that their own text changes are not taken for typing.
TDBRichEdit::TDBRichEdit(QWidget* parent) : QTextEdit(parent) {
  // Pasted text is inserted without its formatting.
  setAcceptRichText(false);
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  link_.OnEditingChange = [this] { setReadOnly(!link_.CanModify()); };
  link_.OnUpdateData = [this] {
    link_.Field()->SetAsString(Formatted() ? DocumentToRtf(*document()) : QStringToAnsiMemo(toPlainText()));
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

// Without a field the answer is false, so Load may use the field unchecked in its formatted branch
// and handles null in the plain one.
bool TDBRichEdit::Formatted() const {
  TField* field = link_.Field();
  return !plainText_ && field != nullptr && field->DataType() == ftFmtMemo;
}

void TDBRichEdit::Load() {
  TField* field = link_.Field();
  loading_ = true;
  if (Formatted()) {
    RtfToDocument(field->AsString(), *document());
  } else {
    setPlainText(field != nullptr ? AnsiMemoToQString(field->AsString()) : QString());
  }
  setReadOnly(!link_.CanModify());
  loading_ = false;
}

void TDBRichEdit::UserEdited() {
  if (!Formatted()) {
    ApplyUserEdit(*this, link_, loading_, [this] { Load(); });
    return;
  }
  // Entering edit mode reloads the record; the typed text is put back with its
  // formatting.
  if (loading_) return;
  if (!link_.Editing()) {
    // Text and cursor are saved before Edit, because the reload it causes overwrites both.
    const std::string typed = DocumentToRtf(*document());
    const int cursor = textCursor().position();
    if (!link_.Edit()) {
      // Edit mode was refused, so the typed change is replaced by the field's value.
      Load();
      return;
    }
    loading_ = true;
    RtfToDocument(typed, *document());
    QTextCursor c = textCursor();
    // characterCount includes the closing paragraph mark, so the last valid position is one less.
    // For "abc" the count is 4, and a saved cursor of 7 becomes 3.
    c.setPosition(std::min(cursor, document()->characterCount() - 1));
    setTextCursor(c);
    loading_ = false;
  }
  // This comes after Edit because the reload on entering edit mode clears the link's modified
  // mark.
  link_.Modified();
}

void TDBRichEdit::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  if (!LeavesControl(event)) return;
  Guarded([this] {
    if (link_.IsModified() && link_.Editing()) link_.UpdateRecord();
  });
}
