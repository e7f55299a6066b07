// The data-aware memo: the whole text of a memo (or string) field of the current record
// in a multi-line editor. Lines are CR LF separated in the field. The first change
// puts the dataset into edit mode; the text is written into the field when the memo
// loses the focus or the dataset posts.
#pragma once

#include <QPlainTextEdit>
#include <string_view>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

class TDBMemo : public QPlainTextEdit {
 public:
  explicit TDBMemo(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(std::string_view name);
  TField* Field() const { return link_.Field(); }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Load();
  void UserEdited();

  TFieldDataLink link_;
  bool loading_ = false;
};
