// The filtered view's switch, verdicts, scans, moves, re-read, locate and bookmarks (see
// FilteredView.h).
//
// The callbacks receive a copy of the stored record, never a record of the cache, so a
// callback that fails or misbehaves leaves no cache slot locked and cannot change a
// stored image.
#include "engine/FilteredView.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/Ind1.h"
#include "engine/Keys.h"
#include "engine/common/SVcomm.h"

namespace {

// How many entries ahead of the cursor a walk that reads every record asks for the
// record to be fetched into the processor's cache.
constexpr int kFetchAhead = 8;

}  // namespace

// ---------------------------------------------------------------------------------------
// Callbacks and switching

void TFilteredView::SetFilterProcs(TRecordFilterProc record, TRecordFilterProc expression) {
  host_.RequireOpen();
  filter_.SetCallbacks(record, expression);
}

void TFilteredView::SetFilterStatus(bool record, bool expression) {
  host_.RequireOpen();
  filter_.SetEnabled(record, expression);
}

void TFilteredView::RaiseFilterOutcome(TFilterList::TOutcome outcome) {
  host_.RaiseTable(outcome == TFilterList::coReentered ? EngineText::kFilterReentry
                                                       : EngineText::kFilterFailed);
}

void TFilteredView::SetFiltered(bool on) {
  host_.RequireTable();
  if (on == filtered_) return;
  if (!on) {
    filter_.Free();
    filtered_ = false;
    cursor_.Recovering([&] { SettleAfterFilterOff(); });
    return;
  }
  if (!filter_.HasCallback()) host_.RaiseTable(EngineText::kFilterInit);
  filter_.Reset(std::int64_t{host_.RecordCount()} + 1);
  filtered_ = true;
  try {
    Scan(true);
  } catch (...) {
    // A filter that cannot be evaluated is not switched on.
    filter_.Free();
    filtered_ = false;
    cursor_.RecoverPosition();
    throw;
  }
}

// Without the filter, a position without a current record gets one again: the record
// under the cursor when it lies in the range, else the range's first record.
void TFilteredView::SettleAfterFilterOff() {
  if (cursor_.Record == -1) {
    const std::int32_t under = cursor_.CursorRecord();
    if (under != -1 && cursor_.InRange(cursor_.StoredImage(under).data())) {
      cursor_.MakeCurrent(under);
      cursor_.ClearFlags();
    }
  }
  cursor_.CheckRange();
  if (cursor_.Record == -1 && !cursor_.Bof) UnfilteredFirst();
}

void TFilteredView::Reset() {
  filter_.Free();
  filtered_ = false;
  findResult_ = false;
  bookmarks_.Clear();
}

void TFilteredView::TableEmptied() {
  if (filtered_) filter_.Reset(1);
  bookmarks_.AllDeleted();
}

// ---------------------------------------------------------------------------------------
// Verdicts

bool TFilteredView::Evaluate(std::int32_t record, const std::uint8_t* image, bool counting) {
  const bool passed = AskFilter(TFilterList::fcExpression, image);
  const bool accepted = counting && passed && AskFilter(TFilterList::fcRecord, image);
  filter_.Set(record, passed ? TFilterList::fvPassed : TFilterList::fvFailed);
  if (passed && accepted) filter_.CountVisible();
  return passed && accepted && counting;
}

void TFilteredView::Forget(std::int32_t record) {
  filter_.Set(record, TFilterList::fvUnknown);
  filter_.UncountVisible();
}

bool TFilteredView::AskVisible(std::int32_t record, std::uint8_t verdict) {
  switch (verdict) {
    case TFilterList::fvPassed: {
      if (!filter_.Enabled(TFilterList::fcRecord)) return true;
      host_.ReadRecord(record, FilterImage());
      return AskFilter(TFilterList::fcRecord, FilterImage());
    }
    case TFilterList::fvFailed:
      return false;
    default:
      host_.RaiseTable(EngineText::kFilterCorrupt);
  }
}

bool TFilteredView::VisibleForSearch(std::int32_t record, const std::uint8_t* image) {
  if (cursor_.Record == -1 || !filtered_) return cursor_.Record != -1;
  if (filter_.Get(record) != TFilterList::fvPassed) return false;
  // The callback gets its own copy: `image` may be a buffer the caller still needs.
  std::memcpy(FilterImage(), image, static_cast<std::size_t>(host_.RecordSize()));
  return AskFilter(TFilterList::fcRecord, FilterImage());
}

std::uint8_t* TFilteredView::FilterImage() {
  filterImage_.resize(static_cast<std::size_t>(host_.RecordSize()));
  return filterImage_.data();
}

void TFilteredView::RaiseRangeWalk() {
  host_.RaiseTable(EngineText::RangeWalk(cursor_.RangeFirst, cursor_.RangeLast));
}

// ---------------------------------------------------------------------------------------
// Scans

void TFilteredView::RangeChanged() {
  if (filtered_) Scan(false);
}

// Walks the range in index order and gives every record its verdict: those without one
// (or all, when re-evaluating) through the expression callback, and counts the visible
// ones. The position and the flags are those from before; without a visible record
// there is no current record.
void TFilteredView::Scan(bool reevaluate) {
  const TTableCursorState::TSnapshot before = cursor_.Snapshot();
  const std::int32_t saved = before.Record;
  filter_.SetVisibleCount(0);
  cursor_.Recovering([&] {
    cursor_.AwayFromRangeStart();
    UnfilteredFirst();
    cursor_.CheckRange();
    if (cursor_.Record != -1) ScanRange(reevaluate);
    if (!host_.IsLiveRecord(saved)) {
      cursor_.SetNoCurrent();
    } else {
      cursor_.MakeCurrent(saved);
    }
    cursor_.RestoreFlags(before);
    if (filter_.VisibleCount() == 0) cursor_.SetNoCurrent();
  });
}

// The walk of a scan: only the current index's cursor moves, from the range's first
// record to its last. REQUIRES: the range is not empty.
void TFilteredView::ScanRange(bool reevaluate) {
  if (!filter_.Calls(TFilterList::fcRecord) && ScanRangeInFileOrder(reevaluate)) return;
  TIndex& index = cursor_.CurrentIndexFile();
  std::uint8_t* image = FilterImage();
  const std::int64_t records = host_.RecordCount();
  std::int32_t r = cursor_.RangeFirst;
  cursor_.PositionOn(r);
  for (std::int64_t steps = 0; steps <= records; ++steps) {
    ScanVisit(r, reevaluate, image);
    if (r == cursor_.RangeLast) {
      if (!cursor_.WalkEndsAtRangeEnd(steps)) cursor_.RaiseEntryDamage(r);
      return;
    }
    r = index.Next();
    if (r == -1) break;
    cursor_.CheckEntryRecord(r);
    // The walk reads every record: the ones a few entries ahead are fetched meanwhile.
    const std::int32_t ahead = index.RecordAhead(kFetchAhead);
    if (ahead >= 0) host_.PrefetchRecord(ahead);
  }
  RaiseRangeWalk();
}

// A scan that asks no record callback, whose only caller code is the expression
// callback, visits the range's records in file order: the index walk first gathers them,
// then the data file is read front to back instead of jumping through it in index order.
// Every record gets the verdict and the count it gets in index order. Returns false,
// having evaluated nothing, when the walk meets anything the walk in index order reports
// or must count twice (an entry outside the data file, on a free record or on a record an
// earlier entry named, a walk that fails or does not end): that walk then does the scan,
// with its failure after the records before it.
bool TFilteredView::ScanRangeInFileOrder(bool reevaluate) {
  const std::int32_t records = host_.RecordCount();
  scanMarks_.assign((static_cast<std::size_t>(records) + 63) / 64, 0);
  try {
    TIndex& index = cursor_.CurrentIndexFile();
    const std::int32_t last = cursor_.RangeLast;  // only the index file moves below
    std::int32_t r = cursor_.RangeFirst;
    cursor_.PositionOn(r);
    for (std::int64_t steps = 0;; ++steps) {
      // (One unsigned comparison stands for 0 <= r < records.)
      if (static_cast<std::uint32_t>(r) >= static_cast<std::uint32_t>(records) ||
          steps > std::int64_t{records}) {
        return false;
      }
      std::uint64_t& word = scanMarks_[static_cast<std::size_t>(r) / 64];
      const std::uint64_t bit = std::uint64_t{1} << (r % 64);
      if ((word & bit) != 0) return false;
      word |= bit;
      if (r == last) {
        if (!cursor_.WalkEndsAtRangeEnd(steps)) return false;
        break;
      }
      r = index.Next();
    }
  } catch (...) {
    return false;
  }
  // The entries' check that the walk above left out: no entry on a free record (none
  // can be when no record is free).
  if (host_.HasFreeRecords()) {
    for (std::size_t w = 0; w < scanMarks_.size(); ++w) {
      for (std::uint64_t bits = scanMarks_[w]; bits != 0; bits &= bits - 1) {
        const auto r = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        if (!host_.IsLiveRecord(r)) return false;
      }
    }
  }
  ScanMarkedRecords(reevaluate);
  return true;
}

void TFilteredView::ScanMarkedRecords(bool reevaluate) {
  std::uint8_t* image = FilterImage();
  for (std::size_t w = 0; w < scanMarks_.size(); ++w) {
    for (std::uint64_t bits = scanMarks_[w]; bits != 0; bits &= bits - 1) {
      const auto r = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      ScanVisit(r, reevaluate, image);
    }
  }
}

// One record of a scan: those without a verdict (or all, when re-evaluating) are
// evaluated; those that passed are counted when the record callback accepts them.
void TFilteredView::ScanVisit(std::int32_t record, bool reevaluate, std::uint8_t* image) {
  const std::uint8_t verdict = filter_.Get(record);
  if (verdict == TFilterList::fvUnknown || reevaluate) {
    host_.ReadRecord(record, image);
    Evaluate(record, image, true);
  } else if (verdict == TFilterList::fvPassed) {
    host_.ReadRecord(record, image);
    if (AskFilter(TFilterList::fcRecord, image)) filter_.CountVisible();
  }
}

// ---------------------------------------------------------------------------------------
// Changes of records

void TFilteredView::RecordChanged(std::int32_t record) {
  if (!filtered_) return;
  if (filter_.Get(record) != TFilterList::fvUnknown) Forget(record);
  host_.ReadRecord(record, FilterImage());
  Evaluate(record, FilterImage(), record == cursor_.Record);
}

void TFilteredView::RecordDeleted(std::int32_t record) {
  bookmarks_.RecordDeleted(record);
  if (filtered_) Forget(record);
}

// ---------------------------------------------------------------------------------------
// The moves

std::int32_t TFilteredView::First() {
  findResult_ = FilteredFirst();
  return cursor_.CursorRecord();
}

std::int32_t TFilteredView::Last() {
  findResult_ = FilteredLast();
  return cursor_.CursorRecord();
}

std::int32_t TFilteredView::Next() {
  findResult_ = FilteredNext();
  return cursor_.CursorRecord();
}

std::int32_t TFilteredView::Prior() {
  findResult_ = FilteredPrior();
  return cursor_.CursorRecord();
}

std::int32_t TFilteredView::UnfilteredFirst() {
  host_.RequireTable();
  return cursor_.First();
}

std::int32_t TFilteredView::UnfilteredLast() {
  host_.RequireTable();
  return cursor_.Last();
}

bool TFilteredView::FilteredFirst() {
  cursor_.AwayFromRangeStart();
  cursor_.CheckRange();
  UnfilteredFirst();
  const bool found = FilteredSeek<true>(true) != -1;
  if (!found) cursor_.SetNoCurrent();
  cursor_.AtRangeStart();
  return found;
}

bool TFilteredView::FilteredLast() {
  cursor_.AwayFromRangeEnd();
  cursor_.CheckRange();
  UnfilteredLast();
  const bool found = FilteredSeek<false>(true) != -1;
  if (!found) cursor_.SetNoCurrent();
  cursor_.AtRangeEnd();
  return found;
}

bool TFilteredView::FilteredNext() {
  if (cursor_.Eof) return false;
  const bool found = FilteredSeek<true>(false) != -1;
  cursor_.SteppedForward(found);
  return found;
}

bool TFilteredView::FilteredPrior() {
  if (cursor_.Bof) return false;
  const bool found = FilteredSeek<false>(false) != -1;
  cursor_.SteppedBackward(found);
  return found;
}

// From the current record towards the range's last (kForward) or first record: the
// first visible record, the current one included when `checkCurrent`. A record found
// becomes current; when none is found the cursor goes back to the current record.
// Returns the record or -1.
template <bool kForward>
std::int32_t TFilteredView::FilteredSeek(bool checkCurrent) {
  return cursor_.Recovering([&] { return Seek<kForward>(checkCurrent); });
}

// FilteredSeek's walk. (A function of its own, so that the walk keeps its arguments and
// the cursor in registers however the recovery around it is compiled; one for each
// direction, so that a step tests nothing but the record it reached.)
template <bool kForward>
std::int32_t TFilteredView::Seek(bool checkCurrent) {
  TTableCursor& cursor = cursor_;
  const std::int32_t bound = kForward ? cursor.RangeLast : cursor.RangeFirst;
  TIndex& index = cursor.CurrentIndexFile();
  const std::int64_t records = host_.RecordCount();
  std::int32_t r = cursor.Record;
  if (r != -1 && cursor.CursorRecord() != r) cursor.PositionOn(r);
  bool hit = checkCurrent && r != -1 && Visible(r);
  bool end = r == -1 || r == bound;
  for (std::int64_t steps = 0; steps <= records; ++steps) {
    if (hit) {
      cursor.LandOn(r, index.OrdinalPosition());
      cursor.LoadCurrent();
      cursor.CheckEntryImage(index, r, host_.CurrentImage());
      return r;
    }
    if (end) {
      if (cursor.Record != -1) cursor.PositionOn(cursor.Record);
      return -1;
    }
    r = kForward ? index.Next() : index.Prior();
    if (r == -1) break;
    cursor.CheckEntryRecord(r);
    end = r == bound;
    hit = Visible(r);
    // A walk forward reads the records it lands on: a visible one a few entries ahead
    // is fetched meanwhile.
    if constexpr (kForward) {
      const std::int32_t ahead = index.RecordAhead(kFetchAhead);
      if (ahead >= 0 && filter_.Get(ahead) == TFilterList::fvPassed) host_.PrefetchRecord(ahead);
    }
  }
  RaiseRangeWalk();
}

// Positions under a filter are those of the whole range, so they are not consecutive:
// the move steps until it reaches the position rather than counting steps.
std::int32_t TFilteredView::MoveTo(std::int32_t position) {
  const std::int32_t before = cursor_.PositionInRange();
  if (position > before) {
    while (!cursor_.Eof && cursor_.PositionInRange() < position) FilteredNext();
  } else if (position < before) {
    while (!cursor_.Bof && cursor_.Record != -1 && cursor_.PositionInRange() > position) {
      FilteredPrior();
    }
  }
  ReRead();
  cursor_.CheckPosition(EngineText::kMoveBy);
  return cursor_.PositionInRange() - before;
}

std::int32_t TFilteredView::VisibleRangeCount() {
  host_.RequireTable();
  if (!filtered_) return cursor_.RangeCount;
  // Counting moves nothing: only the cursor walks, and it goes back to the record it
  // rested on (the current record, or where a filtered move left it without one), so a
  // record being inserted or edited keeps its buffer and its blobs, and switching the
  // filter off finds the same record under the cursor as before the count.
  return cursor_.Recovering([&] {
    const std::int32_t under = cursor_.CursorRecord();
    filter_.SetVisibleCount(0);
    if (!cursor_.RangeIsEmpty()) ScanRange(false);
    if (under != -1) cursor_.PositionOn(under);
    if (filter_.VisibleCount() == 0 && cursor_.Record != -1) cursor_.SetNoCurrent();
    return filter_.VisibleCount();
  });
}

// ---------------------------------------------------------------------------------------
// Re-read

bool TFilteredView::ReRead() {
  host_.RequireTable();
  if (cursor_.Record == -1) {
    cursor_.SetNoCurrent();
    return false;
  }
  cursor_.LoadCurrent();
  if (!filtered_ || VisibleForSearch(cursor_.Record, host_.CurrentImage())) return true;
  // The current record is hidden now: the next visible one, else the one before.
  if (FilteredSeek<true>(false) == -1 && FilteredSeek<false>(false) == -1) {
    cursor_.SetNoCurrent();
    return false;
  }
  cursor_.ClearFlags();
  cursor_.LoadCurrent();
  return true;
}

// ---------------------------------------------------------------------------------------
// Map fields to index and locate

int TFilteredView::MapFieldsToIndex(std::vector<std::int32_t>& fields, bool allow) {
  if (!allow || fields.empty()) return -1;
  const std::size_t size = fields.size();
  for (int i = host_.IndexCount() - 1; i >= 0; --i) {
    if (static_cast<std::size_t>(host_.IndexKeyFieldCount(i)) < size) continue;
    bool all = true;
    for (std::size_t k = 0; k < size && all; ++k) {
      const auto at =
          std::find(fields.begin(), fields.end(), host_.IndexKeyField(i, static_cast<int>(k)));
      if (at == fields.end()) {
        all = false;
      } else {
        std::iter_swap(at, fields.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    if (all) return i;
  }
  return -1;
}

bool TFilteredView::LocateRecord(const std::vector<std::int32_t>& fields, std::uint8_t* key,
                                 int index, int partialLength, bool caseInsensitive,
                                 bool move) noexcept {
  try {
    host_.RequireTable();
    if (key == nullptr || fields.empty() || index < -1 || index >= host_.IndexCount()) return false;
    for (std::int32_t f : fields) {
      if (f < 0 || f >= host_.FieldCount()) return false;
    }
    if (index == -1 || !IndexServesLocate(fields, index, partialLength, caseInsensitive)) {
      return LocateByScan(fields, key, partialLength, caseInsensitive, move);
    }
    return LocateByIndex(fields, key, index, partialLength, caseInsensitive, move);
  } catch (...) {
    // The failure's text, if any, stays as the handle's or the process's last error.
    return false;
  }
}

// An index finds the records a locate asks for only when its leading key fields are the
// listed fields (the records that match then follow each other in the index), with a
// partial length only on the last of them, and, for a case-insensitive locate on texts,
// not at all (its order is case-sensitive). Otherwise the range is scanned.
bool TFilteredView::IndexServesLocate(const std::vector<std::int32_t>& fields, int index,
                                      int partialLength, bool caseInsensitive) {
  if (static_cast<std::size_t>(host_.IndexKeyFieldCount(index)) < fields.size()) return false;
  const int lastKey = host_.IndexKeyField(index, static_cast<int>(fields.size()) - 1);
  if (partialLength > 0 && lastKey != fields.back()) return false;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const int keyField = host_.IndexKeyField(index, static_cast<int>(k));
    if (std::find(fields.begin(), fields.end(), keyField) == fields.end()) return false;
    if (caseInsensitive && host_.FieldDef(keyField).FieldType == 'S') return false;
  }
  return true;
}

bool TFilteredView::LocateByScan(const std::vector<std::int32_t>& fields, std::uint8_t* key,
                                 int partialLength, bool caseInsensitive, bool move) {
  if (!move) return LookUpByScan(fields, key, partialLength, caseInsensitive);
  const TTableCursorState::TSnapshot before = cursor_.Snapshot();
  const std::int32_t saved = before.Record;
  const std::span<const int> list(fields.data(), fields.size());
  const std::int64_t records = host_.RecordCount();
  bool found = false;
  cursor_.Recovering([&] {
    if (filtered_) {
      FilteredFirst();
    } else {
      UnfilteredFirst();
    }
    // The table was checked before the walk, and its key code and current record buffer
    // stay while the cursor moves: a step moves and compares.
    const TTableKeys& keys = host_.Keys();
    const std::uint8_t* current = host_.CurrentImage();
    for (std::int64_t steps = 0; !found && !cursor_.Eof && cursor_.Record != -1; ++steps) {
      if (steps > records) host_.RaiseTable(EngineText::kLocateScan);
      if (keys.CompareFieldList(list, current, key, caseInsensitive, partialLength) == 0) {
        found = true;
      } else if (filtered_) {
        FilteredNext();
      } else {
        cursor_.Next();
      }
    }
    if (found) std::memcpy(key, current, static_cast<std::size_t>(host_.RecordSize()));
    if (!found || !move) {
      if (saved == -1) {
        cursor_.SetNoCurrent();
      } else {
        cursor_.MakeCurrent(saved);
      }
      cursor_.RestoreFlagsAndPosition(before);
    }
    cursor_.CheckPosition(EngineText::kLocateScan);
  });
  return found;
}

// A scan that does not move: only the cursor walks the range (visible records only,
// while filtering) and goes back to the current record, whose buffer and blobs stay as
// the caller left them.
bool TFilteredView::LookUpByScan(const std::vector<std::int32_t>& fields, std::uint8_t* key,
                                 int partialLength, bool caseInsensitive) {
  const std::span<const int> list(fields.data(), fields.size());
  return cursor_.Recovering([&] {
    bool found = false;
    if (cursor_.Record != -1 && !cursor_.RangeIsEmpty()) {
      TIndex& index = cursor_.CurrentIndexFile();
      const TTableKeys& keys = host_.Keys();
      const std::int64_t records = host_.RecordCount();
      std::vector<std::uint8_t> image(static_cast<std::size_t>(host_.RecordSize()));
      std::int32_t r = cursor_.RangeFirst;
      cursor_.PositionOn(r);
      for (std::int64_t steps = 0;; ++steps) {
        if (steps > records) host_.RaiseTable(EngineText::kLocateScan);
        if (!filtered_ || Visible(r)) {
          host_.ReadRecord(r, image.data());
          if (keys.CompareFieldList(list, image.data(), key, caseInsensitive, partialLength) == 0) {
            std::memcpy(key, image.data(), image.size());
            found = true;
            break;
          }
        }
        if (r == cursor_.RangeLast) {
          if (!cursor_.WalkEndsAtRangeEnd(steps)) cursor_.RaiseEntryDamage(r);
          break;
        }
        r = index.Next();
        if (r == -1) host_.RaiseTable(EngineText::kLocateScan);
      }
      cursor_.PositionOn(cursor_.Record);
    }
    cursor_.CheckPosition(EngineText::kLocateScan);
    return found;
  });
}

bool TFilteredView::LocateByIndex(const std::vector<std::int32_t>& fields, std::uint8_t* key,
                                  int index, int partialLength, bool caseInsensitive, bool move) {
  if (cursor_.Record == -1) host_.RaiseTable(EngineText::kSearchEmpty);
  const std::span<const int> list(fields.data(), fields.size());
  const std::int32_t saved = cursor_.Record;
  std::int32_t found = -1;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(host_.RecordSize()));
  cursor_.Recovering([&] {
    // The search image holds the listed fields only: the others stay null, so the search
    // lands before every record with these values, whatever else the key holds.
    std::vector<std::uint8_t> probe(image.size(), 0);
    for (std::int32_t f : fields) {
      const TSVFieldDef& def = host_.FieldDef(f);
      probe[static_cast<std::size_t>(f)] = key[f] == 1 ? 1 : 0;
      std::memcpy(probe.data() + def.Offset, key + def.Offset, static_cast<std::size_t>(def.Size));
    }
    TIndex& file = host_.Indexes().Get(index);
    const TTableKeys& keys = host_.Keys();
    const std::int64_t records = host_.RecordCount();
    std::int32_t r = -1;
    if (!file.Search(probe.data(), r) && r == -1) file.Nearest(r);
    // The first record from there on that matches, lies in the range and, while
    // filtering, is visible.
    for (std::int64_t steps = 0; r != -1 && steps <= records; ++steps) {
      host_.ReadRecord(r, image.data());
      if (keys.CompareFieldList(list, image.data(), key, caseInsensitive, partialLength) != 0) {
        break;
      }
      if (cursor_.InRange(image.data()) && VisibleForSearch(r, image.data())) {
        found = r;
        break;
      }
      r = file.Next();
    }
    if (found != -1) {
      std::memcpy(key, image.data(), image.size());
      if (move) {
        cursor_.MakeCurrent(found);
        cursor_.ClearFlags();
      }
    }
    // Without a move only the cursor goes back: the current record keeps its buffer.
    if (found == -1 || !move) cursor_.PositionOn(saved);
    cursor_.CheckPosition(EngineText::kLocateIndex);
  });
  return found != -1;
}

// ---------------------------------------------------------------------------------------
// Bookmarks

std::int32_t TFilteredView::AddBookmark(std::int32_t record) {
  host_.RequireOpen();
  return bookmarks_.Add(record);
}

bool TFilteredView::DeleteBookmark(std::int32_t slot) {
  host_.RequireOpen();
  return bookmarks_.Delete(slot);
}

std::int32_t TFilteredView::CheckBookmark(std::int32_t slot) {
  host_.RequireOpen();
  const std::int32_t record = bookmarks_.At(slot);
  return record >= 0 && record < host_.RecordCount() ? record : -1;
}

bool TFilteredView::GoToBookmark(std::int32_t slot) {
  host_.RequireTable();
  const std::int32_t record = CheckBookmark(slot);
  if (record == -1) return false;
  bookmarkImage_.resize(static_cast<std::size_t>(host_.RecordSize()));
  std::uint8_t* key = bookmarkImage_.data();
  host_.ReadRecord(record, key);
  return cursor_.Recovering([&] {
    if (!cursor_.InRange(key) || !VisibleForSearch(record, key)) return false;
    cursor_.MakeCurrent(record);
    cursor_.ClearFlags();
    cursor_.CheckPosition(EngineText::kPositionAfterFindKey);
    return true;
  });
}
