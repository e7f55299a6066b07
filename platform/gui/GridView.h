// The table view inside the data grid. It shows the grid model without a vertical
// scroll bar of its own (the grid has one driven by the dataset) and hands keys,
// wheel turns, moves of the current cell, resizes, double clicks and context menus to
// the grid, which turns them into dataset operations.
#pragma once

#include <QTableView>

class TDBGrid;

class TGridView : public QTableView {
 public:
  TGridView(TDBGrid& grid, QWidget* parent);

  // Writes the open cell editor's text through the model and closes it / closes it
  // without writing.
  void CommitAndClose(QWidget* editor);
  void CloseWithoutCommit(QWidget* editor);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // The viewport changes height with the view and when the horizontal scroll bar comes
  // or goes: either changes how many rows fit.
  bool viewportEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TDBGrid& grid_;
  int wheelRest_ = 0;
};
