// The undo log of one record change (see RecordChangeLog.h).
#include "engine/RecordChangeLog.h"

#include <utility>

#include "engine/Ind1.h"
#include "engine/Keys.h"
#include "engine/SVRecBase.h"

bool TRecordChangeLog::Holds(int index, const std::uint8_t* image, std::int32_t record) {
  std::int32_t found = -1;
  // A matching entry that belongs to another record counts as not held: if the search finds record
  // 12 while 7 is asked for, the result is false and no caller deletes 12's entry.
  return indexes_.Get(index).Search(image, found) && found == record;
}

void TRecordChangeLog::AddEntry(int index, std::int32_t record,
                                const std::vector<std::uint8_t>& image) {
  TIndex& file = indexes_.Get(index);
  std::int32_t found = -1;
  // The result is ignored; the search is run for the cursor position that InsertAtCursor relies
  // on.
  file.Search(image.data(), found);
  steps_.push_back({TStep::EntryAdded, index, record, image, false});
  file.InsertAtCursor(record, keys_.BuildKey(index, image.data()));
}

bool TRecordChangeLog::RemoveEntry(int index, std::int32_t record,
                                   const std::vector<std::uint8_t>& image) {
  // On success the cursor stays on the entry, so nothing may move it before DeleteAtCursor.
  if (!Holds(index, image.data(), record)) return false;
  steps_.push_back({TStep::EntryRemoved, index, record, image, false});
  indexes_.Get(index).DeleteAtCursor(false);
  return true;
}

void TRecordChangeLog::WriteRecord(std::int32_t record, const std::vector<std::uint8_t>& image,
                                   std::vector<std::uint8_t> former, bool formerEmpty) {
  steps_.push_back({TStep::RecordWritten, -1, record, std::move(former), formerEmpty});
  if (image.empty()) {
    records_.WriteEmptyRecord(record);
  } else {
    records_.PutRecord(record, image.data());
  }
}

bool TRecordChangeLog::Undo() noexcept {
  std::vector<TStep> steps = std::move(steps_);
  steps_.clear();
  try {
    // Steps logged as removed, written, added are undone as delete the new entry, restore the
    // bytes, reinsert the old entry.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
      if (step->Kind == TStep::RecordWritten) {
        if (step->WasEmpty) {
          // Passing the former bytes keeps the record's free-list link, which a default empty
          // image would zero.
          records_.WriteEmptyRecord(step->Record, step->Image.data());
        } else {
          records_.PutRecord(step->Record, step->Image.data());
        }
        continue;
      }
      const bool present = Holds(step->Index, step->Image.data(), step->Record);
      TIndex& file = indexes_.Get(step->Index);
      if (step->Kind == TStep::EntryAdded) {
        if (present) file.DeleteAtCursor(false);
      } else if (!present) {
        file.InsertAtCursor(step->Record, keys_.BuildKey(step->Index, step->Image.data()));
      }
    }
    return true;
  } catch (...) {
    // Older steps stay untried, and as the log is already emptied, a second call would do nothing
    // and return true.
    return false;
  }
}
