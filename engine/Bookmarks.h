// The bookmarks of an open table: numbered slots that hold record numbers.
//
// A slot is free, names a record, or remembers that its record was deleted. Adding takes
// the lowest free slot (or a new one at the end); deleting frees a slot and drops the free
// slots at the end of the list, so slot numbers a caller holds stay valid. A record's
// slots learn when it is deleted and every slot when the table is emptied; a slot never
// starts naming another record that later takes the same number.
#pragma once

#include <cstdint>
#include <vector>

class TBookmarks {
 public:
  // Slot values other than a record number.
  static constexpr std::int32_t kDeleted = -1;  // its record was deleted
  static constexpr std::int32_t kFree = -2;     // the slot is free

  // Puts `record` into the first free slot (or a new one) and returns the slot.
  std::int32_t Add(std::int32_t record);
  // Frees `slot`; false when it is outside the list.
  bool Delete(std::int32_t slot);
  // The value of `slot` (a record number, kDeleted or kFree); kFree outside the list.
  std::int32_t At(std::int32_t slot) const;
  // The number of slots, free ones before the last used one included.
  std::int32_t Count() const { return static_cast<std::int32_t>(slots_.size()); }

  // Every slot of `record` remembers that it was deleted.
  void RecordDeleted(std::int32_t record);
  // Every used slot remembers that its record was deleted (the table was emptied).
  void AllDeleted();
  // No slots at all (the table was closed).
  void Clear() { slots_.clear(); }

 private:
  std::vector<std::int32_t> slots_;
};
