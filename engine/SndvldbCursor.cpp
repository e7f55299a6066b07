// The table object's cursor exports: change of index and range, MoveTo and key search
// (see "Cursor" in Sndvldb.h). The cursor (TableCursor.h) does the work; the table object
// checks that a table is open and adds what the filter needs: after a change of index or
// range the range's records are evaluated, and a move by position steps over hidden
// records.
#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "engine/Sndvldb.h"

void TSVSndvlDB::RequireTable() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  IndexList();
}

TSandrovelIndex& TSVSndvlDB::IndexList() {
  if (!indexSet_) RaiseError(EngineText::kNoIndexFiles);
  return indexSet_->List();
}

const TTableKeys& TSVSndvlDB::Keys() {
  if (!indexSet_) RaiseError(EngineText::kNoIndexFiles);
  return indexSet_->Keys();
}

// ---------------------------------------------------------------------------------------
// Index and range

// After a change of index or range: an empty range leaves no current record, else the
// range's first record becomes current; under the filter the range is evaluated anew.
void TSVSndvlDB::RangeInitialize() {
  cursor_.CheckRange();
  RequireTable();
  cursor_.First();
  view_.RangeChanged();
  cursor_.CheckPosition(EngineText::kPositionAfterRange);
}

std::int32_t TSVSndvlDB::ChangeIndex(int index) {
  RequireTable();
  if (index < 0 || index >= descriptors_.IndexCount()) RaiseListIndexError(index);
  cursor_.SelectIndex(index);
  RangeInitialize();
  return cursor_.CursorRecord();
}

std::int32_t TSVSndvlDB::CancelRange() {
  RequireTable();
  cursor_.WholeRange();
  RangeInitialize();
  return cursor_.CursorRecord();
}

std::int32_t TSVSndvlDB::ApplyRange(const ShortString255* start, int startHigh,
                                    const ShortString255* end, int endHigh) {
  RequireTable();
  cursor_.SetRangeKeys(start, startHigh, end, endHigh);
  cursor_.Recovering([&] {
    cursor_.RecomputeRange();
    RangeInitialize();
  });
  return cursor_.CursorRecord();
}

// ---------------------------------------------------------------------------------------
// Moves and key search

std::int32_t TSVSndvlDB::MoveTo(std::int32_t position) {
  RequireTable();
  if (position == -1) return 0;
  if (view_.Filtered()) return view_.MoveTo(position);
  const std::int32_t before = cursor_.PositionInRange();
  std::int64_t moved = 0;
  cursor_.MoveByOrdinal(std::int64_t{position} - before, moved);
  view_.ReRead();
  cursor_.CheckPosition(EngineText::kMoveBy);
  if (cursor_.PositionInRange() != before + moved) RaiseError(EngineText::kMoveBy);
  return cursor_.PositionInRange() - before;
}

bool TSVSndvlDB::FindKey(const ShortString255* values, int high) {
  RequireTable();
  return cursor_.FindKey(values, high);
}

void TSVSndvlDB::FindNearest(const ShortString255* values, int high) {
  RequireTable();
  cursor_.FindNearest(values, high);
}
