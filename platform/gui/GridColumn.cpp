// Column properties of the data grid.
#include "platform/gui/GridColumn.h"

#include <algorithm>

#include "platform/db/Field.h"
#include "platform/gui/GridColumns.h"

// Keeps one column's settings and reports changes to the owning list. Setting a field name does
// not look the field up; field_ keeps its old value until the list binds again.
void TColumn::SetFieldName(std::string_view name) {
  fieldName_ = std::string(name);
  Changed();
}

void TColumn::SetWidth(int width) {
  // Clamping comes first, so -5 on a column of width 0 counts as no change and is not reported.
  width = std::max(width, 0);
  if (width == width_) return;
  width_ = width;
  Changed();
}

std::string TColumn::Title() const {
  if (!title_.empty()) return title_;
  return field_ != nullptr ? field_->DisplayName() : fieldName_;
}

void TColumn::SetTitle(std::string_view caption) {
  title_ = std::string(caption);
  Changed();
}

void TColumn::Changed() {
  if (owner_ != nullptr) owner_->ColumnChanged(this);
}
