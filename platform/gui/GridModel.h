// The item model behind the data grid's view: one row per record of the grid's link
// window, one column per grid column. It holds nothing itself: every value is read
// from the field with the link's active record on the row, and edits are written to
// the field of the current record.
#pragma once

#include <QAbstractTableModel>

class TDBGrid;

class TGridModel : public QAbstractTableModel {
 public:
  explicit TGridModel(TDBGrid& grid) : grid_(grid) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Tells the view that the window's contents changed: a reset when the number of rows
  // or columns changed (which closes an open cell editor), else a change of every cell.
  void Refresh();

 private:
  TDBGrid& grid_;
  int rows_ = 0;
  int columns_ = 0;
};
