// The item delegate of the data grid: cells are painted by the grid (default drawing,
// the owner-draw hook, the grid lines), and a cell editor is only made after the
// dataset went into edit mode for it: a drop-down list for a column with a pick list,
// a one-line edit for the others.
#pragma once

#include <QStyledItemDelegate>

class TDBGrid;

class TGridDelegate : public QStyledItemDelegate {
 public:
  TGridDelegate(TDBGrid& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // Hands the keys typed into an editor to the grid's key hook first.
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  TDBGrid& grid_;
};
