// Merging a child window's menus into a frame's menu bar by group.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "platform/gui/MenuMerge.h"

namespace {

// Menus are read in the order Shown() gives them, so comparing the titles checks order as well as
// membership.
std::vector<std::string> Titles(const TMergedMenuBar& merged) {
  std::vector<std::string> titles;
  for (QMenu* menu : merged.Shown()) titles.push_back(menu->title().toStdString());
  return titles;
}

TEST(MenuMerge, ChildMenusJoinByGroupAndReplaceTheirGroup) {
  QMenuBar bar;
  QMenu file("File"), window("Window"), help("Help"), edit("Edit"), view("View"), childHelp("Child help");
  // Declared after the bar and the menus, whose addresses it is given, so it is destroyed before
  // them.
  TMergedMenuBar merged(&bar);
  merged.AddOwn(&file, 0);
  merged.AddOwn(&window, 10);
  merged.AddOwn(&help, 20);
  struct Case {
    const char* what;
    std::vector<TGroupedMenu> child;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no child", {}, {"File", "Window", "Help"}},
      {"between by group, in their own order", {{&edit, 6}, {&view, 6}}, {"File", "Edit", "View", "Window", "Help"}},
      {"a child menu replaces the frame's of its group", {{&edit, 6}, {&childHelp, 20}},
       {"File", "Edit", "Window", "Child help"}},
      {"back to the frame's own", {}, {"File", "Window", "Help"}},
  };
  // One merged bar runs through the cases in order, so each Merge must also undo the one before.
  // Help has to come back in the last case after "Child help" took group 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    merged.Merge(c.child);
    EXPECT_EQ(Titles(merged), c.shown);
  }
}

}  // namespace
