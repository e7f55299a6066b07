// The few steps every form takes to build its widgets in code, in one place: a widget
// gets its component name as objectName, its caption through the one Windows-1252
// converter (AnsiText.h) and, on forms laid out by coordinates, its rectangle; a menu
// item runs its command guarded (GuiGuard.h), so no exception crosses Qt's event loop;
// a toolbar button runs the same action as the menu item of its command and follows
// that action's enabled state, so each command's enabling rule is written once.
//
//   auto* ok = Captioned<QPushButton>(this, "OKBtn", "&OK");
//   QAction* open = AddMenuItem(File1, "FileOpenItem", "&Open table", "Open an existing file",
//                               this, [this] { FileOpenItemClick(); });
//   OpenBtn = AddToolButton(ToolBar1, "OpenBtn", open, icon, "Open table");
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/gui/AnsiText.h"

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QObject;
class QPushButton;
class QToolBar;
class QToolButton;

// The Qt text of a caption, hint or component name (Windows-1252 bytes).
inline QString Caption(const char* text) { return AnsiToQString(text); }

// Gives widget its component name; returns widget.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(Caption(name));
  return widget;
}

// A new W (a button, check box, radio button, label, group box ...) named name with
// caption on parent.
template <typename W>
W* Captioned(QWidget* parent, const char* name, const char* caption) {
  return Named(new W(Caption(caption), parent), name);
}

// The same, placed at the rectangle at of parent.
template <typename W>
W* Placed(QWidget* parent, const char* name, const char* caption, const QRect& at) {
  W* widget = Captioned<W>(parent, name, caption);
  widget->setGeometry(at);
  return widget;
}

// A push button named name with caption on parent that Enter does not press (it is
// never the dialog's default button).
QPushButton* PlainButton(QWidget* parent, const char* name, const char* caption);

// A label without a component name with caption on parent.
QLabel* TextLabel(QWidget* parent, const char* caption);
// The same, its text wrapped at the label's width.
QLabel* WrappedLabel(QWidget* parent, const char* caption);
// A label without a component name with caption on parent, its top left at (x, y), as
// large as its text.
QLabel* PlacedLabel(QWidget* parent, const char* caption, int x, int y);

// A menu named name with caption, owned by parent.
QMenu* NamedMenu(QWidget* parent, const char* name, const char* caption);

// An item named name with caption added to menu; hint (null: none) becomes its status
// tip. Triggering it runs command guarded; context ends the connection when it goes.
QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption, const char* hint, QObject* context,
                     std::function<void()> command);

// An action named name with caption owned by owner, for a command that only a toolbar
// button shows. Triggering it runs command guarded.
QAction* NewCommand(QObject* owner, const char* name, const char* caption, std::function<void()> command);

// A button named name on toolbar with icon and its own hint (tool tip and status tip):
// clicking it triggers action, and it is enabled exactly while action is.
QToolButton* AddToolButton(QToolBar* toolbar, const char* name, QAction* action, const QIcon& icon, const char* hint);
