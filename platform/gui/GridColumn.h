// One column of a data grid: the field it shows (by name, bound when the dataset
// opens), its width in pixels and its title. A change is reported to the column list,
// which has the grid lay itself out again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TDBGridColumns;
class TField;

class TColumn {
 public:
  explicit TColumn(TDBGridColumns* owner) : owner_(owner) {}
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string_view name);
  // The field of that name in the grid's dataset, or null (closed dataset, no field).
  TField* Field() const { return field_; }
  int Width() const { return width_; }
  // REQUIRES width >= 0 (smaller values count as 0).
  void SetWidth(int width);
  // The caption of the column's title: as set, else the field's display name, else
  // the field name.
  std::string Title() const;
  void SetTitle(std::string_view caption);
  // The texts the column's cell editor offers in its drop-down list; with none the
  // editor is a plain one-line edit.
  const std::vector<std::string>& PickList() const { return pickList_; }
  void SetPickList(std::vector<std::string> items) { pickList_ = std::move(items); }

 private:
  friend class TDBGridColumns;

  void Changed();

  TDBGridColumns* owner_;
  std::string fieldName_;
  TField* field_ = nullptr;
  int width_ = 64;
  std::string title_;
  std::vector<std::string> pickList_;
};
