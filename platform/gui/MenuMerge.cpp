// Menu merging by group.
#include "platform/gui/MenuMerge.h"

#include <QMenu>
#include <QMenuBar>
#include <algorithm>

// Rebuilds the bar from own_ and the given child menus on every Merge, so nothing of an earlier
// child remains. AddOwn also merges, with no child menus.
void TMergedMenuBar::AddOwn(QMenu* menu, int group) {
  own_.push_back({menu, group});
  Merge({});
}

void TMergedMenuBar::Merge(const std::vector<TGroupedMenu>& childMenus) {
  std::vector<TGroupedMenu> merged;
  for (const TGroupedMenu& own : own_) {
    const bool replaced = std::any_of(childMenus.begin(), childMenus.end(),
                                      [&](const TGroupedMenu& child) { return child.group == own.group; });
    if (!replaced) merged.push_back(own);
  }
  // Own groups 0, 1, 9 and child groups 1, 3 are joined as 0, 9, 1, 3 and sorted to 0, 1, 3, 9,
  // with group 1 from the child.
  merged.insert(merged.end(), childMenus.begin(), childMenus.end());
  std::stable_sort(merged.begin(), merged.end(),
                   [](const TGroupedMenu& a, const TGroupedMenu& b) { return a.group < b.group; });
  bar_->clear();
  for (const TGroupedMenu& item : merged) bar_->addAction(item.menu->menuAction());
}

std::vector<QMenu*> TMergedMenuBar::Shown() const {
  std::vector<QMenu*> menus;
  for (QAction* action : bar_->actions()) {
    if (QMenu* menu = action->menu()) menus.push_back(menu);
  }
  return menus;
}
