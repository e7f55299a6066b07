// The bookmarks of an open table (see Bookmarks.h).
#include "engine/Bookmarks.h"

#include <algorithm>

// Keeps bookmarks in one vector indexed by slot number, so a freed slot is marked for reuse by a
// later add instead of being erased, which would shift the slots after it.
std::int32_t TBookmarks::Add(std::int32_t record) {
  const auto freeSlot = std::find(slots_.begin(), slots_.end(), kFree);
  if (freeSlot != slots_.end()) {
    *freeSlot = record;
    return static_cast<std::int32_t>(freeSlot - slots_.begin());
  }
  slots_.push_back(record);
  return static_cast<std::int32_t>(slots_.size() - 1);
}

bool TBookmarks::Delete(std::int32_t slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return false;
  // With {5, 8, 3}, deleting slot 1 leaves {5, kFree, 3}; deleting slot 2 then trims both, leaving
  // {5}.
  slots_[static_cast<std::size_t>(slot)] = kFree;
  while (!slots_.empty() && slots_.back() == kFree) slots_.pop_back();
  return true;
}

std::int32_t TBookmarks::At(std::int32_t slot) const {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots_.size()) return kFree;
  return slots_[static_cast<std::size_t>(slot)];
}

void TBookmarks::RecordDeleted(std::int32_t record) {
  std::replace(slots_.begin(), slots_.end(), record, kDeleted);
}

void TBookmarks::AllDeleted() {
  for (std::int32_t& slot : slots_) {
    // Free slots must stay kFree, or Add could no longer reuse them.
    if (slot != kFree) slot = kDeleted;
  }
}
