// The form kit's widgets, menu items and toolbar buttons.
#include "platform/gui/FormKit.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "platform/gui/GuiGuard.h"

namespace {

// Builds named, captioned widgets and connects commands to them. Menu items and standalone actions
// run their commands through this helper, which wraps them in the guard. Toolbar buttons hold no
// command of their own but trigger an existing action, and so share its guard and its enabled
// state.
void RunGuarded(QAction* action, QObject* context, std::function<void()> command) {
  // The connection owns the moved command and ends when context is destroyed, so a command that
  // captures its form is not called after the form has gone.
  QObject::connect(action, &QAction::triggered, context, [command = std::move(command)] { Guarded(command); });
}

}  // namespace

QPushButton* PlainButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = Captioned<QPushButton>(parent, name, caption);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // the focused one.
  button->setAutoDefault(false);
  return button;
}

QLabel* TextLabel(QWidget* parent, const char* caption) { return new QLabel(Caption(caption), parent); }

QLabel* WrappedLabel(QWidget* parent, const char* caption) {
  QLabel* label = TextLabel(parent, caption);
  label->setWordWrap(true);
  return label;
}

QLabel* PlacedLabel(QWidget* parent, const char* caption, int x, int y) {
  auto* label = new QLabel(Caption(caption), parent);
  label->move(x, y);
  // No layout sizes this label, so it must take the size of its text itself.
  label->adjustSize();
  return label;
}

QMenu* NamedMenu(QWidget* parent, const char* name, const char* caption) {
  return Named(new QMenu(Caption(caption), parent), name);
}

QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption, const char* hint, QObject* context,
                     std::function<void()> command) {
  // The menu owns the action it creates, and the returned pointer lives no longer than the menu.
  QAction* item = Named(menu->addAction(Caption(caption)), name);
  if (hint != nullptr) item->setStatusTip(Caption(hint));
  // An empty command leaves the item unconnected.
  if (command) RunGuarded(item, context, std::move(command));
  return item;
}

QAction* NewCommand(QObject* owner, const char* name, const char* caption, std::function<void()> command) {
  auto* action = Named(new QAction(Caption(caption), owner), name);
  RunGuarded(action, owner, std::move(command));
  return action;
}

QToolButton* AddToolButton(QToolBar* toolbar, const char* name, QAction* action, const QIcon& icon, const char* hint) {
  auto* button = Named(new QToolButton(toolbar), name);
  button->setIcon(icon);
  button->setToolTip(Caption(hint));
  button->setStatusTip(Caption(hint));
  button->setAutoRaise(true);
  // enabledChanged reports only later changes, so the present state is copied once. Without this,
  // a button added for a disabled action would start enabled.
  button->setEnabled(action->isEnabled());
  QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
  toolbar->addWidget(button);
  return button;
}
