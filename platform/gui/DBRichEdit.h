// The data-aware rich-text memo of a memo or formatted-memo field. With PlainText set
// (or on a plain memo field) the control shows and stores the field's text as it
// stands. Otherwise the field holds RTF: the control shows it formatted (bold, italic,
// underline, font and size, paragraphs; see RtfDocument.h) and stores the edited text
// back as RTF. Editing follows the memo: the first change enters edit mode, the text
// is written on leaving the control or on post.
#pragma once

#include <QTextEdit>
#include <string_view>

#include "platform/gui/FieldDataLink.h"

class TDataSource;

class TDBRichEdit : public QTextEdit {
 public:
  explicit TDBRichEdit(QWidget* parent = nullptr);

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  const std::string& DataField() const { return link_.FieldName(); }
  void SetDataField(std::string_view name);
  TField* Field() const { return link_.Field(); }
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool on);

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Load();
  void UserEdited();
  // True when the field's text is RTF shown formatted.
  bool Formatted() const;

  TFieldDataLink link_;
  bool plainText_ = false;
  bool loading_ = false;
};
