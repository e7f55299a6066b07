// The table cursor's range, moves, key search and checks (see TableCursor.h).
//
// The checks of a step cost a few comparisons of bytes already in memory; the record
// before a step is read again only where the keys cannot tell the order (texts cut at
// the key's end) and for the keyless old format.
#include "engine/TableCursor.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineMessages.h"
#include "engine/Keys.h"

namespace {

// How many entries ahead of the cursor a walk asks for the record to be fetched, so
// that it is in the processor's cache by the time the walk reaches it.
constexpr int kFetchAhead = 8;

}  // namespace

// ---------------------------------------------------------------------------------------
// Helpers

void TTableCursor::Clear() {
  index_ = nullptr;
  keys_ = nullptr;
  fieldCount_ = -1;
  Index = 0;
  Reset();
  for (std::vector<std::uint8_t>& image : images_) image = {};
}

TSandrovelIndex& TTableCursor::IndexList() { return host_.Indexes(); }

TIndex& TTableCursor::LookUpIndexFile() { return IndexList().Get(Index); }

std::int32_t TTableCursor::CursorRecord() { return CurrentIndexFile().RecordAtCursor(); }

std::int32_t TTableCursor::CheckedCursorRecord(const char* text) {
  const std::int32_t atCursor = CursorRecord();
  if (Record != -1 && atCursor != Record) host_.RaiseTable(text);
  return atCursor;
}

int TTableCursor::CompareOnCurrent(const std::uint8_t* x, const std::uint8_t* y, bool tieBreak) {
  return Keys().CompareOnIndex(x, y, tieBreak, Index);
}

std::vector<std::uint8_t> TTableCursor::StoredImage(std::int32_t record) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(host_.RecordSize()));
  host_.ReadRecord(record, image.data());
  return image;
}

void TTableCursor::FillKeyImage(const ShortString255* values, int high, bool rangeEnd,
                                std::uint8_t* target) {
  Keys().FillSearchImage(values, high, Index, rangeEnd, target);
}

void TTableCursor::LoadCurrent() { host_.LoadCurrent(Record); }

void TTableCursor::PositionOn(std::int32_t record) {
  const std::vector<std::uint8_t> image = StoredImage(record);
  std::int32_t found = -1;
  CurrentIndexFile().Search(image.data(), found);
}

void TTableCursor::MakeCurrent(std::int32_t record) {
  CheckEntryRecord(record);
  PositionOn(record);
  TIndex& index = CurrentIndexFile();
  if (index.RecordAtCursor() != record) RaiseEntryDamage(record);
  Record = record;
  Position = index.OrdinalPosition();
  LoadCurrent();
  CheckEntryImage(index, record, host_.CurrentImage());
}

void TTableCursor::SetNoCurrent() {
  LeaveNoRecord();
  LoadCurrent();
}

// ---------------------------------------------------------------------------------------
// Checks and recovery

void TTableCursor::CheckPosition(const char* text) {
  if (Record != -1 && CursorRecord() != Record) host_.RaiseTable(text);
}

void TTableCursor::RaiseEntryDamage(std::int32_t record) {
  host_.RaiseTable(EngineText::IndexEntryMismatch(Index, host_.IndexName(Index), record));
}

void TTableCursor::CheckEntryRecord(std::int32_t record) {
  if (!host_.IsLiveRecord(record)) RaiseEntryDamage(record);
}

void TTableCursor::CheckEntryImage(TIndex& index, std::int32_t record, const std::uint8_t* image) {
  TKey key;
  CheckImageWithKey(record, image, index.KeyAtCursor(key) ? &key : nullptr);
}

void TTableCursor::CheckPresence(std::int32_t record, const std::uint8_t* image) {
  // Eight presence bytes at a time: any of them above 1 has a bit of 0xFE set.
  const auto fields = static_cast<std::size_t>(fieldCount_ >= 0 ? fieldCount_ : host_.FieldCount());
  std::size_t f = 0;
  for (; f + 8 <= fields; f += 8) {
    std::uint64_t word;
    std::memcpy(&word, image + f, sizeof word);
    if ((word & 0xFEFEFEFEFEFEFEFEull) != 0) RaiseEntryDamage(record);
  }
  for (; f < fields; ++f) {
    if (image[f] > 1) RaiseEntryDamage(record);
  }
}

void TTableCursor::CheckImageWithKey(std::int32_t record, const std::uint8_t* image,
                                     const TKey* key) {
  CheckPresence(record, image);
  if (key != nullptr && Keys().CompareImageWithKey(image, key->data(), Index) != 0) {
    RaiseEntryDamage(record);
  }
}

// The record reached must agree with its entry (CheckImageWithKey) and lie after the
// record left going forward, before it going backward: by the left entry's key, or where
// that cannot tell (or the format keeps no keys) by the stored record. Both keys are
// compared in one call.
void TTableCursor::CheckStep(const TIndex::TStep& step, std::int32_t record, std::int32_t left,
                             bool forward) {
  const std::uint8_t* image = host_.CurrentImage();
  CheckPresence(record, image);
  int order = 0;
  if (step.Keyed) {
    int own = 0;
    Keys().CompareImageWithKeys(image, step.ReachedKey.data(), step.LeftKey.data(), Index, own,
                                order);
    if (own != 0) RaiseEntryDamage(record);
  }
  if (order == 0) order = CompareWithNeighbour(image, left);
  if (forward ? order <= 0 : order >= 0) RaiseEntryDamage(record);
}

// The order of `image` against the stored record `neighbour`, read again.
int TTableCursor::CompareWithNeighbour(const std::uint8_t* image, std::int32_t neighbour) {
  neighbourImage_.resize(static_cast<std::size_t>(host_.RecordSize()));
  host_.ReadRecord(neighbour, neighbourImage_.data());
  return CompareOnCurrent(image, neighbourImage_.data(), true);
}

// The current record is the range's first or last record, reached at the current
// ordinal: it must stand at that end's ordinal. An index whose entries keep no keys can
// name the record at another entry as well (one changed byte), and a walk that ended
// there would silently leave out every record between.
void TTableCursor::CheckRangeEdgeOrdinal(std::int64_t ordinal) {
  if (Position != ordinal) RaiseEntryDamage(Record);
}

// Reads the record the entry under `index`'s cursor names into `target`, checked.
void TTableCursor::ReadCheckedEntry(TIndex& index, std::int32_t record, std::uint8_t* target) {
  CheckEntryRecord(record);
  host_.ReadRecord(record, target);
  CheckEntryImage(index, record, target);
}

void TTableCursor::RecoverPosition(std::int32_t cursorRecord) noexcept {
  const TTableCursorHost::TKeptTexts texts = host_.KeptTexts();
  try {
    if (Record == -1) {
      if (host_.IsLiveRecord(cursorRecord)) PositionOn(cursorRecord);
      LoadCurrent();
    } else if (!host_.IsLiveRecord(Record)) {
      SetNoCurrent();
    } else {
      MakeCurrent(Record);
    }
  } catch (...) {
    // The failure that brought us here is the one the caller sees, with its texts.
    host_.RestoreKeptTexts(texts);
  }
}

// ---------------------------------------------------------------------------------------
// Ranges

// The range of the whole current index, positioned on its first record (none when the
// index is empty) with the begin flag set.
void TTableCursor::ResetRange() {
  TIndex& index = CurrentIndexFile();
  const auto size = static_cast<std::size_t>(host_.RecordSize());
  for (std::vector<std::uint8_t>& image : images_) image.resize(size);
  // Each bound is read while the cursor is on its entry, so that its entry is checked.
  RangeLast = index.Last();
  if (RangeLast == -1) {
    std::memset(Image(riLast), 0, size);
  } else {
    ReadCheckedEntry(index, RangeLast, Image(riLast));
  }
  RangeFirst = index.First();
  if (RangeFirst == -1) {
    std::memset(Image(riFirst), kAboveEveryValue, size);
  } else {
    ReadCheckedEntry(index, RangeFirst, Image(riFirst));
  }
  // An index with entries is never an empty range: its first entry must exist and come
  // no later than its last.
  if (index.TotalEntries() > 0 &&
      (RangeFirst == -1 || RangeLast == -1 ||
       CompareOnCurrent(Image(riLast), Image(riFirst), true) < 0)) {
    RaiseEntryDamage(RangeFirst);
  }
  // A first record was checked live, so the data file holds records whenever there is one.
  Record = RangeFirst;
  Eof = RangeFirst == -1;
  Bof = true;
  std::memset(Image(riStart), 0, size);
  std::memset(Image(riEnd), kAboveEveryValue, size);
  LoadCurrent();
}

void TTableCursor::SelectIndex(int index) {
  index_ = nullptr;
  keys_ = nullptr;
  fieldCount_ = -1;
  TSandrovelIndex& list = IndexList();
  list.ChangeCurrent(index);
  Index = index;
  TIndex& file = list.Get(index);
  const TTableKeys& keys = host_.Keys();
  fieldCount_ = host_.FieldCount();
  index_ = &file;
  keys_ = &keys;
  WholeRange();
}

void TTableCursor::WholeRange() {
  ResetRange();
  WholeIndex(CurrentIndexFile().TotalEntries());
}

void TTableCursor::SetRangeKeys(const ShortString255* start, int startHigh,
                                const ShortString255* end, int endHigh) {
  const auto size = static_cast<std::size_t>(host_.RecordSize());
  std::vector<std::uint8_t> startKey(size), endKey(size);
  FillKeyImage(start, startHigh, false, startKey.data());
  FillKeyImage(end, endHigh, true, endKey.data());
  images_[riStart] = std::move(startKey);
  images_[riEnd] = std::move(endKey);
}

// The range's first record: the first entry at or after the range start key.
void TTableCursor::FindRangeStart() {
  TIndex& index = CurrentIndexFile();
  std::int32_t record = -1;
  index.Search(Image(riStart), record);
  if (record == -1) record = index.Next();  // past a page's end: the next page's first
  if (record == -1) {
    RangeFirst = -1;
    std::memset(Image(riFirst), kAboveEveryValue, images_[riFirst].size());
    return;
  }
  RangeFirst = record;
  ReadCheckedEntry(index, record, Image(riFirst));
  RangeStartPosition = index.OrdinalPosition();
}

// The range's last record: the last entry at or before the range end key.
void TTableCursor::FindRangeEnd() {
  TIndex& index = CurrentIndexFile();
  std::int32_t record = -1;
  if (!index.Search(Image(riEnd), record)) record = index.Prior();
  if (record == -1) {
    RangeLast = -1;
    std::memset(Image(riLast), 0, images_[riLast].size());
    RangeCount = 0;
    return;
  }
  RangeLast = record;
  ReadCheckedEntry(index, record, Image(riLast));
  RangeCount = static_cast<std::int32_t>(index.OrdinalPosition() - RangeStartPosition + 1);
}

bool TTableCursor::RangeIsEmpty() {
  if (RangeFirst == -1 || RangeLast == -1) return true;
  return CompareOnCurrent(Image(riLast), Image(riFirst), true) < 0;
}

void TTableCursor::RecomputeRange() {
  FindRangeStart();
  FindRangeEnd();
  if (RangeIsEmpty()) RangeCount = 0;
}

void TTableCursor::CheckRange() {
  const bool empty = RangeIsEmpty();
  Bof = Eof = empty;
  if (empty) {
    Record = -1;
    RangeCount = 0;
    LoadCurrent();
  }
}

bool TTableCursor::InRange(const std::uint8_t* image) {
  if (RangeFirst == -1 || RangeLast == -1) return false;
  return CompareOnCurrent(image, Image(riFirst), true) >= 0 &&
         CompareOnCurrent(image, Image(riLast), true) <= 0;
}

// ---------------------------------------------------------------------------------------
// After record changes

void TTableCursor::NoRecordsLeft() {
  Reset();
  std::memset(Image(riFirst), kAboveEveryValue, images_[riFirst].size());
  std::memset(Image(riLast), 0, images_[riLast].size());
  CurrentIndexFile().First();
}

void TTableCursor::FollowChangedRecord(const std::uint8_t* image, std::int32_t record) {
  RecomputeRange();
  if (RangeIsEmpty()) {
    SetNoCurrent();
    return;
  }
  ClearFlags();
  if (CompareOnCurrent(image, Image(riFirst), true) < 0) {
    MakeCurrent(RangeFirst);
  } else if (CompareOnCurrent(image, Image(riLast), true) > 0) {
    MakeCurrent(RangeLast);
  } else {
    MakeCurrent(record);
  }
}

bool TTableCursor::RangeKeysAreWholeIndex() {
  const std::vector<std::uint8_t>& start = images_[riStart];
  const std::vector<std::uint8_t>& end = images_[riEnd];
  if (start.empty() || end.size() != start.size()) return false;
  // Every byte equals the first when the image equals itself shifted by one byte.
  const std::size_t n = start.size();
  return start[0] == 0 && end[0] == kAboveEveryValue && std::memcmp(start.data(), start.data() + 1, n - 1) == 0 &&
         std::memcmp(end.data(), end.data() + 1, n - 1) == 0;
}

// The whole index as the range stays the whole index after an insert; its bounds move
// only to the new record, which every other record sorts before or after (index 0 is
// unique and the tie-break of every index). Anything short of that is found again.
void TTableCursor::FollowInsertedRecord(const std::uint8_t* image, std::int32_t record) {
  TIndex& index = CurrentIndexFile();
  if (RangeFirst == -1 || RangeLast == -1 || RangeStartPosition != 1 || !RangeKeysAreWholeIndex() ||
      index.TotalEntries() != std::int64_t{RangeCount} + 1 || index.RecordAtCursor() != record) {
    FollowChangedRecord(image, record);
    return;
  }
  if (CompareOnCurrent(image, Image(riFirst), true) < 0) {
    ReadCheckedEntry(index, record, Image(riFirst));
    RangeFirst = record;
  } else if (CompareOnCurrent(image, Image(riLast), true) > 0) {
    ReadCheckedEntry(index, record, Image(riLast));
    RangeLast = record;
  } else {
    CheckEntryRecord(record);
  }
  ++RangeCount;
  // MakeCurrent without its search: the index's cursor is on the record's entry.
  LandOn(record, index.OrdinalPosition());
  LoadCurrent();
  CheckEntryImage(index, record, host_.CurrentImage());
}

void TTableCursor::FollowDeletedRecord(const std::uint8_t* stored, bool wasFirst, bool wasLast) {
  RecomputeRange();
  if ((wasFirst && wasLast) || RangeIsEmpty()) {
    SetNoCurrent();
    return;
  }
  ClearFlags();
  if (wasLast) {
    MakeCurrent(RangeLast);
    return;
  }
  TIndex& index = CurrentIndexFile();
  std::int32_t follower = -1;
  index.Search(stored, follower);
  if (follower == -1) follower = index.Next();
  if (follower == -1) follower = RangeLast;
  MakeCurrent(follower);
}

// ---------------------------------------------------------------------------------------
// Moves

std::int32_t TTableCursor::First() {
  if (!Bof) {
    if (RangeFirst == -1) {
      SetNoCurrent();
    } else {
      MakeCurrent(RangeFirst);
      CheckRangeEdgeOrdinal(RangeStartPosition);
      AwayFromRangeEnd();
      AtRangeStart();
    }
  }
  return CheckedCursorRecord(EngineText::kPositionAfterFirst);
}

std::int32_t TTableCursor::Last() {
  if (!Eof) {
    if (RangeLast == -1) {
      SetNoCurrent();
    } else {
      MakeCurrent(RangeLast);
      CheckRangeEdgeOrdinal(RangeEndPosition());
      AtRangeEnd();
      AwayFromRangeStart();
    }
  }
  return CheckedCursorRecord(EngineText::kPositionAfterLast);
}

// The step of every walk in key order. The index's step reads the entry left (which
// must be the current record's) and the entry reached, with their keys, from the pages
// once; the checks take the keys from there. The step leaves the index's cursor on the
// record it reached, and nothing after it moves that cursor.
std::int32_t TTableCursor::Next() {
  const char* const text = EngineText::kPositionAfterNext;
  TIndex& index = CurrentIndexFile();
  if (!Eof) {
    Bof = false;
    if (Record == -1) {
      SetNoCurrent();
    } else if (Record == RangeLast) {
      CheckRangeEdgeOrdinal(RangeEndPosition());
      Eof = true;
    } else {
      TIndex::TStep step;
      if (!index.StepNext(Record, kFetchAhead, step)) host_.RaiseTable(text);
      const std::int32_t left = Record;
      const std::int32_t next = step.Reached;
      if (next == -1) host_.RaiseTable(text);
      CheckEntryRecord(next);
      Eof = false;
      Record = next;
      ++Position;
      LoadCurrent();
      CheckStep(step, next, left, true);
      if (step.Ahead >= 0) host_.PrefetchRecord(step.Ahead);
      return next;
    }
  }
  return CheckedCursorRecord(text);
}

std::int32_t TTableCursor::Prior() {
  const char* const text = EngineText::kPositionAfterPrior;
  if (!Bof) {
    Eof = false;
    if (Record == -1) {
      SetNoCurrent();
    } else if (Record == RangeFirst) {
      CheckRangeEdgeOrdinal(RangeStartPosition);
      Bof = true;
    } else {
      TIndex::TStep step;
      if (!CurrentIndexFile().StepPrior(Record, step)) host_.RaiseTable(text);
      const std::int32_t left = Record;
      const std::int32_t prior = step.Reached;
      if (prior == -1) host_.RaiseTable(text);
      CheckEntryRecord(prior);
      Bof = false;
      Record = prior;
      --Position;
      LoadCurrent();
      CheckStep(step, prior, left, false);
      return prior;
    }
  }
  return CheckedCursorRecord(text);
}

// What stepping would do, in one jump: the range is a run of consecutive entries of the
// current index, so the target is found by its ordinal and only it is read.
void TTableCursor::MoveByOrdinal(std::int64_t wanted, std::int64_t& moved) {
  if (wanted == 0 || Record == -1) return;
  std::int64_t steps = 0;
  if (wanted > 0) {
    if (Eof) return;
    const std::int64_t available = RangeStartPosition + RangeCount - 1 - Position;
    steps = std::min(wanted, std::max<std::int64_t>(available, 0));
    Bof = false;
    Eof = wanted > steps;
  } else {
    if (Bof) return;
    const std::int64_t available = Position - RangeStartPosition;
    steps = -std::min(-wanted, std::max<std::int64_t>(available, 0));
    Eof = false;
    Bof = wanted < steps;
  }
  if (steps == 0) return;
  TIndex& index = CurrentIndexFile();
  const std::int32_t record = index.GoToOrdinal(Position + steps);
  if (record == -1) host_.RaiseTable(EngineText::kMoveBy);
  CheckEntryRecord(record);
  Record = record;
  Position += steps;
  moved = steps;
  LoadCurrent();
  CheckEntryImage(index, record, host_.CurrentImage());
}

// ---------------------------------------------------------------------------------------
// Key search

bool TTableCursor::FindKey(const ShortString255* values, int high) {
  if (Record == -1) host_.RaiseTable(EngineText::kSearchEmpty);
  searchKey_.resize(static_cast<std::size_t>(host_.RecordSize()));
  std::uint8_t* key = searchKey_.data();
  FillKeyImage(values, high, false, key);
  // A shorter array searches on the leading key fields it gives: the fields it leaves
  // out match any value. Its image holds them as nulls, so it sorts before every record
  // that shares the given fields; when the range begins inside that group, the search
  // starts at the range's first record instead.
  const int keyFields = Keys().KeyFieldCount(Index);
  const int given = std::clamp(high + 1, 0, keyFields);
  const auto compareGiven = [&](const std::uint8_t* x, const std::uint8_t* y) {
    return given == keyFields ? CompareOnCurrent(x, y, false)
                              : Keys().CompareLeadingKeyFields(x, y, Index, given);
  };
  return Recovering([&] {
    bool found = false;
    if (compareGiven(key, Image(riFirst)) >= 0 && compareGiven(key, Image(riLast)) <= 0) {
      const std::uint8_t* target = key;
      if (given < keyFields && CompareOnCurrent(key, Image(riFirst), true) < 0) {
        target = Image(riFirst);
      }
      TIndex& index = CurrentIndexFile();
      std::int32_t record = -1;
      if (!index.Search(target, record) && record == -1) record = index.Next();
      // While filtering, a hidden record does not end the search: the next record of the
      // range with the same key values may be shown.
      std::vector<std::uint8_t> image;
      while (record != -1) {
        CheckEntryRecord(record);
        image = StoredImage(record);
        CheckEntryImage(index, record, image.data());
        if (compareGiven(image.data(), key) != 0) break;
        found = host_.Shows(record, image.data());
        if (found || record == RangeLast) break;
        record = index.Next();
      }
      if (found) {
        LandOn(record, index.OrdinalPosition());
        LoadCurrent();
      } else {
        PositionOn(Record);
      }
    }
    CheckPosition(EngineText::kPositionAfterFindKey);
    return found;
  });
}

void TTableCursor::FindNearest(const ShortString255* values, int high) {
  if (Record == -1) host_.RaiseTable(EngineText::kSearchEmpty);
  searchKey_.resize(static_cast<std::size_t>(host_.RecordSize()));
  std::uint8_t* key = searchKey_.data();
  FillKeyImage(values, high, false, key);
  Recovering([&] {
    const std::uint8_t* target = key;
    if (CompareOnCurrent(key, Image(riFirst), true) <= 0) {
      target = Image(riFirst);
    } else if (CompareOnCurrent(key, Image(riLast), true) >= 0) {
      target = Image(riLast);
    }
    TIndex& index = CurrentIndexFile();
    std::int32_t record = -1;
    if (!index.Search(target, record)) index.Nearest(record);
    CheckEntryRecord(record);
    Record = record;
    ClearFlags();
    host_.ReRead();
    if (Record == record) CheckEntryImage(index, record, host_.CurrentImage());
    Position = index.OrdinalPosition();
    CheckPosition(EngineText::kPositionAfterFindNearest);
  });
}
