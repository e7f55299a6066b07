// The index page file and the indexes of an open table.
//
// Each index keeps its entries (record numbers in index order with their 12-byte keys)
// in a page file of 4096-byte pages holding up to 250 entries each, and lists its data
// pages in order in a second-level index (Ind2). Page 0 heads the chain of free pages;
// page 1 of index 0 holds the table header (free-record count, first free record, next
// AutoInc value). Data pages start at page 2.
//
// Tables of definition version below 3.0 use the old format of both files: 32-byte pages
// of 7 entries without keys (a full page splits on its eighth entry, 4 and 4) and the
// old second-level file (Ind2V1). Without keys every search step compares records. The
// page layout differs only in its sizes, so one code path serves both formats, driven by
// a TPageFormat chosen at Open. The engine never creates old-format files; it keeps
// using them until the table is rebuilt.
//
//  - TInd1FOps: the page file itself: page reads and writes (every value read is checked
//    before use), the free-page list (allocation four pages at a time), the table header.
//  - TIndex: one index: the second-level index, the page-count list, the cursor, search,
//    insert (splitting a full page 125/126), delete, update, cursor moves and ordinal
//    positions; open-time checks, the free-page rescan and the page compaction.
//    A data page's own checks (its count, its first entry against the second level) are
//    made when the page is first read; an open that defers them (the table's open)
//    checks only the first data page and learns the other pages' counts as it reads
//    them, the index's entry total coming from the table's close witness (below) or,
//    without one, from checking every page.
//  - TSandrovelIndex: the indexes of one table and the current one.
//
// The page counts live in a Fenwick tree so that ordinal positions and totals cost a
// logarithm, not a sum over every page.
//
// The close witness: a close that completed writes, in page 1 of index 0 behind the
// table header, a mark, the data file's size in records and a copy of the header it
// wrote. It says that every index then held one entry per live record and that the
// header's free chain was whole. A read-write open takes it off again before it changes
// anything, so a witness is only ever found on a table that was closed whole since its
// last change. Files without one (written before it existed, or by a process that ended
// without closing) are checked page by page at open, as always.
//
// The page file is read through a write-through image of its pages (TCachedFile, up to
// a limit per table), so a search reads its pages from memory and a page change costs
// one write of that page. Pages are read and changed as the bytes the file holds: a
// change is made in a copy of the page and written in the same call, so the image never
// holds what the file does not. A compaction that renumbers many records at once finds
// their entries first and then writes each changed page once, runs of neighbouring pages
// in one write past the image (FindEntries, UpdateEntries).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Ind2.h"
#include "engine/IndexHost.h"
#include "engine/Keys.h"
#include "platform/io/CachedFile.h"
#include "platform/io/File.h"

// The three words of the table header in page 1 of index 0.
struct TIndexTableHeader {
  std::int32_t FreeCount = 0;
  std::int32_t FirstFree = -1;
  std::int32_t NextAutoInc = 0;
};

// Entry counts of the data pages in second-level order, with logarithmic prefix sums.
class TPageCounts {
 public:
  void Assign(std::vector<std::int32_t> counts);
  std::int32_t Size() const { return static_cast<std::int32_t>(counts_.size()); }
  std::int32_t At(std::int32_t q) const { return counts_.at(static_cast<std::size_t>(q)); }
  void Set(std::int32_t q, std::int32_t count);
  void Insert(std::int32_t q, std::int32_t count);
  void Erase(std::int32_t q);
  // Sum of the counts of positions 0 .. q - 1.
  std::int64_t PrefixBefore(std::int32_t q) const;
  std::int64_t Total() const { return total_; }

 private:
  void Rebuild();
  std::vector<std::int32_t> counts_;
  std::vector<std::int64_t> tree_;  // 1-based Fenwick tree over counts_
  std::int64_t total_ = 0;
};

// What a close that completed leaves behind the table header (see the file comment).
struct TCloseWitness {
  std::int32_t RecordCount = 0;  // records of the data file at that close
  TIndexTableHeader Header;      // the table header that close wrote
};

// A set of page numbers from 0 to a bound, one bit each.
class TPageSet {
 public:
  explicit TPageSet(std::int64_t bound = 0) : bits_(static_cast<std::size_t>(std::max<std::int64_t>(bound, 0))) {}
  // Adds p; false when p is outside 0 .. bound - 1 or already in the set.
  bool Insert(std::int64_t p) {
    if (p < 0 || p >= static_cast<std::int64_t>(bits_.size()) || bits_[static_cast<std::size_t>(p)]) return false;
    bits_[static_cast<std::size_t>(p)] = true;
    return true;
  }
  bool Contains(std::int64_t p) const {
    return p >= 0 && p < static_cast<std::int64_t>(bits_.size()) && bits_[static_cast<std::size_t>(p)];
  }

 private:
  std::vector<bool> bits_;
};

// The sizes of a page-file format.
struct TPageFormat {
  int PageSize;        // bytes per page; page p starts at byte PageSize * p
  int FileRecordSize;  // bytes per file record (a page is one or more of them)
  int Capacity;        // entries per page
  bool HasKeys;        // entries carry 12-byte keys (at byte 1024 of the page)
};

class TInd1FOps {
 public:
  // The current format (the constants) and the old one.
  static constexpr int kPageSize = 4096;
  static constexpr int kFileRecordSize = 1024;
  static constexpr int kCapacity = 250;
  static constexpr int kKeyAreaOffset = 1024;
  static constexpr TPageFormat kCurrentFormat{kPageSize, kFileRecordSize, kCapacity, true};
  static constexpr TPageFormat kOldFormat{32, 32, 7, false};
  // The most bytes of page-file images that the indexes of one table hold in memory.
  static constexpr std::int64_t kTableImageBytes = std::int64_t{128} << 20;
  // Bytes of the pages an open reads at a time when it checks every data page.
  static constexpr std::size_t kOpenWindowBytes = std::size_t{128} << 10;

  // A page's entries decoded (inspection: tests and diagnostics); the old format uses
  // the first 7 slots, keys all zero.
  struct TPage {
    std::int32_t Count = 0;
    std::array<std::int32_t, kCapacity + 1> Records{};
    std::array<TKey, kCapacity + 1> Keys{};
  };

  TInd1FOps(TIndexHost& host, int indexNumber) : host_(host), indexNumber_(indexNumber) {}
  virtual ~TInd1FOps() = default;

  // Table header words (index 0). Failures raise the index-file read or write texts.
  TIndexTableHeader ReadTableHeader();
  void WriteTableHeader(const TIndexTableHeader& header);
  // The close witness behind the table header (index 0): true with `witness` filled when
  // its mark is there. Failures raise the index-file read text.
  bool ReadCloseWitness(TCloseWitness& witness);
  // Writes the witness (a close that completed), or zeros in its place (ClearCloseWitness,
  // before a read-write open changes anything). Failures raise the index-file write text.
  void WriteCloseWitness(const TCloseWitness& witness);
  void ClearCloseWitness();

  int IndexNumber() const { return indexNumber_; }
  bool IsReadOnly() const { return readOnly_; }
  // The free pages, in list order.
  const std::vector<std::int32_t>& FreePages() const { return freePages_; }
  // Whole pages in the file.
  std::int64_t PagesInFile();
  // The format of the open file.
  const TPageFormat& Format() const { return format_; }
  bool IsOldFormat() const { return !format_.HasKeys; }
  // The most bytes of the page file the next Open keeps in memory.
  void SetImageLimit(std::int64_t bytes) { imageLimit_ = bytes; }

 protected:
  // A page image as the file holds it, with room behind the last entry slot (and behind
  // the last key) for the one entry a full page takes before it splits. In the current
  // format both spare slots lie in the page's reserved bytes, which are zero on disk.
  using TRawPage = std::array<std::uint8_t, kPageSize>;

  void DecodePage(const std::uint8_t* raw, TPage& page) const;
  // A free page: count 0, every entry slot -1 except the first (`next`), keys zero.
  void FreePageImage(std::int32_t next, std::uint8_t* raw) const;
  // Zeroes the reserved bytes of a page image (and with them the spare slots).
  void ClearReserved(std::uint8_t* raw) const;

  // Makes page p the page the buffer shows (skipped when it is there already): through
  // the page-file image, so that no read reaches the file for a page held in memory. A
  // page that is outside the file, cannot be read whole or has a count outside
  // 0 .. capacity fails.
  void ReadPage(std::int32_t p);
  // The page in the buffer: its count, the record of slot s (0-based) and its key (zero
  // in the old format). Valid after ReadPage until the next change of the file.
  std::int32_t PageCount() const;
  std::int32_t PageRecord(int slot) const;
  const std::uint8_t* PageKey(int slot) const;
  // Writes the page image `raw` as page p.
  void WritePage(std::int32_t p, const std::uint8_t* raw);
  // Writes `count` page images that follow each other in `pages` as pages first ..
  // first + count - 1 (one write). Failures as WritePage.
  void WritePageRun(std::int32_t first, std::int32_t count, const std::uint8_t* pages);
  std::int64_t FileRecords();
  std::int32_t ReadPageCount(std::int32_t p, std::int32_t* firstSlot);
  void WriteWitnessWords(const std::int32_t (&words)[5]);

  std::int32_t AllocatePage();
  void ReturnPage(std::int32_t p);
  void LoadFreeList(const TPageSet& dataPages);
  void RescanFreePages(const TPageSet& dataPages);
  void WriteFreeChain();

  [[noreturn]] void RaiseReadError();

  TIndexHost& host_;
  int indexNumber_;
  TPageFormat format_ = kCurrentFormat;
  std::unique_ptr<TCachedFile> file_;
  std::int64_t imageLimit_ = std::int64_t{32} << 20;
  bool readOnly_ = false;
  bool open_ = false;
  // The page in the buffer: bufferPage_ (-1 for none) and its bytes, in the page-file
  // image or, for a page the image does not hold, in readBuffer_.
  std::int32_t bufferPage_ = -1;
  const std::uint8_t* view_ = nullptr;
  alignas(8) TRawPage readBuffer_{};
  // The image a change of a page is made in before it is written.
  alignas(8) TRawPage work_{};
  std::vector<std::int32_t> freePages_;
};

class TIndex : public TInd1FOps {
 public:
  TIndex(TIndexHost& host, int indexNumber) : TInd1FOps(host, indexNumber) {}

  // Opens the page file and the second-level file, checks them, rescans the free pages
  // when they disagree with the data pages, compacts when 6 or more pages are free (not
  // when read-only) and builds the page-count list. Returns 1, or -1 when a file cannot
  // be opened or is damaged (then nothing stays open and OpenFailure() names the file and
  // the check that failed). versionTimesTen below 30 selects the old format of both files.
  // With DeferPageChecks(true) before it, Open checks only the first data page; the
  // others are checked when first read, and the entry total waits for AssumeEntries or
  // CompletePageChecks.
  int Open(const std::string& pagePath, const std::string& secondLevelPath, int versionTimesTen,
           bool readOnly);
  void DeferPageChecks(bool defer) { deferChecks_ = defer; }
  // Takes `entries` as the index's number of entries (the table's close witness vouches
  // for it); the pages not yet checked hold the rest. False when the pages checked so
  // far already hold more (nothing is taken then).
  bool AssumeEntries(std::int64_t entries);
  // Takes back what AssumeEntries took.
  void ForgetEntries();
  // Checks every page not checked yet, as an open that defers nothing does. Returns
  // false when one is damaged or cannot be read; OpenFailure() then says which and why.
  bool CompletePageChecks();
  // Why the last Open failed ("" after one that succeeded).
  const std::string& OpenFailure() const { return openFailure_; }
  // Writes the free-page chain back (unless read-only) and closes both files. Never raises.
  void Close();
  bool IsOpen() const { return open_; }

  // Positions the cursor where `image` belongs (index order with tie-break). Returns
  // true when an equal entry exists; recNo := the record at the cursor, or -1 when the
  // cursor lies past the last entry of its page. Failures: "Search error in database".
  bool Search(const std::uint8_t* image, std::int32_t& recNo);
  // Inserts `recNo` with `key` at the cursor (the old format drops the key); the cursor
  // is then on the new entry (on the new page when a full page split). REQUIRES: a Search that found no equal entry
  // placed the cursor. Failures: the insertion text (process's last error).
  void InsertAtCursor(std::int32_t recNo, const TKey& key);
  // Deletes the entry at the cursor; the cursor then stands on the entry that followed
  // (or past the end of its page). With `adjustCursor` on the current index the saved
  // cursor is moved off the vanishing entry: to the entry that followed it, or to the
  // one before when it was the last of the index. A page left empty is freed unless it
  // is the index's only data page. Failures: the deletion text (process's last error).
  void DeleteAtCursor(bool adjustCursor);
  // Changes the record number of the entry at the cursor (its key stays).
  // Failures: the update text (process's last error).
  void UpdateAtCursor(std::int32_t recNo);

  // Where an entry lies: its page's second-level position and its 1-based position in
  // that page; Q is -1 for no entry.
  struct TEntryPlace {
    std::int32_t Q = -1;
    std::int32_t Pos = 0;
  };
  // Finds the entry of each record olds[k] (images[k] is its record image), as Search
  // would: places[k] := its place, or Q = -1 when the index holds no such entry. A few
  // records are searched for by key; records many against the data pages are found by
  // one walk over the pages, which takes an entry when its record number is one of
  // `olds` and its key equals the image's (an entry met twice counts as none). Changes
  // nothing. Failures: a page that cannot be read or is damaged raises its text.
  // REQUIRES: olds ascending without repeats; images.size() == olds.size().
  void FindEntries(std::span<const std::int32_t> olds, std::span<const std::uint8_t* const> images,
                   std::vector<TEntryPlace>& places);
  // Gives the entry at places[k] the record number news[k] (keys stay), as UpdateAtCursor
  // would each: every page changed is written once, pages that follow each other in
  // the file in one write, in ascending page order; then the second-level entries of
  // the pages whose first entry changed. Failures: the update text (process's last
  // error). REQUIRES: every place found by FindEntries since the last change; fewer
  // than 2^31 places.
  void UpdateEntries(std::span<const TEntryPlace> places, std::span<const std::int32_t> news);

  // Cursor moves; each returns the record number at the new position, or -1 for none
  // (Next and Prior at the ends leave the cursor where it was).
  std::int32_t First();
  std::int32_t Last();
  std::int32_t Next();
  std::int32_t Prior();
  std::int32_t RecordAtCursor();
  // The 12-byte key of the entry at the cursor into `key`; false when the format keeps
  // no keys or the cursor is on no entry.
  bool KeyAtCursor(TKey& key);
  // The record `k` entries after the cursor when the cursor's page is in the buffer and
  // holds that entry; -1 otherwise. Reads nothing (a hint for fetching ahead).
  std::int32_t RecordAhead(int k) const;
  // One step of a walk that rests on record `from`, reading each page it needs once.
  // When the entry at the cursor is not `from`'s, false and nothing moves. Else the
  // cursor moves as Next (StepNext) or Prior (StepPrior) does and `step` tells what it
  // left and reached.
  struct TStep {
    std::int32_t Reached = -1;  // the record reached, -1 for none (see Next and Prior)
    std::int32_t Ahead = -1;    // StepNext: RecordAhead(ahead) after the step
    bool Keyed = false;         // the format keeps keys: the two below hold them
    TKey LeftKey{};             // the key of the entry left
    TKey ReachedKey{};          // the key of the entry reached (when Reached >= 0)
  };
  bool StepNext(std::int32_t from, int ahead, TStep& step);
  bool StepPrior(std::int32_t from, TStep& step);
  // Moves past a page's end onto an entry; result 1 (stepped back to the last entry of
  // the last page), 0, or -1 (cursor on the first entry of the first page).
  int Nearest(std::int32_t& recNo);
  void SaveCursor();
  std::int32_t RestoreCursor();

  // 1-based position of the cursor among all entries; total entries. Either may first
  // check pages whose counts it needs (raising a damaged page's text).
  std::int64_t OrdinalPosition();
  // Puts the cursor on the entry at 1-based position n among all entries (found through
  // the page counts, reading only that entry's page) and returns its record number;
  // -1 with the cursor unchanged when n is not from 1 to the number of entries.
  std::int32_t GoToOrdinal(std::int64_t n);
  std::int64_t TotalEntries();

  // Back to the empty form: pages 0, 1, 2 only, one empty data page.
  void Empty();

  void SetCurrent(bool current) { isCurrent_ = current; }
  bool IsCurrent() const { return isCurrent_; }

  // Inspection (tests, diagnostics).
  std::int32_t DataPages() const { return counts_.Size(); }
  std::int32_t PageCountAt(std::int32_t q);
  TSecondIndex& SecondLevel() { return *second_; }
  // The entries of data page q (record numbers and keys), read from the file.
  TPage ReadDataPage(std::int32_t q);

 private:
  std::int32_t PageAt(std::int32_t q);
  // The common ends of StepNext and StepPrior: StartStep checks that the entry at the
  // cursor is `from`'s, takes its key and sets `count` to its page's entries (false: not
  // `from`'s); TakeReached takes the record and key of the entry the step reached.
  bool StartStep(std::int32_t from, TStep& step, std::int32_t& count);
  void TakeReached(TStep& step);
  // Makes data page q the page in the buffer, checking it first when it was not yet.
  // A walk asks for the page in the buffer again and again: that answer is inline.
  void ReadDataPageAt(std::int32_t q) {
    if (q == memoQ_ && memoPage_ == bufferPage_ && second_->Changes() == memoChanges_ && !Unchecked(q)) return;
    BringDataPage(q);
  }
  void BringDataPage(std::int32_t q);
  // Checks the pages at second-level positions from .. to - 1 that were not checked yet
  // (DamagedFile names the check that failed) and takes their counts.
  void CheckPages(std::int32_t from, std::int32_t to);
  // CheckPages of q alone, or of every page before or from q, with a damaged page's
  // text raised as an index failure.
  void CheckPageAtRunTime(std::int32_t q);
  void CheckRangeAtRunTime(std::int32_t from, std::int32_t to);
  // Checks the unchecked page at second-level position q from `raw`, its image as a walk
  // read it (`whole`: the read delivered all of it); a damaged page raises as
  // CheckPageAtRunTime does.
  void CheckWalkedPage(std::int32_t q, const std::uint8_t* raw, bool whole);
  // Checks one page image (the whole page when `whole`) against its second-level entry.
  std::int32_t CheckPageImage(std::int32_t page, std::int32_t record, const TKey& key,
                              const std::uint8_t* raw, bool whole);
  void TakeCheckedCount(std::int32_t q, std::int32_t entries);
  // Entries before second-level position q, checking the pages that this needs.
  std::int64_t EntriesBefore(std::int32_t q);
  // True while data page q has not been checked.
  bool Unchecked(std::int32_t q) const { return unchecked_.Total() != 0 && unchecked_.At(q) != 0; }
  std::int32_t CountAt(std::int32_t q) {
    if (Unchecked(q)) CheckPageAtRunTime(q);
    return counts_.At(q);
  }
  bool SearchEntries(const std::uint8_t* image, std::int32_t& recNo);
  // True when data page q was checked and is in the buffer or the page-file image.
  bool PageAtHand(std::int32_t q);
  // FindEntries by one walk over every data page.
  void FindEntriesByWalk(std::span<const std::int32_t> olds,
                         std::span<const std::uint8_t* const> images, std::vector<TEntryPlace>& places);
  int Compare(const std::uint8_t* image, std::int32_t recNo, const std::uint8_t* key);
  void CheckDataPages(TPageSet& dataPages);
  void Compact(const TPageSet& dataPages);
  std::int32_t SplitWorkPage(std::int32_t q);
  void AdjustSavedCursorForDelete(std::int32_t q, std::int32_t b, std::int32_t newCount,
                                  bool pageRemoved);
  void CloseFiles();

  std::unique_ptr<TSecondIndex> second_;
  // The page of second-level position memoQ_, read while the second level's change
  // count was memoChanges_: walks along one page ask the second level once.
  std::int32_t memoQ_ = -1;
  std::int32_t memoPage_ = -1;
  std::uint64_t memoChanges_ = 0;
  // Entry counts of the data pages checked so far (0 for the others), and 1 for each
  // page not checked yet; the entries those pages hold together when that is known.
  TPageCounts counts_;
  TPageCounts unchecked_;
  std::int64_t uncheckedEntries_ = 0;
  bool entriesKnown_ = true;
  bool deferChecks_ = false;
  std::string secondPath_;
  std::int32_t cursorQ_ = 0;
  std::int32_t cursorPos_ = 1;
  std::int32_t savedQ_ = 0;
  std::int32_t savedPos_ = -1;
  bool isCurrent_ = false;
  int versionTimesTen_ = 40;
  std::vector<std::uint8_t> scratch_;
  // The last search that succeeded: its image and outcome, kept while no entry changed
  // since (changes_ and the second level's change count as they were). A record change
  // looks for the same entry two or three times in a row (check, change, undo log); the
  // repeats take the outcome instead of searching again.
  std::uint64_t changes_ = 0;
  bool lastValid_ = false;
  std::uint64_t lastChanges_ = 0;
  std::uint64_t lastSecondChanges_ = 0;
  std::vector<std::uint8_t> lastImage_;
  bool lastFound_ = false;
  std::int32_t lastRecord_ = -1;
  std::int32_t lastQ_ = 0;
  std::int32_t lastPos_ = 1;
  std::string openFailure_;
};

// The indexes of an open table.
class TSandrovelIndex {
 public:
  explicit TSandrovelIndex(TIndexHost& host) : host_(host) {}
  // Releases the files WITHOUT writing to them (like the table object's destructor, so
  // a forked child that frees its copy never changes its parent's indexes); Close is
  // what brings the free-page chains up to date.
  ~TSandrovelIndex() = default;
  TSandrovelIndex(const TSandrovelIndex&) = delete;
  TSandrovelIndex& operator=(const TSandrovelIndex&) = delete;

  // Opens index i's page file (the path with extension ".m", the letter 97 + i, "1") and
  // second-level file ("2" instead of "1") for i = 0 .. indexCount - 1. Returns 1, or -1
  // when any of them cannot be opened (all are closed again; OpenFailure() says which
  // file and why).
  int Open(const std::string& definitionPath, int indexCount, int versionTimesTen, bool readOnly);
  // Opens that follow check only each index's first data page (TIndex::DeferPageChecks).
  void DeferPageChecks(bool defer) { deferChecks_ = defer; }
  // Every index holds `entries` entries (the close witness vouches for it); false when
  // an index's checked pages already hold more.
  bool AssumeEntries(std::int64_t entries);
  // TIndex::CompletePageChecks for every index; false (OpenFailure() says why) on the
  // first that fails.
  bool CompletePageChecks();
  // Why the last Open (or CompletePageChecks) failed ("" after one that succeeded).
  const std::string& OpenFailure() const { return openFailure_; }
  // Closes every index (free-page chains written back unless read-only). Never raises.
  void Close();
  // Empties every index.
  void EmptyAll();
  // Makes index i the one navigation uses.
  void ChangeCurrent(int i);

  TIndex& Get(int i) { return *indexes_.at(static_cast<std::size_t>(i)); }
  int Count() const { return static_cast<int>(indexes_.size()); }
  int CurrentNumber() const { return current_; }
  TIndex* Current() { return current_ < 0 ? nullptr : indexes_[static_cast<std::size_t>(current_)].get(); }

  // What the table object's open, close and compaction use.
  TIndexTableHeader ReadTableHeader() { return Get(0).ReadTableHeader(); }
  void WriteTableHeader(const TIndexTableHeader& header) { Get(0).WriteTableHeader(header); }
  std::int64_t EntryCount(int i) { return Get(i).TotalEntries(); }
  // Changes the record number of oldRecord's entry (found by searching `image`, the
  // record's image) to newRecord in every index. False when an index has no such entry.
  bool ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord, const std::uint8_t* image);
  // ChangeRecordNumber for a group of records at once: olds[k] becomes news[k] (images[k]
  // its image) for the leading records whose entries every index holds; returns how
  // many that is (the others keep their entries). All entries are found before any is
  // written; then each index in turn writes its pages (TIndex::UpdateEntries).
  // REQUIRES: olds ascending without repeats; the three spans equally long.
  std::size_t ChangeRecordNumbers(std::span<const std::int32_t> olds, std::span<const std::int32_t> news,
                                  std::span<const std::uint8_t* const> images);

  // The page-file name of index i for a definition path.
  static std::string PageFileName(const std::string& definitionPath, int i);
  static std::string SecondLevelFileName(const std::string& definitionPath, int i);

 private:
  TIndexHost& host_;
  std::vector<std::unique_ptr<TIndex>> indexes_;
  int current_ = -1;
  bool deferChecks_ = false;
  std::string openFailure_;
};
