// When a control that holds a pending edit writes it: when the user leaves it for
// another control, not when a popup menu or another window (a message dialog among
// them) takes the focus for a moment. Writing on those would show an error dialog,
// whose focus would ask for the write again.
#pragma once

#include <QFocusEvent>

inline bool LeavesControl(const QFocusEvent* event) {
  return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}
