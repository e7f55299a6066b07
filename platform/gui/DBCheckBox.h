// The data-aware check box: checked while the field of the current record is true.
// A null field shows unchecked. Clicking it puts the dataset into edit mode and writes
// the new value into the field at once (a field that cannot be modified keeps its
// value and the box goes back).
#pragma once

#include <QCheckBox>
#include <string_view>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

class TDBCheckBox : public QCheckBox {
 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(std::string_view name);
  TField* Field() const { return link_.Field(); }

 private:
  void Load();
  void UserClicked();

  TFieldDataLink link_;
};
