// The index-definition list.
#include "platform/db/IndexDefs.h"

#include "platform/core/Cp1252.h"
#include "platform/db/DBConsts.h"

// Keeps index definitions in the order they were added and finds them by position or by name
// ignoring case. Add and Find both go through IndexOf, one to refuse a duplicate, the other to
// insist on a match.
const TIndexDef& TIndexDefs::operator[](int index) const {
  if (index < 0 || index >= Count()) DatabaseError(SFieldIndexError);
  return *items_[static_cast<std::size_t>(index)];
}

void TIndexDefs::Add(std::string_view name, std::string_view fields, TIndexOptions options) {
  if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateIndexName, {name});
  // Each definition is allocated on its own, so references handed out earlier stay valid when the
  // vector grows; Clear ends them.
  items_.push_back(std::make_unique<TIndexDef>(std::string(name), std::string(fields), options));
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (AnsiSameText(items_[i]->Name(), name)) return static_cast<int>(i);
  }
  return -1;
}

const TIndexDef& TIndexDefs::Find(std::string_view name) const {
  const int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(SIndexNotFound, {name});
  return *items_[static_cast<std::size_t>(i)];
}
