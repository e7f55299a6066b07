// The position state of an open table's cursor: the current index, the current record,
// the begin and end flags, the range's first and last record, the ordinals of the range's
// first record and of the current record in the current index, and the range count.
//
// It holds numbers only: finding records, reading them and checking the index is the
// cursor's work (TableCursor.h), which is this state with its moves. The transitions
// here are the few ways the numbers change together, so that every move leaves them in
// one of the states below:
//   - on a record: Record >= 0, Position its ordinal in the current index;
//   - no current record: Record == -1, both flags set, Position one before the range's
//     first ordinal (so the position in the range reads 0).
// The flags say that a move tried to leave the range at that end; the record stays.
#pragma once

#include <cstdint>

struct TTableCursorState {
  int Index = 0;                          // the current index number
  std::int32_t Record = -1;               // the current record, -1 for none
  std::int32_t RangeFirst = -1;           // first record of the range, -1 when empty
  std::int32_t RangeLast = -1;            // last record of the range, -1 when empty
  bool Bof = false;                       // a move tried to go before the range
  bool Eof = false;                       // a move tried to go past the range
  std::int64_t RangeStartPosition = 1;    // ordinal of the range's first record
  std::int64_t Position = 1;              // ordinal of the current record
  std::int32_t RangeCount = 0;            // records in the range

  // The record, flags and position a move may have to put back when it fails half-way
  // or, like a scan, only looks.
  struct TSnapshot {
    std::int32_t Record = -1;
    bool Bof = false;
    bool Eof = false;
    std::int64_t Position = 1;
  };

  // No table, no range: no current record, both flags set, ordinals at 1, count 0. The
  // current index stays.
  void Reset();
  // Both flags cleared: the position is inside the range.
  void ClearFlags() { Bof = Eof = false; }
  // `record`, at ordinal `ordinal` of the current index, becomes current inside the range
  // (both flags cleared). REQUIRES: record >= 0.
  void LandOn(std::int32_t record, std::int64_t ordinal);
  // The begin (end) flag set: a First (Last) ran, whatever it reached.
  void AtRangeStart() { Bof = true; }
  void AtRangeEnd() { Eof = true; }
  // The begin (end) flag cleared: a First (Last) that follows moves again even when the
  // last move stopped at that end.
  void AwayFromRangeStart() { Bof = false; }
  void AwayFromRangeEnd() { Eof = false; }
  // After a step forward (backward) that `reached` a record or not: the flag of the other
  // end clears, the flag of this end is set when nothing was reached.
  void SteppedForward(bool reached) {
    Bof = false;
    Eof = !reached;
  }
  void SteppedBackward(bool reached) {
    Eof = false;
    Bof = !reached;
  }
  // No current record: both flags set, the position in the range reads 0.
  void LeaveNoRecord();
  // The whole index of `entries` entries becomes the range, its ordinals starting at 1.
  // The bounds and the record are left as they are (the caller finds them).
  void WholeIndex(std::int64_t entries);
  // 1-based position of the current record in the range; 0 without a current record.
  std::int32_t PositionInRange() const;
  // True without a current record.
  bool Empty() const { return Record == -1; }

  TSnapshot Snapshot() const { return {Record, Bof, Eof, Position}; }
  // The flags and ordinal of `saved` again; the record is the caller's to restore (it
  // must be found in the index first).
  void RestoreFlagsAndPosition(const TSnapshot& saved);
  void RestoreFlags(const TSnapshot& saved) {
    Bof = saved.Bof;
    Eof = saved.Eof;
  }
};
