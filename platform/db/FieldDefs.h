// Field definitions: what the storage behind a dataset holds (name, type, size,
// required, field number). A dataset fills them in InternalInitFieldDefs and makes its
// default fields from them; persistent fields are bound to them by name at open.
//
// Field numbers are the 1-based positions of the definitions. Names are unique
// ignoring case.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DBTypes.h"

class TComponent;
class TDataSet;
class TField;

class TFieldDef {
 public:
  TFieldDef(std::string name, TFieldType dataType, int size, bool required, int fieldNo)
      : name_(std::move(name)), dataType_(dataType), size_(size), required_(required),
        fieldNo_(fieldNo) {}

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return dataType_; }
  int Size() const { return size_; }
  bool Required() const { return required_; }
  int FieldNo() const { return fieldNo_; }

  // A new field of the class for DataType, owned by owner and joined to dataSet.
  // REQUIRES a type with a field class (EDatabaseError SUnknownFieldType otherwise).
  TField* CreateField(TComponent* owner, TDataSet* dataSet) const;

 private:
  std::string name_;
  TFieldType dataType_;
  int size_;
  bool required_;
  int fieldNo_;
};

// A new field of the class for type (string, integer, auto-increment, Boolean, float,
// currency, date, time, date-time, blob, memo, graphic, formatted memo), or null for a
// type that has no field class here (the 16-bit integers, BCD, bytes, OLE, cursors).
TField* NewFieldOfType(TFieldType type, TComponent* owner);

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* dataSet) : dataSet_(dataSet) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES 0 <= index < Count() (EDatabaseError SFieldIndexError).
  const TFieldDef& operator[](int index) const;
  // Appends a definition numbered Count() + 1. REQUIRES a name not yet defined
  // (EDatabaseError SDuplicateFieldName).
  void Add(std::string_view name, TFieldType dataType, int size = 0, bool required = false);
  void Clear() { items_.clear(); }
  int IndexOf(std::string_view name) const;
  // The definition of that name or null / EDatabaseError SFieldNotFound.
  const TFieldDef* FindDef(std::string_view name) const;
  const TFieldDef& Find(std::string_view name) const;
  // Refills the definitions from the storage (the dataset's InternalInitFieldDefs).
  void Update();

 private:
  TDataSet* dataSet_;
  std::vector<std::unique_ptr<TFieldDef>> items_;
};
