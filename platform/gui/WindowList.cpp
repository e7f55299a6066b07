// The Window menu's list of child windows.
#include "platform/gui/WindowList.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

// Rebuilds the menu's window entries whenever the menu is about to show, so titles and the active
// mark are current. Items added by the last rebuild are remembered, and only those are removed.
TMdiWindowList::TMdiWindowList(QMenu* menu, QMdiArea* area) : menu_(menu), area_(area) {
  QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] { Update(); });
}

void TMdiWindowList::Update() {
  for (QAction* item : items_) {
    menu_->removeAction(item);
    item->deleteLater();
  }
  items_.clear();
  const QList<QMdiSubWindow*> windows = area_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  items_.append(menu_->addSeparator());
  int number = 1;
  for (QMdiSubWindow* window : windows) {
    QAction* item = menu_->addAction(QStringLiteral("&%1 %2").arg(number++).arg(window->windowTitle()));
    item->setCheckable(true);
    item->setChecked(window == area_->activeSubWindow());
    // Becomes null when the window is destroyed, so choosing an item left over from a closed
    // window does nothing.
    QPointer<QMdiSubWindow> target(window);
    QObject::connect(item, &QAction::triggered, area_, [this, target] {
      if (target) area_->setActiveSubWindow(target);
    });
    items_.append(item);
  }
}
