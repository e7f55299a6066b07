// The menu bar of an MDI frame window, merged with the menus of its active child.
//
// Each menu carries a group number. While a child window is active its menus join
// the frame's: a child menu replaces the frame's menus of the same group, the others
// are placed among the frame's by group (stable for equal groups). With no child (or
// a child without menus) the bar shows the frame's own menus.
#pragma once

#include <QPointer>
#include <vector>

class QMenu;
class QMenuBar;

struct TGroupedMenu {
  QMenu* menu;
  int group;
};

class TMergedMenuBar {
 public:
  explicit TMergedMenuBar(QMenuBar* bar) : bar_(bar) {}

  // Adds one of the frame's own menus (in the order they are added).
  void AddOwn(QMenu* menu, int group);
  // Shows the frame's menus merged with childMenus (empty: the frame's alone).
  void Merge(const std::vector<TGroupedMenu>& childMenus);
  // The menus the bar shows, left to right.
  std::vector<QMenu*> Shown() const;

 private:
  QMenuBar* bar_;
  std::vector<TGroupedMenu> own_;
};
