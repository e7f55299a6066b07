// The step the memo controls share when the user types into a record that is not being
// edited: the typing puts the dataset into edit state, which reloads the control from the
// record, so the typed text and the cursor are put back afterwards. A dataset that refuses
// the edit leaves the control showing the record again.
#pragma once

#include <QTextCursor>

#include "platform/gui/FieldDataLink.h"

// REQUIRES: `edit` has toPlainText/setPlainText/textCursor/setTextCursor (a Qt text
// editor); `loading` is the control's flag that makes its own textChanged handler ignore
// changes it makes itself; `reload` shows the record's value again.
template <class TextEditor, class Reload>
void ApplyUserEdit(TextEditor& edit, TFieldDataLink& link, bool& loading, Reload reload) {
  if (loading) return;
  if (!link.Editing()) {
    const QString typed = edit.toPlainText();
    const int cursor = edit.textCursor().position();
    if (!link.Edit()) {
      reload();
      return;
    }
    loading = true;
    edit.setPlainText(typed);
    QTextCursor c = edit.textCursor();
    c.setPosition(cursor);
    edit.setTextCursor(c);
    loading = false;
  }
  link.Modified();
}
