// The cursor of an open table: its position state (TableCursorState.h) together with the
// work that changes it over the table's indexes: the range on the current index, the
// moves, key search, and the recovery of the position after a failure.
//
// Between operations the cursor of the current index rests on the current record; the
// consistency check (CheckPosition) holds every operation to that, and its text names the
// operation that left them apart.
//
// Every record the cursor reaches through the index is checked before it is trusted: the
// entry must name a live record whose image reads as a record (presence bytes 0 or 1) and
// agrees with the entry's key, and a step must land after (backwards, before) the record
// it left. A damaged index or data file therefore fails with a text naming the index and
// suggesting a rebuild (RaiseEntryDamage); it is never walked as if it were whole.
//
// The range is two search images on the current index (the start and end keys) and the
// images of the first and last record inside them; the cursor keeps all four. Moves
// here ignore the table's filter: the filtered moves are the table object's, built on
// these (SndvldbFilter.cpp). The table the cursor works over is a TTableCursorHost.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Ind1.h"
#include "engine/TableCursorHost.h"
#include "engine/TableCursorState.h"
#include "platform/core/ShortString.h"

class TTableCursor : public TTableCursorState {
 public:
  // REQUIRES: `host` outlives the cursor.
  explicit TTableCursor(TTableCursorHost& host) : host_(host) {}
  TTableCursor(const TTableCursor&) = delete;
  TTableCursor& operator=(const TTableCursor&) = delete;

  // No table: no position (Reset), index 0 current, the range images freed, what was
  // looked up for the index forgotten.
  void Clear();
  // True while the index selected last is held (from SelectIndex to Clear).
  bool IndexBound() const { return index_ != nullptr; }

  // ===== The range. Each REQUIRES: the host's table is open. =====

  // Makes index `index` current (in the host's index list too) and the whole index the
  // range, positioned on its first record with the begin flag set (no current record and
  // both flags set when the index is empty). Reads and checks the index's first and last
  // entries. REQUIRES: 0 <= index < the host's index count.
  void SelectIndex(int index);
  // The whole current index becomes the range again, as SelectIndex does.
  void WholeRange();
  // The range keys := the search images of the start and end key values (Keys.h:
  // FillSearchImage; end fields not given stand above every value). Both images are made
  // before either key changes, so a value that does not convert changes nothing. The
  // bounds are found by RecomputeRange. REQUIRES: `start` has startHigh + 1 elements,
  // `end` endHigh + 1 (none read when < 0).
  void SetRangeKeys(const ShortString255* start, int startHigh, const ShortString255* end,
                    int endHigh);
  // Finds the range's first and last records (the first entry at or after the start key,
  // the last at or before the end key), their images, the range's first ordinal and its
  // count (0 when empty). The current record is left as it is.
  void RecomputeRange();
  // True when the range holds no record.
  bool RangeIsEmpty();
  // Applies the range's emptiness to the position: both flags := empty; an empty range
  // leaves no current record (buffer zeroed) and a count of 0.
  void CheckRange();
  // True when `image` lies between the range's first and last records (inclusive).
  bool InRange(const std::uint8_t* image);
  // True when a walk from the range's first record met its last after `steps` steps, as
  // many as the range has records less one. An index whose entries keep no keys can name
  // the last record at an earlier entry too; a walk that ended there would leave out the
  // records between.
  bool WalkEndsAtRangeEnd(std::int64_t steps) const {
    return steps == std::int64_t{RangeCount} - 1;
  }

  // ===== Landing on records =====

  // `record` becomes current: the index's cursor on its entry, its ordinal, its image in
  // the current buffer. The entry found for its stored image must be its own and agree
  // with it (RaiseEntryDamage otherwise). The flags are left as they are.
  void MakeCurrent(std::int32_t record);
  // Puts the current index's cursor on `record`'s entry, found by its stored image;
  // nothing else changes.
  void PositionOn(std::int32_t record);
  // No current record (both flags set), the current buffer zeroed.
  void SetNoCurrent();
  // The current buffer := the current record's image (zeros without one).
  void LoadCurrent();
  // After the table's last record went: no position, the range empty, the index's
  // cursor on its start.
  void NoRecordsLeft();
  // After a change of `record` (inserted, or edited to `image`): the range found again;
  // `record` becomes current when it lies in the range, else the range's first or last
  // record, whichever it passed; an empty range leaves no current record.
  void FollowChangedRecord(const std::uint8_t* image, std::int32_t record);
  // After an insert of `record` (stored as `image`) whose entries were just added: as
  // FollowChangedRecord. When the range is the whole index, held every entry but the new
  // one, and the index's cursor still stands on the new entry, nothing is searched: the
  // new record becomes the range's first (last) when it sorts before (after) it, read
  // and checked like a bound that was searched, and the count grows by one.
  void FollowInsertedRecord(const std::uint8_t* image, std::int32_t record);
  // After a deletion of the record whose image was `stored` (the range's first and/or
  // last record as the flags say): the range found again; the record that followed it in
  // the current index becomes current, or the range's new last record when it was last;
  // an empty range leaves no current record.
  void FollowDeletedRecord(const std::uint8_t* stored, bool wasFirst, bool wasLast);

  // ===== Moves without the filter. Each returns the record under the index's cursor =====
  // (-1 for none) and fails when the index's cursor is not on the current record after.

  // The range's first (last) record becomes current with the begin (end) flag set; when
  // that flag is already set nothing moves. An empty range leaves no current record.
  std::int32_t First();
  std::int32_t Last();
  // One record on (back); at the range's end (start) the flag of that end is set and the
  // record stays. Every step checks the entry it reaches and its order against the
  // record left.
  std::int32_t Next();
  std::int32_t Prior();
  // Moves up to `wanted` records (negative: backwards) inside the range in one jump,
  // found by ordinal; `moved` := the steps taken. Going past the range's end (start)
  // stops on its last (first) record with that end's flag set, as stepping would.
  // Nothing moves without a current record or with the flag of that end already set.
  void MoveByOrdinal(std::int64_t wanted, std::int64_t& moved);

  // ===== Key search. Each fails with "Unable to search. Range is empty." without a =====
  // current record; a failure on the way recovers the position before it goes on.

  // Moves to the first record of the range whose current-index key fields equal the key
  // values (with fewer values than key fields, whose leading fields do) and that the
  // host shows; true when found, else the current record stays.
  bool FindKey(const ShortString255* values, int high);
  // Moves to the first record at or after the key values, held inside the range, and
  // re-reads it through the host (which may move on under a filter).
  void FindNearest(const ShortString255* values, int high);

  // ===== Checks and recovery =====

  // The current index's entry file, and the record under its cursor.
  TIndex& CurrentIndexFile() { return index_ != nullptr ? *index_ : LookUpIndexFile(); }
  std::int32_t CursorRecord();
  // A copy of the stored image of `record`, read through the host.
  std::vector<std::uint8_t> StoredImage(std::int32_t record);
  // Fails with `text` (a table-object failure) when there is a current record and the
  // index's cursor is not on it.
  void CheckPosition(const char* text);
  // Fails with the damage text of the current index at `record`.
  [[noreturn]] void RaiseEntryDamage(std::int32_t record);
  // An entry must name a live record of the data file.
  void CheckEntryRecord(std::int32_t record);
  // The image of the record named by the entry under `index`'s cursor: every presence
  // byte 0 or 1 and no difference from the entry's key (a key that cannot tell passes;
  // the order check of a step sees what it hides).
  void CheckEntryImage(TIndex& index, std::int32_t record, const std::uint8_t* image);
  // After a failure: the index's cursor back on the current record, or no current
  // record when it is not a live record any more; its image reloaded (zeros without
  // one). Without a current record the index's cursor goes back to `cursorRecord` when
  // that is a live record (where it rested before the failed operation). The last-error
  // texts stay those of the failure. Never raises.
  void RecoverPosition(std::int32_t cursorRecord = -1) noexcept;
  // Runs `step`; when it fails, the position is recovered before the failure goes on.
  template <typename Step>
  decltype(auto) Recovering(Step&& step) {
    try {
      return step();
    } catch (...) {
      RecoverPosition();
      throw;
    }
  }

 private:
  enum TRangeImage { riStart, riEnd, riFirst, riLast, riCount };

  std::uint8_t* Image(TRangeImage which) { return images_[which].data(); }
  TSandrovelIndex& IndexList();
  TIndex& LookUpIndexFile();
  const TTableKeys& Keys() { return keys_ != nullptr ? *keys_ : host_.Keys(); }
  // The record under the current index's cursor, read once: fails with `text` when there
  // is a current record and the cursor is not on it.
  std::int32_t CheckedCursorRecord(const char* text);
  // The checks of a record reached by a step (`step` of the current index) from the
  // record `left`: CheckEntryImage against the reached entry's key, then the order
  // against the record left.
  void CheckStep(const TIndex::TStep& step, std::int32_t record, std::int32_t left, bool forward);
  // CheckEntryImage with the entry's key given (nullptr: the format keeps none), and its
  // first part: every presence byte 0 or 1.
  void CheckImageWithKey(std::int32_t record, const std::uint8_t* image, const TKey* key);
  void CheckPresence(std::int32_t record, const std::uint8_t* image);
  [[gnu::noinline]] int CompareWithNeighbour(const std::uint8_t* image, std::int32_t neighbour);
  int CompareOnCurrent(const std::uint8_t* x, const std::uint8_t* y, bool tieBreak);
  void FillKeyImage(const ShortString255* values, int high, bool rangeEnd, std::uint8_t* target);
  void ResetRange();
  // True when the range keys are the whole index's (as ResetRange sets them).
  bool RangeKeysAreWholeIndex();
  void FindRangeStart();
  void FindRangeEnd();
  // Raises the entry damage of the current record unless it stands at `ordinal`, the
  // ordinal of the range's edge it was reached as.
  void CheckRangeEdgeOrdinal(std::int64_t ordinal);
  // The ordinal of the range's last record.
  std::int64_t RangeEndPosition() const { return RangeStartPosition + RangeCount - 1; }
  void ReadCheckedEntry(TIndex& index, std::int32_t record, std::uint8_t* target);

  TTableCursorHost& host_;
  // What every step asks the host for, looked up once when an index is selected and
  // dropped by Clear (the table clears its cursor whenever its index set goes): the
  // current index's entry file, the key code and the field count. Without them the host
  // is asked.
  TIndex* index_ = nullptr;
  const TTableKeys* keys_ = nullptr;
  int fieldCount_ = -1;  // the host's FieldCount(), -1 while not looked up
  // The range images, RecordSize() bytes each once a range was set.
  std::vector<std::uint8_t> images_[riCount];
  // The record a step left, read again when the keys cannot tell the order.
  std::vector<std::uint8_t> neighbourImage_;
  // The search image of a key search.
  std::vector<std::uint8_t> searchKey_;
};
