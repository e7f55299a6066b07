// The ordered field list of a dataset. The list does not own its fields: the dataset
// frees the fields it created itself (default fields), the owners of persistent fields
// free those. Names are compared ignoring case (Windows-1252 folding).
#pragma once

#include <string_view>
#include <vector>

class TField;

class TFields {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  // REQUIRES 0 <= index < Count() (EDatabaseError SFieldIndexError otherwise).
  TField* operator[](int index) const;
  // The field of that name, or null.
  TField* FindField(std::string_view name) const;
  // The field of that name; EDatabaseError SFieldNotFound when there is none.
  TField* FieldByName(std::string_view name) const;
  // Position of field in the list, or -1.
  int IndexOf(const TField* field) const;
  const std::vector<TField*>& List() const { return list_; }

 private:
  friend class TDataSet;
  friend class TField;
  void Add(TField* field) { list_.push_back(field); }
  void Remove(TField* field);
  // REQUIRES field in the list; index is clamped into the list.
  void Move(TField* field, int index);
  void Clear() { list_.clear(); }

  std::vector<TField*> list_;
};
