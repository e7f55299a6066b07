// The table object's cursor: the position state, change of index, ranges, the moves and
// key search (see "Cursor" in Sndvldb.h).
//
// Every operation ends with the cursor of the current index on the current record,
// checked by the consistency check (the record under the cursor must be the current
// record), whose text names the operation that left them apart.
//
// A move also checks what it reads from the index: the entry it reaches must name a live
// record whose image reads as a record and agrees with the entry's key, and a step must
// land after (or, backwards, before) the record it left. A damaged index or data file
// therefore fails the move with a text naming the index and suggesting a rebuild; it is
// never walked as if it were whole. The checks cost a few comparisons of bytes already
// in memory per step; the record before a step is read again only where the keys cannot
// tell the order (texts cut at the key's end) and for the keyless old format.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "engine/Keys.h"
#include "engine/Sndvldb.h"

namespace {

// How many entries ahead of the cursor a walk asks for the record to be fetched, so
// that it is in the processor's cache by the time the walk reaches it.
constexpr int kFetchAhead = 8;

}  // namespace

// ---------------------------------------------------------------------------------------
// Helpers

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

TIndex& TSVSndvlDB::CurrentIndexFile() { return IndexList().Get(cursor_.Index); }

int TSVSndvlDB::CompareOnCurrent(const std::uint8_t* x, const std::uint8_t* y, bool tieBreak) {
  return Keys().CompareOnIndex(x, y, tieBreak, cursor_.Index);
}

std::int32_t TSVSndvlDB::CursorRecord() { return CurrentIndexFile().RecordAtCursor(); }

void TSVSndvlDB::ResetPositionState() { cursor_.Reset(); }

// The current record buffer := the current record, or zeros without one.
void TSVSndvlDB::LoadCurrent() {
  std::uint8_t* buffer = Buffer(rbCurrent);
  if (cursor_.Record == -1) {
    std::memset(buffer, 0, static_cast<std::size_t>(RecordSize()));
  } else {
    ReadRecordInto(cursor_.Record, buffer);
  }
  blobs_.ResetStates();
}

// Puts the current index's cursor on `record`, found by its stored image.
void TSVSndvlDB::PositionOn(std::int32_t record) {
  const std::vector<std::uint8_t> image = StoredImage(record);
  std::int32_t found = -1;
  CurrentIndexFile().Search(image.data(), found);
}

// `record` becomes current: the cursor on it, its ordinal, its image in the buffer. The
// entry found for its image must be its own.
void TSVSndvlDB::MakeCurrent(std::int32_t record) {
  CheckEntryRecord(record);
  PositionOn(record);
  TIndex& index = CurrentIndexFile();
  if (index.RecordAtCursor() != record) RaiseEntryDamage(record);
  cursor_.Record = record;
  cursor_.Position = index.OrdinalPosition();
  LoadCurrent();
  CheckEntryImage(index, record, Buffer(rbCurrent));
}

void TSVSndvlDB::SetNoCurrent() {
  cursor_.LeaveNoRecord();
  LoadCurrent();
}

void TSVSndvlDB::CheckPosition(const char* text) {
  if (cursor_.Record != -1 && CursorRecord() != cursor_.Record) RaiseError(text);
}

void TSVSndvlDB::RaiseEntryDamage(std::int32_t record) {
  RaiseError(EngineText::IndexEntryMismatch(cursor_.Index, IndexName(cursor_.Index), record));
}

// An entry must name a record of the data file that is not free.
void TSVSndvlDB::CheckEntryRecord(std::int32_t record) {
  if (record < 0 || record >= RecordCount() || IsFree(record)) RaiseEntryDamage(record);
}

// The image of the record named by the entry under `index`'s cursor: every presence byte
// 0 or 1, and no difference from the entry's key (a key that cannot tell passes; the
// order check sees what it hides).
void TSVSndvlDB::CheckEntryImage(TIndex& index, std::int32_t record, const std::uint8_t* image) {
  const int fields = FieldCount();
  for (int f = 0; f < fields; ++f) {
    if (image[f] > 1) RaiseEntryDamage(record);
  }
  TKey key;
  if (index.KeyAtCursor(key) && Keys().CompareImageWithKey(image, key.data(), cursor_.Index) != 0) {
    RaiseEntryDamage(record);
  }
}

// A step from `neighbour` (whose entry key is `neighbourKey`, when the format keeps keys)
// reached `record` with `image`: it must lie after the neighbour going forward, before it
// going backward.
void TSVSndvlDB::CheckEntryOrder(std::int32_t record, const std::uint8_t* image,
                                 std::int32_t neighbour, const TKey* neighbourKey, bool forward) {
  int order = neighbourKey != nullptr
                  ? Keys().CompareImageWithKey(image, neighbourKey->data(), cursor_.Index)
                  : 0;
  if (order == 0) {
    neighbourImage_.resize(static_cast<std::size_t>(RecordSize()));
    ReadRecordInto(neighbour, neighbourImage_.data());
    order = CompareOnCurrent(image, neighbourImage_.data(), true);
  }
  if (forward ? order <= 0 : order >= 0) RaiseEntryDamage(record);
}

// The current record is the range's first or last record, reached at the current
// ordinal: it must stand at that end's ordinal. An index whose entries keep no keys can
// name the record at another entry as well (one changed byte), and a walk that ended
// there would silently leave out every record between.
void TSVSndvlDB::CheckRangeEdgeOrdinal(std::int64_t ordinal) {
  if (cursor_.Position != ordinal) RaiseEntryDamage(cursor_.Record);
}

std::int64_t TSVSndvlDB::RangeEndPosition() const {
  return cursor_.RangeStartPosition + cursor_.RangeCount - 1;
}

// Reads the record the entry under `index`'s cursor names into `target`, checked.
void TSVSndvlDB::ReadCheckedEntry(TIndex& index, std::int32_t record, std::uint8_t* target) {
  CheckEntryRecord(record);
  ReadRecordInto(record, target);
  CheckEntryImage(index, record, target);
}

// After a failure: the cursor back on the current record (or no current record when it
// cannot be found any more), its image reloaded (zeros without one). Without a current
// record the cursor goes back to `cursorRecord` when that is a live record (the record
// it rested on before the failed operation). Never raises.
void TSVSndvlDB::RecoverPosition(std::int32_t cursorRecord) noexcept {
  const ShortString255 tableText = LastError;
  const ShortString255 processText = ProcessLastError();
  try {
    if (cursor_.Record == -1) {
      if (cursorRecord >= 0 && cursorRecord < RecordCount() && !IsFree(cursorRecord)) {
        PositionOn(cursorRecord);
      }
      LoadCurrent();
    } else if (cursor_.Record >= RecordCount() || IsFree(cursor_.Record)) {
      SetNoCurrent();
    } else {
      MakeCurrent(cursor_.Record);
    }
  } catch (...) {
    // The failure that brought us here is the one the caller sees, with its texts.
    LastError = tableText;
    SetProcessLastError(processText.View());
  }
}

void TSVSndvlDB::FillKeyImage(const ShortString255* values, int high, bool rangeEnd,
                              std::uint8_t* target) {
  Keys().FillSearchImage(values, high, cursor_.Index, rangeEnd, target);
}

std::vector<std::uint8_t> TSVSndvlDB::StoredImage(std::int32_t record) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(RecordSize()));
  ReadRecordInto(record, image.data());
  return image;
}

std::int32_t TSVSndvlDB::CurrentRecordPosition() const { return cursor_.PositionInRange(); }

// ---------------------------------------------------------------------------------------
// Ranges

// The range of the whole current index, positioned on its first record.
void TSVSndvlDB::ResetRange() {
  TIndex& index = CurrentIndexFile();
  const auto size = static_cast<std::size_t>(RecordSize());
  // Each bound is read while the cursor is on its entry, so that its entry is checked.
  cursor_.RangeLast = index.Last();
  if (cursor_.RangeLast == -1) {
    std::memset(Buffer(rbRangeLast), 0, size);
  } else {
    ReadCheckedEntry(index, cursor_.RangeLast, Buffer(rbRangeLast));
  }
  cursor_.RangeFirst = index.First();
  if (cursor_.RangeFirst == -1) {
    std::memset(Buffer(rbRangeFirst), kAboveEveryValue, size);
  } else {
    ReadCheckedEntry(index, cursor_.RangeFirst, Buffer(rbRangeFirst));
  }
  // An index with entries is never an empty range: its first entry must exist and come
  // no later than its last.
  if (index.TotalEntries() > 0 &&
      (cursor_.RangeFirst == -1 || cursor_.RangeLast == -1 ||
       CompareOnCurrent(Buffer(rbRangeLast), Buffer(rbRangeFirst), true) < 0)) {
    RaiseEntryDamage(cursor_.RangeFirst);
  }
  if (RecordCount() > 0) {
    cursor_.Eof = false;
    cursor_.Record = cursor_.RangeFirst;
  } else {
    cursor_.Eof = true;
    cursor_.Record = -1;
  }
  cursor_.Bof = true;
  std::memset(Buffer(rbRangeStart), 0, size);
  std::memset(Buffer(rbRangeEnd), kAboveEveryValue, size);
  LoadCurrent();
}

// The range's first record: the first entry at or after the range start key.
void TSVSndvlDB::FindRangeStart() {
  TIndex& index = CurrentIndexFile();
  std::int32_t record = -1;
  index.Search(Buffer(rbRangeStart), record);
  if (record == -1) record = index.Next();  // past a page's end: the next page's first
  if (record == -1) {
    cursor_.RangeFirst = -1;
    std::memset(Buffer(rbRangeFirst), kAboveEveryValue, static_cast<std::size_t>(RecordSize()));
    return;
  }
  cursor_.RangeFirst = record;
  ReadCheckedEntry(index, record, Buffer(rbRangeFirst));
  cursor_.RangeStartPosition = index.OrdinalPosition();
}

// The range's last record: the last entry at or before the range end key.
void TSVSndvlDB::FindRangeEnd() {
  TIndex& index = CurrentIndexFile();
  std::int32_t record = -1;
  if (!index.Search(Buffer(rbRangeEnd), record)) record = index.Prior();
  if (record == -1) {
    cursor_.RangeLast = -1;
    std::memset(Buffer(rbRangeLast), 0, static_cast<std::size_t>(RecordSize()));
    cursor_.RangeCount = 0;
    return;
  }
  cursor_.RangeLast = record;
  ReadCheckedEntry(index, record, Buffer(rbRangeLast));
  cursor_.RangeCount =
      static_cast<std::int32_t>(index.OrdinalPosition() - cursor_.RangeStartPosition + 1);
}

bool TSVSndvlDB::RangeIsEmpty() {
  if (cursor_.RangeFirst == -1 || cursor_.RangeLast == -1) return true;
  return CompareOnCurrent(Buffer(rbRangeLast), Buffer(rbRangeFirst), true) < 0;
}

void TSVSndvlDB::RecomputeRange() {
  FindRangeStart();
  FindRangeEnd();
  if (RangeIsEmpty()) cursor_.RangeCount = 0;
}

// Range emptiness, as every change of index or range checks it: an empty range leaves
// no current record and both flags set.
void TSVSndvlDB::CheckRange() {
  const bool empty = RangeIsEmpty();
  cursor_.Bof = cursor_.Eof = empty;
  if (empty) {
    cursor_.Record = -1;
    cursor_.RangeCount = 0;
    LoadCurrent();
  }
}

bool TSVSndvlDB::InRange(const std::uint8_t* image) {
  if (cursor_.RangeFirst == -1 || cursor_.RangeLast == -1) return false;
  return CompareOnCurrent(image, Buffer(rbRangeFirst), true) >= 0 &&
         CompareOnCurrent(image, Buffer(rbRangeLast), true) <= 0;
}

void TSVSndvlDB::RangeInitialize() {
  CheckRange();
  UnfilteredFirst();
  if (filtered_) Scan(false);
  CheckPosition("Error in index position after range initialize");
}

std::int32_t TSVSndvlDB::ChangeIndex(int index) {
  RequireTable();
  if (index < 0 || index >= IndexCount()) RaiseListIndexError(index);
  IndexList().ChangeCurrent(index);
  cursor_.Index = index;
  ResetRange();
  cursor_.WholeIndex(CurrentIndexFile().TotalEntries());
  RangeInitialize();
  return CursorRecord();
}

std::int32_t TSVSndvlDB::CancelRange() {
  RequireTable();
  ResetRange();
  cursor_.WholeIndex(CurrentIndexFile().TotalEntries());
  RangeInitialize();
  return CursorRecord();
}

std::int32_t TSVSndvlDB::ApplyRange(const ShortString255* start, int startHigh,
                                    const ShortString255* end, int endHigh) {
  RequireTable();
  // Both keys are made before either bound changes, so a bad value changes nothing.
  const auto size = static_cast<std::size_t>(RecordSize());
  std::vector<std::uint8_t> startKey(size), endKey(size);
  FillKeyImage(start, startHigh, false, startKey.data());
  FillKeyImage(end, endHigh, true, endKey.data());
  std::memcpy(Buffer(rbRangeStart), startKey.data(), size);
  std::memcpy(Buffer(rbRangeEnd), endKey.data(), size);
  try {
    FindRangeStart();
    FindRangeEnd();
    RangeInitialize();
  } catch (...) {
    RecoverPosition();
    throw;
  }
  return CursorRecord();
}

// ---------------------------------------------------------------------------------------
// Moves

std::int32_t TSVSndvlDB::UnfilteredFirst() {
  RequireTable();
  if (!cursor_.Bof) {
    if (cursor_.RangeFirst == -1) {
      SetNoCurrent();
    } else {
      MakeCurrent(cursor_.RangeFirst);
      CheckRangeEdgeOrdinal(cursor_.RangeStartPosition);
      cursor_.Eof = false;
      cursor_.Bof = true;
    }
  }
  CheckPosition("Error in index position after First");
  return CursorRecord();
}

std::int32_t TSVSndvlDB::UnfilteredLast() {
  RequireTable();
  if (!cursor_.Eof) {
    if (cursor_.RangeLast == -1) {
      SetNoCurrent();
    } else {
      MakeCurrent(cursor_.RangeLast);
      CheckRangeEdgeOrdinal(RangeEndPosition());
      cursor_.Eof = true;
      cursor_.Bof = false;
    }
  }
  CheckPosition("Error in index position after Last");
  return CursorRecord();
}

// The step of every walk in key order: the current index is looked up once and the
// consistency checks ask its cursor directly.
std::int32_t TSVSndvlDB::UnfilteredNext() {
  RequireTable();
  const char* const text = "Error in index position after Next";
  TIndex& index = CurrentIndexFile();
  if (!cursor_.Eof) {
    cursor_.Bof = false;
    if (cursor_.Record == -1) {
      SetNoCurrent();
    } else if (cursor_.Record == cursor_.RangeLast) {
      CheckRangeEdgeOrdinal(RangeEndPosition());
      cursor_.Eof = true;
    } else {
      if (index.RecordAtCursor() != cursor_.Record) RaiseError(text);
      TKey leftKey;
      const bool keyed = index.KeyAtCursor(leftKey);
      const std::int32_t left = cursor_.Record;
      const std::int32_t next = index.Next();
      if (next == -1) RaiseError(text);
      CheckEntryRecord(next);
      cursor_.Eof = false;
      cursor_.Record = next;
      ++cursor_.Position;
      LoadCurrent();
      CheckEntryImage(index, next, Buffer(rbCurrent));
      CheckEntryOrder(next, Buffer(rbCurrent), left, keyed ? &leftKey : nullptr, true);
      const std::int32_t ahead = index.RecordAhead(kFetchAhead);
      if (ahead >= 0) PrefetchRecord(ahead);
    }
  }
  const std::int32_t atCursor = index.RecordAtCursor();
  if (cursor_.Record != -1 && atCursor != cursor_.Record) RaiseError(text);
  return atCursor;
}

std::int32_t TSVSndvlDB::UnfilteredPrior() {
  RequireTable();
  const char* const text = "Error in index position after Prior";
  if (!cursor_.Bof) {
    cursor_.Eof = false;
    if (cursor_.Record == -1) {
      SetNoCurrent();
    } else if (cursor_.Record == cursor_.RangeFirst) {
      CheckRangeEdgeOrdinal(cursor_.RangeStartPosition);
      cursor_.Bof = true;
    } else {
      CheckPosition(text);
      TIndex& index = CurrentIndexFile();
      TKey leftKey;
      const bool keyed = index.KeyAtCursor(leftKey);
      const std::int32_t left = cursor_.Record;
      const std::int32_t prior = index.Prior();
      if (prior == -1) RaiseError(text);
      CheckEntryRecord(prior);
      cursor_.Bof = false;
      cursor_.Record = prior;
      --cursor_.Position;
      LoadCurrent();
      CheckEntryImage(index, prior, Buffer(rbCurrent));
      CheckEntryOrder(prior, Buffer(rbCurrent), left, keyed ? &leftKey : nullptr, false);
    }
  }
  CheckPosition(text);
  return CursorRecord();
}

// One Next or Prior at a time, as long as the flag in that direction stays clear.
void TSVSndvlDB::MoveByStepping(std::int64_t wanted, std::int64_t& moved) {
  if (wanted > 0) {
    while (moved < wanted && !cursor_.Eof) {
      Next();
      if (!cursor_.Eof) ++moved;
    }
  } else {
    while (moved > wanted && !cursor_.Bof) {
      Prior();
      if (!cursor_.Bof) --moved;
    }
  }
}

// What stepping would do, in one jump: the range is a run of consecutive entries of the
// current index, so the target is found by its ordinal and only it is read.
void TSVSndvlDB::MoveByOrdinal(std::int64_t wanted, std::int64_t& moved) {
  if (wanted == 0 || cursor_.Record == -1) return;
  std::int64_t steps = 0;
  if (wanted > 0) {
    if (cursor_.Eof) return;
    const std::int64_t available =
        cursor_.RangeStartPosition + cursor_.RangeCount - 1 - cursor_.Position;
    steps = std::min(wanted, std::max<std::int64_t>(available, 0));
    cursor_.Bof = false;
    cursor_.Eof = wanted > steps;
  } else {
    if (cursor_.Bof) return;
    const std::int64_t available = cursor_.Position - cursor_.RangeStartPosition;
    steps = -std::min(-wanted, std::max<std::int64_t>(available, 0));
    cursor_.Eof = false;
    cursor_.Bof = wanted < steps;
  }
  if (steps == 0) return;
  TIndex& index = CurrentIndexFile();
  const std::int32_t record = index.GoToOrdinal(cursor_.Position + steps);
  if (record == -1) RaiseError(EngineText::kMoveBy);
  CheckEntryRecord(record);
  cursor_.Record = record;
  cursor_.Position += steps;
  moved = steps;
  LoadCurrent();
  CheckEntryImage(index, record, Buffer(rbCurrent));
}

std::int32_t TSVSndvlDB::MoveTo(std::int32_t position) {
  RequireTable();
  if (position == -1) return 0;
  if (filtered_) return FilteredMoveTo(position);
  const std::int32_t before = CurrentRecordPosition();
  const std::int64_t wanted = std::int64_t{position} - before;
  std::int64_t moved = 0;
  if (filtered_) {
    MoveByStepping(wanted, moved);
  } else {
    MoveByOrdinal(wanted, moved);
  }
  ReRead();
  CheckPosition(EngineText::kMoveBy);
  if (CurrentRecordPosition() != before + moved) RaiseError(EngineText::kMoveBy);
  return CurrentRecordPosition() - before;
}

// ---------------------------------------------------------------------------------------
// Key search

bool TSVSndvlDB::FindKey(const ShortString255* values, int high) {
  RequireTable();
  if (cursor_.Record == -1) RaiseError(EngineText::kSearchEmpty);
  std::uint8_t* key = Buffer(rbScratch);
  FillKeyImage(values, high, false, key);
  const char* const text = "Error in index position after Find Key";
  // A shorter array searches on the leading key fields it gives: the fields it leaves
  // out match any value. Its image holds them as nulls, so it sorts before every record
  // that shares the given fields; when the range begins inside that group, the search
  // starts at the range's first record instead.
  const int keyFields = Keys().KeyFieldCount(cursor_.Index);
  const int given = std::clamp(high + 1, 0, keyFields);
  const auto compareGiven = [&](const std::uint8_t* x, const std::uint8_t* y) {
    return given == keyFields ? CompareOnCurrent(x, y, false)
                              : Keys().CompareLeadingKeyFields(x, y, cursor_.Index, given);
  };
  bool found = false;
  try {
    if (compareGiven(key, Buffer(rbRangeFirst)) >= 0 && compareGiven(key, Buffer(rbRangeLast)) <= 0) {
      const std::uint8_t* target = key;
      if (given < keyFields && CompareOnCurrent(key, Buffer(rbRangeFirst), true) < 0) {
        target = Buffer(rbRangeFirst);
      }
      TIndex& index = CurrentIndexFile();
      std::int32_t record = -1;
      if (!index.Search(target, record) && record == -1) record = index.Next();
      // While filtering, a hidden record does not end the search: the next record of the
      // range with the same key values may be visible.
      std::vector<std::uint8_t> image;
      while (record != -1) {
        CheckEntryRecord(record);
        image = StoredImage(record);
        CheckEntryImage(index, record, image.data());
        if (compareGiven(image.data(), key) != 0) break;
        found = VisibleForSearch(record, image.data());
        if (found || record == cursor_.RangeLast) break;
        record = index.Next();
      }
      if (found) {
        cursor_.LandOn(record, index.OrdinalPosition());
        LoadCurrent();
      } else {
        PositionOn(cursor_.Record);
      }
    }
    CheckPosition(text);
  } catch (...) {
    RecoverPosition();
    throw;
  }
  return found;
}

void TSVSndvlDB::FindNearest(const ShortString255* values, int high) {
  RequireTable();
  if (cursor_.Record == -1) RaiseError(EngineText::kSearchEmpty);
  std::uint8_t* key = Buffer(rbScratch);
  FillKeyImage(values, high, false, key);
  try {
    const std::uint8_t* target = key;
    if (CompareOnCurrent(key, Buffer(rbRangeFirst), true) <= 0) {
      target = Buffer(rbRangeFirst);
    } else if (CompareOnCurrent(key, Buffer(rbRangeLast), true) >= 0) {
      target = Buffer(rbRangeLast);
    }
    TIndex& index = CurrentIndexFile();
    std::int32_t record = -1;
    if (!index.Search(target, record)) index.Nearest(record);
    CheckEntryRecord(record);
    cursor_.Record = record;
    cursor_.ClearFlags();
    ReRead();
    if (cursor_.Record == record) CheckEntryImage(index, record, Buffer(rbCurrent));
    cursor_.Position = index.OrdinalPosition();
    CheckPosition("Error in index position after find nearest");
  } catch (...) {
    RecoverPosition();
    throw;
  }
}
