// The data-aware edit: loading the field, starting the edit, writing it back.
#include "platform/gui/DBEdit.h"

#include <QKeyEvent>

#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FocusExit.h"
#include "platform/gui/GuiGuard.h"

// Ties a line edit to a field through the link: Load brings the field's text in, and Store writes
// it back when the link asks for an update. Typing starts the edit and marks the link modified;
// Enter or leaving the control then requests the update, and Escape resets it.
TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  link_.OnEditingChange = [this] { Load(); };
  link_.OnUpdateData = [this] { Store(); };
  connect(this, &QLineEdit::textEdited, this, [this] { Guarded([this] { UserEdited(); }); });
  Load();
}

void TDBEdit::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TDBEdit::SetDataField(std::string_view name) { link_.SetFieldName(name); }

void TDBEdit::Load() {
  TField* field = link_.Field();
  loading_ = true;
  if (field == nullptr) {
    setText(QString());
    setReadOnly(true);
  } else {
    // The raw text is shown while focused or editing, the display form otherwise.
    const bool asEdit = hasFocus() || link_.Editing();
    setText(AnsiToQString(asEdit ? field->Text() : field->DisplayText()));
    // A string field of Size 20 stops input at 20 characters; other types get 32767.
    setMaxLength(field->DataType() == ftString && field->Size() > 0 ? field->Size() : 32767);
    setReadOnly(!link_.CanModify());
  }
  loading_ = false;
}

void TDBEdit::Store() {
  if (TField* field = link_.Field()) field->SetText(QStringToAnsi(text()));
}

void TDBEdit::UserEdited() {
  if (loading_) return;
  if (!link_.Editing()) {
    // Entering edit mode reloads the field; keep what the user typed.
    const QString typed = text();
    const int cursor = cursorPosition();
    if (!link_.Edit()) {
      Load();
      return;
    }
    loading_ = true;
    setText(typed);
    setCursorPosition(cursor);
    loading_ = false;
  }
  link_.Modified();
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  Guarded([this] {
    // Switches to the raw text on entry, but leaves a pending change alone.
    if (!link_.IsModified()) Load();
  });
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!LeavesControl(event)) return;
  Guarded([this] {
    if (link_.IsModified() && link_.Editing()) link_.UpdateRecord();
    // Checked again after the update: if the change is still pending, reloading would discard what
    // was typed.
    if (!link_.IsModified()) Load();
  });
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
  const bool ok = Guarded([&] {
    // Escape is consumed only when there is a change to undo; otherwise it reaches the base
    // handler.
    if (event->key() == Qt::Key_Escape && link_.IsModified()) {
      link_.Reset();
      selectAll();
      event->accept();
      return;
    }
    // The record is updated before the base class handles the key, so returnPressed listeners run
    // after the write.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && link_.IsModified()) {
      link_.UpdateRecord();
    }
    QLineEdit::keyPressEvent(event);
  });
  // After a failure the key is accepted, so it does not travel on to a parent widget.
  if (!ok) event->accept();
}
