// The list of an MDI frame's child windows at the end of its Window menu: each time the
// menu opens, one numbered item per child window ("&1 caption", ...) follows a
// separator, the active child checked; choosing an item activates that child.
#pragma once

#include <QList>

class QAction;
class QMdiArea;
class QMenu;

class TMdiWindowList {
 public:
  // Keeps menu's list in step with area's windows. REQUIRES both to outlive the object.
  TMdiWindowList(QMenu* menu, QMdiArea* area);
  // Rebuilds the list now (the menu does it each time it opens).
  void Update();

 private:
  QMenu* menu_;
  QMdiArea* area_;
  QList<QAction*> items_;
};
