// The data-aware edit: a one-line editor of one field of the current record.
//
// Unfocused it shows the field's display text, focused its edit text. The first change
// the user makes puts the dataset into edit mode (a field that cannot be modified
// refuses the change and the text is restored); the typed text is written into the
// field when the edit loses the focus, on Enter, or when the dataset posts. Escape
// restores the field's value.
#pragma once

#include <QLineEdit>
#include <string_view>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

class TDBEdit : public QLineEdit {
 public:
  explicit TDBEdit(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(std::string_view name);
  TField* Field() const { return link_.Field(); }
  TFieldDataLink& DataLink() { return link_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void Store();
  void UserEdited();

  TFieldDataLink link_;
  bool loading_ = false;
};
