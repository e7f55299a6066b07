// The data grid's column list: default columns from the fields, binding by name.
#include "platform/gui/GridColumns.h"

#include "platform/core/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

// Owns the grid's columns in one of two states. In the default state Rebuild makes a column for
// each visible field, and in the customized state it keeps the columns and only binds them by
// name. Changes outside a rebuild are passed to OnChange, with null meaning the whole list.
TColumn* TDBGridColumns::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[static_cast<std::size_t>(index)].get();
}

TColumn* TDBGridColumns::Add() {
  if (state_ == csDefault) items_.clear();  // the first own column replaces the defaults
  // From here on Rebuild keeps the list as it is, until RestoreDefaults.
  state_ = csCustomized;
  items_.push_back(std::make_unique<TColumn>(this));
  ColumnChanged(items_.back().get());
  return items_.back().get();
}

// The state stays as it was: a customized list remains empty, while a default one is filled again
// by the next Rebuild.
void TDBGridColumns::Clear() {
  items_.clear();
  ColumnChanged(nullptr);
}

void TDBGridColumns::RestoreDefaults() {
  items_.clear();
  state_ = csDefault;
  ColumnChanged(nullptr);
}

void TDBGridColumns::Rebuild(TDataSet* dataSet, const std::function<int(TField*)>& widthOf) {
  // Holds back OnChange, so a column changed during the rebuild, for instance by widthOf, raises
  // no notice.
  rebuilding_ = true;
  if (state_ == csDefault) {
    items_.clear();
    if (dataSet != nullptr) {
      for (TField* field : dataSet->Fields().List()) {
        if (!field->Visible()) continue;
        auto column = std::make_unique<TColumn>(this);
        // The members are set directly, as the setters would report each change.
        column->fieldName_ = field->FieldName();
        column->field_ = field;
        column->width_ = widthOf(field);
        items_.push_back(std::move(column));
      }
    }
  } else {
    Bind(dataSet);
  }
  rebuilding_ = false;
}

void TDBGridColumns::Bind(TDataSet* dataSet) {
  for (auto& column : items_) {
    column->field_ = dataSet != nullptr ? dataSet->FindField(column->fieldName_) : nullptr;
  }
}

void TDBGridColumns::ColumnChanged(TColumn* column) {
  if (rebuilding_) return;
  if (OnChange) OnChange(column);
}
