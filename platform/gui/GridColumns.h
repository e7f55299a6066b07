// The columns of a data grid, in display order. Until a program adds its own columns
// the list is in its default state: the grid makes one column per visible field of the
// dataset whenever the dataset opens or its fields change. Columns a program added
// stay as they are and are only bound again to the fields of their names.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/GridColumn.h"

class TDataSet;

enum TDBGridColumnsState { csDefault, csCustomized };

class TDBGridColumns {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES 0 <= index < Count() (EListError otherwise).
  TColumn* Items(int index) const;
  TColumn* operator[](int index) const { return Items(index); }
  // Appends a column; the list becomes customised (the first one replaces the default
  // columns).
  TColumn* Add();
  void Clear();
  TDBGridColumnsState State() const { return state_; }
  // Back to default columns: the next rebuild makes them from the fields.
  void RestoreDefaults();

  // Default state: one column per visible field of dataset (none when null), each
  // given the width widthOf(field). Customised: the columns are bound to the fields of
  // their names.
  void Rebuild(TDataSet* dataSet, const std::function<int(TField*)>& widthOf);
  // Binds every column to the field of its name in dataSet (none when null).
  void Bind(TDataSet* dataSet);

  // Called after a column's property changed (the grid lays out again), with null
  // after the list itself changed.
  std::function<void(TColumn*)> OnChange;

 private:
  friend class TColumn;

  void ColumnChanged(TColumn* column);

  std::vector<std::unique_ptr<TColumn>> items_;
  TDBGridColumnsState state_ = csDefault;
  bool rebuilding_ = false;
};
