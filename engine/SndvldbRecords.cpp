// The table object's record work: the position state, change of index, ranges, the
// moves, key search, and insert, edit and delete (see "Position, navigation" in
// Sndvldb.h).
//
// Every operation ends with the cursor of the current index on the current record,
// checked by the consistency check (the record under the cursor must be the current
// record), whose text names the operation that left them apart.
//
// Record changes run in two phases. First every step that can be refused without
// changing a file: the caller's image, the key checks, the search for each index entry
// that will change, the growth of the data file. Then the changes, each index entry
// logged; when a later step fails the log is undone in reverse, so the files end as
// they were. After a change the range bounds are found again from the range keys, and
// the current record follows the rules of each operation.
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "engine/Keys.h"
#include "engine/LittleEndian.h"
#include "engine/RecordChangeLog.h"
#include "engine/Sndvldb.h"

namespace {

constexpr std::uint8_t kAboveEveryValue = 2;

// How many entries ahead of the cursor a walk asks for the record to be fetched, so
// that it is in the processor's cache by the time the walk reaches it.
constexpr int kFetchAhead = 8;

using LittleEndian::Put32;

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

TIndex& TSVSndvlDB::CurrentIndexFile() { return IndexList().Get(currentIndex_); }

int TSVSndvlDB::CompareOnCurrent(const std::uint8_t* x, const std::uint8_t* y, bool tieBreak) {
  return Keys().CompareOnIndex(x, y, tieBreak, currentIndex_);
}

std::int32_t TSVSndvlDB::CursorRecord() { return CurrentIndexFile().RecordAtCursor(); }

void TSVSndvlDB::ResetPositionState() {
  currentRecord_ = rangeFirst_ = rangeLast_ = -1;
  bof_ = eof_ = true;
  rangeStartPosition_ = currentPosition_ = 1;
  rangeCount_ = 0;
}

// The current record buffer := the current record, or zeros without one.
void TSVSndvlDB::LoadCurrent() {
  std::uint8_t* buffer = Buffer(rbCurrent);
  if (currentRecord_ == -1) {
    std::memset(buffer, 0, static_cast<std::size_t>(RecordSize()));
  } else {
    ReadRecordInto(currentRecord_, buffer);
  }
  blobs_.ResetStates();
}

// Puts the current index's cursor on `record`, found by its stored image.
void TSVSndvlDB::PositionOn(std::int32_t record) {
  const std::vector<std::uint8_t> image = StoredImage(record);
  std::int32_t found = -1;
  CurrentIndexFile().Search(image.data(), found);
}

// `record` becomes current: the cursor on it, its ordinal, its image in the buffer.
void TSVSndvlDB::MakeCurrent(std::int32_t record) {
  PositionOn(record);
  currentRecord_ = record;
  currentPosition_ = CurrentIndexFile().OrdinalPosition();
  LoadCurrent();
}

void TSVSndvlDB::SetNoCurrent() {
  currentRecord_ = -1;
  bof_ = eof_ = true;
  currentPosition_ = rangeStartPosition_ - 1;
  LoadCurrent();
}

void TSVSndvlDB::CheckPosition(const char* text) {
  if (currentRecord_ != -1 && CursorRecord() != currentRecord_) RaiseError(text);
}

// After a failure: the cursor back on the current record (or no current record when it
// cannot be found any more), its image reloaded (zeros without one). Never raises.
void TSVSndvlDB::RecoverPosition() noexcept {
  const ShortString255 tableText = LastError;
  const ShortString255 processText = ProcessLastError();
  try {
    if (currentRecord_ == -1) {
      LoadCurrent();
    } else if (currentRecord_ >= RecordCount() || IsFree(currentRecord_)) {
      SetNoCurrent();
    } else {
      MakeCurrent(currentRecord_);
    }
  } catch (...) {
    // The failure that brought us here is the one the caller sees, with its texts.
    LastError = tableText;
    SetProcessLastError(processText.View());
  }
}

void TSVSndvlDB::FillKeyImage(const ShortString255* values, int high, bool rangeEnd,
                              std::uint8_t* target) {
  Keys().FillSearchImage(values, high, currentIndex_, rangeEnd, target);
}

std::vector<std::uint8_t> TSVSndvlDB::StoredImage(std::int32_t record) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(RecordSize()));
  ReadRecordInto(record, image.data());
  return image;
}

std::int32_t TSVSndvlDB::CurrentRecordPosition() const {
  if (currentRecord_ == -1) return 0;
  return static_cast<std::int32_t>(currentPosition_ - rangeStartPosition_ + 1);
}

// ---------------------------------------------------------------------------------------
// Ranges

// The range of the whole current index, positioned on its first record.
void TSVSndvlDB::ResetRange() {
  TIndex& index = CurrentIndexFile();
  rangeLast_ = index.Last();
  rangeFirst_ = index.First();
  if (RecordCount() > 0) {
    eof_ = false;
    currentRecord_ = rangeFirst_;
  } else {
    eof_ = true;
    currentRecord_ = -1;
  }
  bof_ = true;
  const auto size = static_cast<std::size_t>(RecordSize());
  std::memset(Buffer(rbRangeStart), 0, size);
  std::memset(Buffer(rbRangeEnd), kAboveEveryValue, size);
  if (rangeFirst_ == -1) {
    std::memset(Buffer(rbRangeFirst), kAboveEveryValue, size);
  } else {
    ReadRecordInto(rangeFirst_, Buffer(rbRangeFirst));
  }
  if (rangeLast_ == -1) {
    std::memset(Buffer(rbRangeLast), 0, size);
  } else {
    ReadRecordInto(rangeLast_, Buffer(rbRangeLast));
  }
  LoadCurrent();
}

// The range's first record: the first entry at or after the range start key.
void TSVSndvlDB::FindRangeStart() {
  TIndex& index = CurrentIndexFile();
  std::int32_t record = -1;
  index.Search(Buffer(rbRangeStart), record);
  if (record == -1) record = index.Next();  // past a page's end: the next page's first
  if (record == -1) {
    rangeFirst_ = -1;
    std::memset(Buffer(rbRangeFirst), kAboveEveryValue, static_cast<std::size_t>(RecordSize()));
    return;
  }
  rangeFirst_ = record;
  ReadRecordInto(record, Buffer(rbRangeFirst));
  rangeStartPosition_ = index.OrdinalPosition();
}

// The range's last record: the last entry at or before the range end key.
void TSVSndvlDB::FindRangeEnd() {
  TIndex& index = CurrentIndexFile();
  std::int32_t record = -1;
  if (!index.Search(Buffer(rbRangeEnd), record)) record = index.Prior();
  if (record == -1) {
    rangeLast_ = -1;
    std::memset(Buffer(rbRangeLast), 0, static_cast<std::size_t>(RecordSize()));
    rangeCount_ = 0;
    return;
  }
  rangeLast_ = record;
  ReadRecordInto(record, Buffer(rbRangeLast));
  rangeCount_ = static_cast<std::int32_t>(index.OrdinalPosition() - rangeStartPosition_ + 1);
}

bool TSVSndvlDB::RangeIsEmpty() {
  if (rangeFirst_ == -1 || rangeLast_ == -1) return true;
  return CompareOnCurrent(Buffer(rbRangeLast), Buffer(rbRangeFirst), true) < 0;
}

void TSVSndvlDB::RecomputeRange() {
  FindRangeStart();
  FindRangeEnd();
  if (RangeIsEmpty()) rangeCount_ = 0;
}

void TSVSndvlDB::RangeInitialize() {
  bof_ = false;
  const bool empty = RangeIsEmpty();
  bof_ = eof_ = empty;
  if (empty) {
    currentRecord_ = -1;
    rangeCount_ = 0;
    LoadCurrent();
  }
  UnfilteredFirst();
  if (filtered_) Scan(false);
  CheckPosition("Error in index position after range initialize");
}

std::int32_t TSVSndvlDB::ChangeIndex(int index) {
  RequireTable();
  if (index < 0 || index >= IndexCount()) RaiseListIndexError(index);
  IndexList().ChangeCurrent(index);
  currentIndex_ = index;
  ResetRange();
  rangeStartPosition_ = currentPosition_ = 1;
  rangeCount_ = static_cast<std::int32_t>(CurrentIndexFile().TotalEntries());
  RangeInitialize();
  return CursorRecord();
}

std::int32_t TSVSndvlDB::CancelRange() {
  RequireTable();
  ResetRange();
  rangeStartPosition_ = currentPosition_ = 1;
  rangeCount_ = static_cast<std::int32_t>(CurrentIndexFile().TotalEntries());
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
  if (!bof_) {
    if (rangeFirst_ == -1) {
      SetNoCurrent();
    } else {
      MakeCurrent(rangeFirst_);
      eof_ = false;
      bof_ = true;
    }
  }
  CheckPosition("Error in index position after First");
  return CursorRecord();
}

std::int32_t TSVSndvlDB::UnfilteredLast() {
  RequireTable();
  if (!eof_) {
    if (rangeLast_ == -1) {
      SetNoCurrent();
    } else {
      MakeCurrent(rangeLast_);
      eof_ = true;
      bof_ = false;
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
  if (!eof_) {
    bof_ = false;
    if (currentRecord_ == -1) {
      SetNoCurrent();
    } else if (currentRecord_ == rangeLast_) {
      eof_ = true;
    } else {
      if (index.RecordAtCursor() != currentRecord_) RaiseError(text);
      const std::int32_t next = index.Next();
      if (next == -1) RaiseError(text);
      eof_ = false;
      currentRecord_ = next;
      ++currentPosition_;
      LoadCurrent();
      const std::int32_t ahead = index.RecordAhead(kFetchAhead);
      if (ahead >= 0) PrefetchRecord(ahead);
    }
  }
  const std::int32_t atCursor = index.RecordAtCursor();
  if (currentRecord_ != -1 && atCursor != currentRecord_) RaiseError(text);
  return atCursor;
}

std::int32_t TSVSndvlDB::UnfilteredPrior() {
  RequireTable();
  const char* const text = "Error in index position after Prior";
  if (!bof_) {
    eof_ = false;
    if (currentRecord_ == -1) {
      SetNoCurrent();
    } else if (currentRecord_ == rangeFirst_) {
      bof_ = true;
    } else {
      CheckPosition(text);
      const std::int32_t prior = CurrentIndexFile().Prior();
      if (prior == -1) RaiseError(text);
      bof_ = false;
      currentRecord_ = prior;
      --currentPosition_;
      LoadCurrent();
    }
  }
  CheckPosition(text);
  return CursorRecord();
}

// One Next or Prior at a time, as long as the flag in that direction stays clear.
void TSVSndvlDB::MoveByStepping(std::int64_t wanted, std::int64_t& moved) {
  if (wanted > 0) {
    while (moved < wanted && !eof_) {
      Next();
      if (!eof_) ++moved;
    }
  } else {
    while (moved > wanted && !bof_) {
      Prior();
      if (!bof_) --moved;
    }
  }
}

// What stepping would do, in one jump: the range is a run of consecutive entries of the
// current index, so the target is found by its ordinal and only it is read.
void TSVSndvlDB::MoveByOrdinal(std::int64_t wanted, std::int64_t& moved) {
  if (wanted == 0 || currentRecord_ == -1) return;
  std::int64_t steps = 0;
  if (wanted > 0) {
    if (eof_) return;
    const std::int64_t available = rangeStartPosition_ + rangeCount_ - 1 - currentPosition_;
    steps = std::min(wanted, std::max<std::int64_t>(available, 0));
    bof_ = false;
    eof_ = wanted > steps;
  } else {
    if (bof_) return;
    const std::int64_t available = currentPosition_ - rangeStartPosition_;
    steps = -std::min(-wanted, std::max<std::int64_t>(available, 0));
    eof_ = false;
    bof_ = wanted < steps;
  }
  if (steps == 0) return;
  const std::int32_t record = CurrentIndexFile().GoToOrdinal(currentPosition_ + steps);
  if (record == -1) RaiseError(EngineText::kMoveBy);
  currentRecord_ = record;
  currentPosition_ += steps;
  moved = steps;
  LoadCurrent();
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
  if (currentRecord_ == -1) RaiseError(EngineText::kSearchEmpty);
  std::uint8_t* key = Buffer(rbScratch);
  FillKeyImage(values, high, false, key);
  const char* const text = "Error in index position after Find Key";
  // A shorter array searches on the leading key fields it gives: the fields it leaves
  // out match any value. Its image holds them as nulls, so it sorts before every record
  // that shares the given fields; when the range begins inside that group, the search
  // starts at the range's first record instead.
  const int keyFields = Keys().KeyFieldCount(currentIndex_);
  const int given = std::clamp(high + 1, 0, keyFields);
  const auto compareGiven = [&](const std::uint8_t* x, const std::uint8_t* y) {
    return given == keyFields ? CompareOnCurrent(x, y, false)
                              : Keys().CompareLeadingKeyFields(x, y, currentIndex_, given);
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
        image = StoredImage(record);
        if (compareGiven(image.data(), key) != 0) break;
        found = VisibleForSearch(record, image.data());
        if (found || record == rangeLast_) break;
        record = index.Next();
      }
      if (found) {
        currentRecord_ = record;
        currentPosition_ = index.OrdinalPosition();
        bof_ = eof_ = false;
        LoadCurrent();
      } else {
        PositionOn(currentRecord_);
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
  if (currentRecord_ == -1) RaiseError(EngineText::kSearchEmpty);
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
    currentRecord_ = record;
    bof_ = eof_ = false;
    ReRead();
    currentPosition_ = index.OrdinalPosition();
    CheckPosition("Error in index position after find nearest");
  } catch (...) {
    RecoverPosition();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// Record changes: checks and the entry log

// The caller's record image, checked: every presence byte 0 or 1, no real that is not a
// number or infinite (such values have no place in an order); the zero that ends each
// text slot is forced in the current record buffer. Returns a copy of the buffer.
std::vector<std::uint8_t> TSVSndvlDB::CheckedCallerImage() {
  std::uint8_t* buffer = Buffer(rbCurrent);
  for (int f = 0; f < FieldCount(); ++f) {
    if (buffer[f] > 1) RaiseError(EngineText::kInvalidImage);
  }
  if (Keys().HasNonFiniteReal(buffer)) RaiseError(EngineText::kInvalidImage);
  for (int f = 0; f < FieldCount(); ++f) {
    const TSVFieldDef& field = FieldDef(f);
    if (field.FieldType == 'S' && field.Size > 0) buffer[field.Offset + field.Size - 1] = 0;
  }
  return std::vector<std::uint8_t>(buffer, buffer + RecordSize());
}

// True when index `index` holds an entry equal to `image` whose record is `record`; the
// index's cursor is then on it.
bool TSVSndvlDB::EntryOf(int index, const std::uint8_t* image, std::int32_t record) {
  std::int32_t found = -1;
  return IndexList().Get(index).Search(image, found) && found == record;
}

// The failure of a change after its undo: a plain refusal when the files are back as
// they were (the process's last error as before the change), else the rebuild text.
void TSVSndvlDB::FailAfterUndo(bool undone, const std::string& undoneText,
                               const std::string& rebuildText,
                               const ShortString255& processText) {
  RecoverPosition();
  if (undone) {
    SetProcessLastError(processText.View());
    RaiseError(undoneText);
  }
  RaiseError(rebuildText);
}

// ---------------------------------------------------------------------------------------
// Insert

// The table header as it stands in memory (free count, lowest free record, next AutoInc)
// written to index 0.
void TSVSndvlDB::WriteHeaderWords() {
  indexSet_->WriteTableHeader(
      {static_cast<std::int32_t>(FreeList().size()), LowestFree(), nextAutoInc_});
}

std::int32_t TSVSndvlDB::PostNewRecord() {
  RequireTable();
  RequireWritable();
  std::vector<std::uint8_t> image = CheckedCallerImage();
  if (autoIncField_ >= 0 && nextAutoInc_ == std::numeric_limits<std::int32_t>::max())
    RaiseError(EngineText::kAutoIncLimit);
  std::vector<std::uint8_t> emptyBefore;
  const std::int32_t record = Recovering([&] { return PrepareInsert(image, emptyBefore); });
  ApplyInsert(record, image, emptyBefore);
  Recovering([&] {
    SettleAfterInsert(image.data(), record);
    FilterAfterChange(record);
    ReRead();
    CheckPosition("Error in index position");
  });
  return 0;
}

// The steps of an insert that change no file but the data file's growth: the record to
// use (its bytes kept in `emptyBefore`), the AutoInc value, the key check on every index.
std::int32_t TSVSndvlDB::PrepareInsert(std::vector<std::uint8_t>& image,
                                       std::vector<std::uint8_t>& emptyBefore) {
  if (FreeList().empty()) ExtendFreeList();
  const std::int32_t record = FreeList().front();
  emptyBefore.assign(image.size(), 0);
  ReadDataRecordRaw(record, emptyBefore.data());
  if (autoIncField_ >= 0) {
    const TSVFieldDef& field = FieldDef(autoIncField_);
    image[static_cast<std::size_t>(autoIncField_)] = 1;
    Put32(image.data() + field.Offset, nextAutoInc_);
    std::memcpy(Buffer(rbCurrent), image.data(), image.size());
  }
  TSandrovelIndex& list = IndexList();
  for (int i = 0; i < list.Count(); ++i) {
    std::int32_t found = -1;
    if (list.Get(i).Search(image.data(), found)) RaiseError(EngineText::kKeyViolation);
  }
  return record;
}

// The changes of an insert: the record, its entries, the free list and the header; all
// undone when one fails.
void TSVSndvlDB::ApplyInsert(std::int32_t record, std::vector<std::uint8_t>& image,
                             const std::vector<std::uint8_t>& emptyBefore) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  TRecordChangeLog log(IndexList(), Keys(), *this);
  bool taken = false;
  const std::int32_t oldAutoInc = nextAutoInc_;
  try {
    // The record is written first: its entries are found again (to undo them) only
    // while the data file holds it.
    if (blobs_.StoreChanged(record, image.data()) > 0) {
      std::memcpy(Buffer(rbCurrent), image.data(), image.size());
    }
    log.WriteRecord(record, image, emptyBefore, true);
    for (int i = 0; i < list.Count(); ++i) log.AddEntry(i, record, image);
    RemoveFree(record);
    taken = true;
    if (autoIncField_ >= 0) {
      ++nextAutoInc_;
      WriteHeaderWords();
    }
  } catch (...) {
    bool undone = blobs_.TakeBack();
    undone = log.Undo() && undone;
    try {
      if (taken) AddFree(record, true);
      if (nextAutoInc_ != oldAutoInc) {
        nextAutoInc_ = oldAutoInc;
        WriteHeaderWords();
      }
    } catch (...) {
      undone = false;
    }
    FailAfterUndo(undone, EngineText::kInsertUndone, EngineText::kInsertNotUndone, processText);
  }
}

// The range bounds found again; the inserted (or edited) record becomes current when it
// lies in the range, else the range's first or last record, whichever it passed.
void TSVSndvlDB::SettleAfterInsert(const std::uint8_t* image, std::int32_t record) {
  RecomputeRange();
  if (RangeIsEmpty()) {
    SetNoCurrent();
    return;
  }
  bof_ = eof_ = false;
  if (CompareOnCurrent(image, Buffer(rbRangeFirst), true) < 0) {
    MakeCurrent(rangeFirst_);
  } else if (CompareOnCurrent(image, Buffer(rbRangeLast), true) > 0) {
    MakeCurrent(rangeLast_);
  } else {
    MakeCurrent(record);
  }
}

// ---------------------------------------------------------------------------------------
// Edit

void TSVSndvlDB::EditRecord() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  std::memcpy(Buffer(rbPreEdit), Buffer(rbCurrent), static_cast<std::size_t>(RecordSize()));
}

void TSVSndvlDB::PostEditedRecord() {
  RequireTable();
  RequireWritable();
  if (currentRecord_ == -1) RaiseError(EngineText::kEditEmpty);
  const std::vector<std::uint8_t> image = CheckedCallerImage();
  const std::int32_t c = currentRecord_;
  std::vector<std::uint8_t> stored;
  try {
    stored = StoredImage(c);
    std::memcpy(Buffer(rbPreEdit), stored.data(), stored.size());
  } catch (...) {
    RecoverPosition();
    throw;
  }
  if (TotalRecords() == 1) {
    EditSoleRecord(c, stored, image);
  } else {
    EditAnyRecord(c, stored, image);
  }
  try {
    FilterAfterChange(c);
    ReRead();
    CheckPosition("Error in index position after edit");
  } catch (...) {
    RecoverPosition();
    throw;
  }
}

// The only record of the table: every index is emptied and gets the new entry.
void TSVSndvlDB::EditSoleRecord(std::int32_t c, const std::vector<std::uint8_t>& stored,
                                const std::vector<std::uint8_t>& image) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  std::vector<std::uint8_t> written = image;
  TRecordChangeLog log(IndexList(), Keys(), *this);
  try {
    blobs_.StoreChanged(c, written.data());
    log.WriteRecord(c, written, stored, false);
    list.EmptyAll();
    for (int i = 0; i < list.Count(); ++i) log.AddEntry(i, c, written);
    blobs_.FreeEmptied();
  } catch (...) {
    bool undone = blobs_.TakeBack();
    try {
      list.EmptyAll();
      if (!log.Empty()) PutRecord(c, stored.data());
      TRecordChangeLog again(IndexList(), Keys(), *this);
      for (int i = 0; i < list.Count(); ++i) again.AddEntry(i, c, stored);
    } catch (...) {
      undone = false;
    }
    FailAfterUndo(undone, EngineText::kEditUndone, EngineText::kEditNotUndone, processText);
  }
  try {
    SettleAfterInsert(written.data(), c);
  } catch (...) {
    RecoverPosition();
    throw;
  }
}

void TSVSndvlDB::EditAnyRecord(std::int32_t c, const std::vector<std::uint8_t>& stored,
                               const std::vector<std::uint8_t>& image) {
  TSandrovelIndex& list = IndexList();
  const TTableKeys& keys = Keys();
  std::vector<int> changed;
  try {
    // Index 0's key must stay unique; every other index orders by it last, so an equal
    // entry anywhere else means the indexes are damaged.
    std::int32_t sameKey = -1;
    if (list.Get(0).Search(image.data(), sameKey) && sameKey != c) {
      RaiseError(EngineText::kEditKeyViolation);
    }
    for (int i = 0; i < list.Count(); ++i) {
      if (keys.CompareOnIndex(image.data(), stored.data(), true, i) == 0) continue;
      std::int32_t oldEntry = -1;
      if (!list.Get(i).Search(stored.data(), oldEntry) || oldEntry != c) {
        RaiseError(EngineText::kEditMissing);
      }
      std::int32_t newEntry = -1;
      if (list.Get(i).Search(image.data(), newEntry)) {
        RaiseError("Error on record edit(2). Sandrovel may be corrupted - suggest rebuild (" +
                   std::to_string(i) + "/" + std::to_string(sameKey) + "/" + std::to_string(c) +
                   "/" + std::to_string(currentRecord_) + "/e1 " + std::to_string(oldEntry) +
                   "/e2 " + std::to_string(newEntry) + ")");
      }
      changed.push_back(i);
    }
  } catch (...) {
    RecoverPosition();
    throw;
  }

  const ShortString255 processText = ProcessLastError();
  TRecordChangeLog log(IndexList(), Keys(), *this);
  std::vector<std::uint8_t> written = image;
  try {
    // Old entries go while the data file holds the old image, new ones come after the
    // new image is written.
    blobs_.StoreChanged(c, written.data());
    for (int i : changed) {
      if (!log.RemoveEntry(i, c, stored)) RaiseError(EngineText::kDeleteMissing);
    }
    log.WriteRecord(c, written, stored, false);
    for (int i : changed) log.AddEntry(i, c, written);
    blobs_.FreeEmptied();
  } catch (...) {
    const bool blobsBack = blobs_.TakeBack();
    FailAfterUndo(log.Undo() && blobsBack, EngineText::kEditUndone, EngineText::kEditNotUndone, processText);
  }

  try {
    if (std::find(changed.begin(), changed.end(), currentIndex_) != changed.end()) {
      SettleAfterInsert(written.data(), c);
    } else {
      // The record kept its place in the current index; the range images are refreshed.
      RecomputeRange();
      MakeCurrent(c);
    }
  } catch (...) {
    RecoverPosition();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// Delete

std::int32_t TSVSndvlDB::DeleteRecord() {
  RequireTable();
  RequireWritable();
  if (currentRecord_ == -1) RaiseError(EngineText::kDeleteEmpty);
  const std::int32_t c = currentRecord_;
  const bool wasFirst = c == rangeFirst_;
  const bool wasLast = c == rangeLast_;
  std::vector<std::uint8_t> stored;
  try {
    if (RangeIsEmpty()) {
      RaiseError(EngineText::kDeleteEmpty);
    }
    // The entries are found by the record as stored: the caller's buffer may have been
    // changed since it was read.
    stored = StoredImage(c);
    for (int i = 0; i < IndexList().Count(); ++i) {
      if (!EntryOf(i, stored.data(), c)) {
        RaiseError(EngineText::kDeleteMissing);
      }
    }
    if (IsFree(c)) {
      RaiseError(EngineText::kIndexListAppend);
    }
  } catch (...) {
    RecoverPosition();
    throw;
  }

  if (TotalRecords() == 1) {
    DeleteSoleRecord(c, stored);
  } else {
    DeleteAnyRecord(c, stored);
  }
  try {
    ForgetDeletedRecord(c);
    if (TotalRecords() == 0) {
      ResetPositionState();
      const auto size = static_cast<std::size_t>(RecordSize());
      std::memset(Buffer(rbRangeFirst), kAboveEveryValue, size);
      std::memset(Buffer(rbRangeLast), 0, size);
      CurrentIndexFile().First();
    } else {
      SettleAfterDelete(stored.data(), wasFirst, wasLast);
    }
    ReRead();
    CheckPosition("Error in index position after deletion");
  } catch (...) {
    RecoverPosition();
    throw;
  }
  return CursorRecord();
}

// The last record of the table: every index emptied, then the data file cut to nothing
// (the last step, so a failure leaves only the indexes to put back).
void TSVSndvlDB::DeleteSoleRecord(std::int32_t c, const std::vector<std::uint8_t>& stored) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  try {
    list.EmptyAll();
    TruncateRecords(-1);
  } catch (...) {
    bool undone = true;
    try {
      list.EmptyAll();
      TRecordChangeLog log(IndexList(), Keys(), *this);
      for (int i = 0; i < list.Count(); ++i) log.AddEntry(i, c, stored);
    } catch (...) {
      undone = false;
    }
    FailAfterUndo(undone, EngineText::kDeleteUndone, EngineText::kDeleteNotUndone, processText);
  }
  ClearFreeList();
  blobs_.EmptyFile();
}

void TSVSndvlDB::DeleteAnyRecord(std::int32_t c, const std::vector<std::uint8_t>& stored) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  TRecordChangeLog log(IndexList(), Keys(), *this);
  bool freed = false;
  try {
    blobs_.ListOwnBlobs(c, stored.data());
    for (int i = 0; i < list.Count(); ++i) {
      if (!log.RemoveEntry(i, c, stored)) RaiseError(EngineText::kDeleteMissing);
    }
    AddFree(c);
    freed = true;
    log.WriteRecord(c, {}, stored, false);
    blobs_.FreeEmptied();
  } catch (...) {
    bool undone = blobs_.TakeBack();
    undone = log.Undo() && undone;
    if (freed) RemoveFree(c);
    FailAfterUndo(undone, EngineText::kDeleteUndone, EngineText::kDeleteNotUndone, processText);
  }
}

// The range bounds found again; the record that followed the deleted one in the current
// index becomes current, or the range's new last record when the deleted one was last.
void TSVSndvlDB::SettleAfterDelete(const std::uint8_t* stored, bool wasFirst, bool wasLast) {
  RecomputeRange();
  if ((wasFirst && wasLast) || RangeIsEmpty()) {
    SetNoCurrent();
    return;
  }
  bof_ = eof_ = false;
  if (wasLast) {
    MakeCurrent(rangeLast_);
    return;
  }
  TIndex& index = CurrentIndexFile();
  std::int32_t follower = -1;
  index.Search(stored, follower);
  if (follower == -1) follower = index.Next();
  if (follower == -1) follower = rangeLast_;
  MakeCurrent(follower);
}

// ---------------------------------------------------------------------------------------
// Where the filter joins in

