// The grid model: cell texts and titles read through the grid, edits written through it.
#include "platform/gui/GridModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GuiGuard.h"

// Answers the view's questions about the grid and passes edits back to it. The only state is the
// size last announced to the view: Refresh alone sets rows_ and columns_, and the other methods
// work with that size even if the grid has changed since. Cell reads and writes run through
// Guarded, so a failed one gives an empty value or false.
int TGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

// A valid parent is a cell, and cells of a table have no children.
int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
  QVariant result;
  Guarded([&] {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
      result = AnsiToQString(grid_.CellText(index.row(), index.column(), role == Qt::EditRole));
    } else if (role == Qt::TextAlignmentRole) {
      const TField* field = grid_.ColumnField(index.column());
      const TAlignment a = field != nullptr ? field->Alignment() : taLeftJustify;
      const Qt::Alignment h = a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
      result = QVariant::fromValue(h | Qt::AlignVCenter);
    }
  });
  return result;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  QVariant result;
  Guarded([&] {
    if (orientation == Qt::Horizontal) {
      // Checked against the grid's own count, which can differ from columns_ until the next
      // Refresh.
      if (section < grid_.columns_.Count()) result = AnsiToQString(grid_.columns_.Items(section)->Title());
      return;
    }
    // The record indicator: an arrow on the current record, a pencil while it is
    // edited, a star while it is being inserted.
    if (section != grid_.link_.ActiveRecord()) {
      result = QString();
      return;
    }
    const TDataSetState state = grid_.link_.DataSet()->State();
    result = state == dsEdit ? QStringLiteral("\u270E") : state == dsInsert ? QStringLiteral("*")
                                                                           : QStringLiteral("\u25B6");
  });
  return result;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  bool editable = false;
  Guarded([&] { editable = grid_.CellEditable(index.column()); });
  if (editable) result |= Qt::ItemIsEditable;
  return result;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  bool written = false;
  Guarded([&] { written = grid_.WriteCell(index.row(), index.column(), QStringToAnsi(value.toString())); });
  if (written) emit dataChanged(index, index);
  return written;
}

// Going from 10 to 12 rows resets the model; staying at 10 rows and 4 columns announces cells
// (0,0) to (9,3) and row headers 0 to 9.
void TGridModel::Refresh() {
  const int rows = grid_.link_.Active() ? grid_.link_.RecordCount() : 0;
  const int columns = grid_.columns_.Count();
  if (rows != rows_ || columns != columns_) {
    beginResetModel();
    // The counts must change between the begin and end calls, because the view asks for them again
    // once the reset ends.
    rows_ = rows;
    columns_ = columns;
    endResetModel();
    return;
  }
  if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
  // dataChanged does not cover headers, so the record indicator needs its own signal to follow the
  // active record.
  if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}
