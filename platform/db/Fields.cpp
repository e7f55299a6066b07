// Lookup and reordering of a dataset's field list.
#include "platform/db/Fields.h"

#include <algorithm>

#include "platform/core/Cp1252.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

// Finds and reorders entries in a list of non-owned field pointers. Names are matched ignoring
// case by a linear scan, while positions are found by pointer identity.
TField* TFields::operator[](int index) const {
  if (index < 0 || index >= Count()) DatabaseError(SFieldIndexError);
  return list_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(std::string_view name) const {
  for (TField* f : list_) {
    if (AnsiSameText(f->FieldName(), name)) return f;
  }
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (f == nullptr) DatabaseErrorFmt(SFieldNotFound, {name});
  return f;
}

int TFields::IndexOf(const TField* field) const {
  const auto it = std::find(list_.begin(), list_.end(), field);
  return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
}

void TFields::Remove(TField* field) {
  // Closes the gap without freeing the field; a field that isn't listed changes nothing.
  list_.erase(std::remove(list_.begin(), list_.end(), field), list_.end());
}

void TFields::Move(TField* field, int index) {
  Remove(field);
  // The limit is taken after the removal, so it is the shortened count: in a list of four, a
  // request for index 9 becomes 3, which puts the field last.
  index = std::clamp(index, 0, Count());
  list_.insert(list_.begin() + index, field);
}
