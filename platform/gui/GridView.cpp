// The grid's table view: events passed to the grid, the editor opened and closed on
// its behalf.
#include "platform/gui/GridView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include "platform/gui/DBGrid.h"
#include "platform/gui/GuiGuard.h"

TGridView::TGridView(TDBGrid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setShowGrid(false);  // the grid draws its own row and column lines
  setWordWrap(false);
  setCornerButtonEnabled(false);
}

void TGridView::CommitAndClose(QWidget* editor) {
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TGridView::CloseWithoutCommit(QWidget* editor) { closeEditor(editor, QAbstractItemDelegate::NoHint); }

void TGridView::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  // A key whose action failed is used up: it must not go on to move the cell.
  const bool ok = Guarded([&] { handled = grid_.ViewKeyPress(event); });
  if (handled || !ok) {
    event->accept();
    return;
  }
  grid_.viewKey_ = true;
  QTableView::keyPressEvent(event);
  grid_.viewKey_ = false;
}

void TGridView::wheelEvent(QWheelEvent* event) {
  wheelRest_ += event->angleDelta().y();
  const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
  wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
  if (steps != 0) Guarded([&] { grid_.ViewWheel(-steps); });
  event->accept();
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) Guarded([&] { grid_.ViewCurrentChanged(current.row(), current.column()); });
}

bool TGridView::viewportEvent(QEvent* event) {
  const bool result = QTableView::viewportEvent(event);
  if (event->type() == QEvent::Resize) Guarded([this] { grid_.ViewResized(); });
  return result;
}

void TGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  Guarded([this] { grid_.ViewDoubleClicked(); });
}

void TGridView::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] { grid_.ViewContextMenu(event->globalPos()); });
  event->accept();
}
