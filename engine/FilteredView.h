// The filtered view of an open table: the records of the range as the caller's filter
// callbacks show them, with the moves, the count, the re-read, locate and the bookmarks
// that depend on what is shown.
//
// While filtering is on, the moves skip the records the caller's callbacks refuse. The
// expression callback's verdict is kept per record in the filter map (FilterList.h), so
// it is asked once per record and evaluation; the record callback is asked on every
// visit of a record that passed the expression. Every record of the range has a verdict
// in the map from the moment filtering is switched on: switching on, every change of
// index or range and every insert and edit evaluate the records that need it (the table
// tells the view of each through RangeChanged, RecordChanged and RecordDeleted).
//
// A filtered move walks the current index's cursor from the current record towards the
// range's end until it meets a visible record; when there is none the cursor goes back
// and the current record stays. The walk is bounded by the data file's record count, so
// a damaged index cannot make it loop.
//
// The view moves the table's cursor (TableCursor.h) and sees the table through
// TFilteredViewHost, which the table object implements; the view is built and tested
// apart from it. Its failures are table-object failures (their texts become the handle's
// last error), raised through the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Bookmarks.h"
#include "engine/FilterList.h"
#include "engine/FilteredViewHost.h"
#include "engine/TableCursor.h"

class TFilteredView {
 public:
  // REQUIRES: `host` and `cursor` (the table's cursor, over the same host) outlive the
  // view.
  TFilteredView(TFilteredViewHost& host, TTableCursor& cursor) : host_(host), cursor_(cursor) {}
  TFilteredView(const TFilteredView&) = delete;
  TFilteredView& operator=(const TFilteredView&) = delete;

  // ===== Callbacks and switching =====

  // DLL_SetFilterProc and DLL_SetFilterStatus: store the callbacks and their enable
  // flags (a null code: no callback of that kind). REQUIRES: the host's table is open.
  void SetFilterProcs(TRecordFilterProc record, TRecordFilterProc expression);
  void SetFilterStatus(bool record, bool expression);
  // Switches filtering on (every record of the range is evaluated anew; fails with
  // "Error in Filter procedure initialization" when no callback is installed, and a
  // filter that cannot be evaluated is not switched on) or off (a position without a
  // current record gets one again).
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }
  // Whether the last filtered First, Last, Next or Prior reached a record.
  bool FindResult() const { return findResult_; }
  // True while a filter callback of this view runs; the handle check refuses every call
  // on the handle then and notes it, so the move that asked fails.
  // (Inline: every export's handle check asks.)
  bool InFilterCallback() const { return filter_.Calling(); }
  void NoteFilterReentry() { filter_.NoteReentry(); }

  // ===== Moves, count and re-read =====

  // The moves while filtering: First, Last, Next and Prior go to the nearest visible
  // record and note in FindResult whether there was one; each returns the record under
  // the current index's cursor (-1 for none). REQUIRES: Filtered(), and the host's
  // RequireTable passed (the table object checks before it chooses between these and
  // the cursor's moves, so a step makes the check once).
  std::int32_t First();
  std::int32_t Last();
  std::int32_t Next();
  std::int32_t Prior();
  // Moves to the visible record at 1-based position `position` of the range, or to the
  // nearest visible one beyond it in the direction of the move; returns the positions
  // moved (negative backwards). REQUIRES: Filtered(), and the host's RequireTable passed.
  std::int32_t MoveTo(std::int32_t position);
  // Re-reads the current record into the current record buffer; false (no current record,
  // both flags set) when there is none. While filtering, a current record that is hidden
  // now gives way to the next visible one, else the one before.
  bool ReRead();
  // DLL_RangeCount: the range count, or while filtering the number of visible records
  // of the range (the record callback is asked again for each). Moves nothing.
  std::int32_t VisibleRangeCount();
  // Whether `record`, whose image is `image`, shows to a search: without a current
  // record, false; without a filter, true; else its verdict and the record callback's
  // answer on `image`.
  bool VisibleForSearch(std::int32_t record, const std::uint8_t* image);

  // ===== Map fields to index and locate =====

  // The highest index whose leading key fields are exactly `fields`, which are put into
  // that index's key order; -1 when there is none or `allow` is false (swaps made while
  // testing an index that then fails stay). REQUIRES: every field number is a field.
  int MapFieldsToIndex(std::vector<std::int32_t>& fields, bool allow);
  // Finds the first record of the range (visible, while filtering) whose `fields` equal
  // those of the record image `key` (texts case-insensitively when asked; the last field
  // over its first `partialLength` characters when that is above 0), through index
  // `index` or by a scan of the range (-1). A record found is copied into `key` and,
  // with `move`, becomes current. Never raises: any failure, a bad field or index number
  // included, gives false (a table-object failure's text stays as the last error).
  // REQUIRES: `key` has RecordSize() bytes.
  bool LocateRecord(const std::vector<std::int32_t>& fields, std::uint8_t* key, int index,
                    int partialLength, bool caseInsensitive, bool move) noexcept;

  // ===== Bookmarks =====
  // Slots holding record numbers (Bookmarks.h). Add takes the first free slot (or
  // appends) and returns it; Delete frees a slot and drops the free slots at the list's
  // end, and is false for a slot outside the list; Check gives the slot's record number
  // while it names a record of the data file, else -1; GoTo makes the slot's record
  // current when it lies in the range (and is visible while filtering). A deleted
  // record's slots, and every slot when the table is emptied, answer -1 from then on.
  // Each REQUIRES: the host's table is open.
  std::int32_t AddBookmark(std::int32_t record);
  bool DeleteBookmark(std::int32_t slot);
  std::int32_t CheckBookmark(std::int32_t slot);
  bool GoToBookmark(std::int32_t slot);
  std::int32_t BookmarkCount() const { return bookmarks_.Count(); }

  // ===== What the table tells the view =====

  // After a change of index or range, with the range's first record current: while
  // filtering, the range's records without a verdict are evaluated and the visible ones
  // counted (no visible record: no current record).
  void RangeChanged();
  // After `record` was inserted or edited (and the cursor followed it): while filtering,
  // its verdict is made anew, and it counts as visible when it is the current record.
  void RecordChanged(std::int32_t record);
  // After `record` was deleted: its bookmarks remember it, and its verdict is dropped.
  void RecordDeleted(std::int32_t record);
  // After the table was emptied: a new filter map while filtering, every bookmark invalid.
  void TableEmptied();
  // At open and close: no filter map, filtering off, no bookmarks. The callbacks stay.
  void Reset();

 private:
  // The moves while filtering: true when they reached a visible record.
  bool FilteredFirst();
  bool FilteredLast();
  bool FilteredNext();
  bool FilteredPrior();
  template <bool kForward>
  std::int32_t FilteredSeek(bool checkCurrent);
  template <bool kForward>
  std::int32_t Seek(bool checkCurrent);
  // The moves without the filter: the table's check, then the cursor's move.
  std::int32_t UnfilteredFirst();
  std::int32_t UnfilteredLast();

  void Scan(bool reevaluate);
  void ScanRange(bool reevaluate);
  bool ScanRangeInFileOrder(bool reevaluate);
  void ScanMarkedRecords(bool reevaluate);
  void ScanVisit(std::int32_t record, bool reevaluate, std::uint8_t* image);
  bool Evaluate(std::int32_t record, const std::uint8_t* image, bool counting);
  void Forget(std::int32_t record);
  // Whether `record` shows under the filter: the map's verdict, then the record callback.
  // The verdicts that need no callback are answered inline (walks ask every entry).
  bool Visible(std::int32_t record) {
    const std::uint8_t verdict = filter_.Get(record);
    if (verdict == TFilterList::fvFailed) return false;
    if (verdict == TFilterList::fvPassed && !filter_.Enabled(TFilterList::fcRecord)) return true;
    return AskVisible(record, verdict);
  }
  // The rest of Visible: a passed record is read and put to the record callback; a record
  // without a verdict raises the filter map's corruption text.
  bool AskVisible(std::int32_t record, std::uint8_t verdict);
  // The verdict of callback `which` on `image`; a callback that failed or called back into
  // the engine raises its text.
  bool AskFilter(TFilterList::TWhich which, const std::uint8_t* image) {
    bool verdict = true;
    const TFilterList::TOutcome outcome = filter_.Ask(which, image, verdict);
    if (outcome != TFilterList::coAnswered) RaiseFilterOutcome(outcome);
    return verdict;
  }
  [[noreturn]] void RaiseFilterOutcome(TFilterList::TOutcome outcome);
  // The copy of a record a callback receives (RecordSize() bytes).
  std::uint8_t* FilterImage();
  [[noreturn]] void RaiseRangeWalk();
  void SettleAfterFilterOff();

  bool IndexServesLocate(const std::vector<std::int32_t>& fields, int index, int partialLength,
                         bool caseInsensitive);
  bool LocateByScan(const std::vector<std::int32_t>& fields, std::uint8_t* key,
                    int partialLength, bool caseInsensitive, bool move);
  bool LookUpByScan(const std::vector<std::int32_t>& fields, std::uint8_t* key,
                    int partialLength, bool caseInsensitive);
  bool LocateByIndex(const std::vector<std::int32_t>& fields, std::uint8_t* key, int index,
                     int partialLength, bool caseInsensitive, bool move);

  TFilteredViewHost& host_;
  TTableCursor& cursor_;
  bool filtered_ = false;
  TFilterList filter_;
  bool findResult_ = false;
  TBookmarks bookmarks_;
  std::vector<std::uint8_t> filterImage_;    // the copy of a record a callback receives
  std::vector<std::uint8_t> bookmarkImage_;  // the record a bookmark names
  std::vector<std::uint64_t> scanMarks_;     // the records of the range a scan gathered
};
