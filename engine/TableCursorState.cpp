// The transitions of the cursor's position state (see TableCursorState.h).
#include "engine/TableCursorState.h"

void TTableCursorState::Reset() {
  Record = RangeFirst = RangeLast = -1;
  Bof = Eof = true;
  RangeStartPosition = Position = 1;
  RangeCount = 0;
}

void TTableCursorState::LandOn(std::int32_t record, std::int64_t ordinal) {
  Record = record;
  Position = ordinal;
  ClearFlags();
}

void TTableCursorState::LeaveNoRecord() {
  Record = -1;
  Bof = Eof = true;
  Position = RangeStartPosition - 1;
}

void TTableCursorState::WholeIndex(std::int64_t entries) {
  RangeStartPosition = Position = 1;
  // The count is 32-bit, so `entries` must not exceed 2147483647.
  RangeCount = static_cast<std::int32_t>(entries);
}

std::int32_t TTableCursorState::PositionInRange() const {
  // Needed after Reset, which leaves both ordinals at 1: the formula below would then give 1
  // instead of 0.
  if (Record == -1) return 0;
  // Both ordinals count from 1: a range starting at 5 with Position 7 gives 3.
  return static_cast<std::int32_t>(Position - RangeStartPosition + 1);
}

void TTableCursorState::RestoreFlagsAndPosition(const TSnapshot& saved) {
  RestoreFlags(saved);
  Position = saved.Position;
}
