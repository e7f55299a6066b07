// The filter map and the filter callbacks (see FilterList.h).
#include "engine/FilterList.h"

#include "platform/core/ScopeExit.h"

// Leaves the enabled flags and the verdicts already in the map as they were.
void TFilterList::SetCallbacks(TRecordFilterProc record, TRecordFilterProc expression) {
  record_.Proc = record;
  expression_.Proc = expression;
}

void TFilterList::SetEnabled(bool record, bool expression) {
  record_.Enabled = record;
  expression_.Enabled = expression;
}

bool TFilterList::HasCallback() const {
  return record_.Proc.Code != nullptr || expression_.Proc.Code != nullptr;
}

TFilterList::TOutcome TFilterList::Call(const TCallback& callback, const std::uint8_t* image,
                                        bool& verdict) {
  verdict = true;
  calling_ = true;
  // Drops a note left over from an earlier call, which would otherwise fail this one.
  reentered_ = false;
  // The flag is cleared however the call ends.
  const TScopeExit endCall([this] { calling_ = false; });
  std::uint8_t answer = 0;
  try {
    answer = callback.Proc.Code(callback.Proc.Data, image);
  } catch (...) {
    verdict = false;
    return coFailed;
  }
  // NoteReentry may have set this while the callback ran; the answer is then discarded, even a
  // pass.
  if (reentered_) {
    verdict = false;
    return coReentered;
  }
  verdict = answer != 0;
  return coAnswered;
}

void TFilterList::Reset(std::int64_t records) {
  // Rounds up to whole bytes: 5 records need (5 + 3) / 4 = 2.
  const std::int64_t bytes = records <= 0 ? 0 : (records + kRecordsPerByte - 1) / kRecordsPerByte;
  map_.assign(static_cast<std::size_t>(bytes), 0);
  visible_ = 0;
}

void TFilterList::Free() {
  map_.clear();
  map_.shrink_to_fit();
  visible_ = 0;
}

void TFilterList::Grow(std::size_t at) {
  const std::size_t needed = at + 1;
  // For at = 9 this gives 10 * 6 / 5 + 1 = 13 bytes; the added ones are 0, so their records read
  // as not evaluated.
  map_.resize(needed * 6 / 5 + 1, 0);
}
