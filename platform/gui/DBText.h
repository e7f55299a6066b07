// The data-aware text: a label showing the display text of one field of the current
// record; it never edits.
#pragma once

#include <QLabel>
#include <string_view>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

class TDBText : public QLabel {
 public:
  explicit TDBText(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(std::string_view name);
  TField* Field() const { return link_.Field(); }

 private:
  void Load();

  TFieldDataLink link_;
};
