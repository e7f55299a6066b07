// The record base of the table object: the data file of fixed-size records, the record
// buffers, the record cache, the free-record list and compaction.
//
// Data file: no header; record n lies at n × record size. An empty record has 255 in
// byte 0 and the number of the next empty record in bytes 4 to 7 (-1 at the end of the
// chain), zero elsewhere. A live record never has 255 in byte 0.
//
// The cache is direct-mapped by record number and write-through, so it never holds
// unwritten changes; it only saves re-reads of records the index and navigation code
// visit repeatedly. The free list (kept in memory by TFreeRecordList, FreeRecordList.h)
// is the authority on empty records while a table is open; the chain on disk is brought
// up to date at close (and linked when the file grows).
//
// Failures of the cache and the data file raise ESndvlDBError through the process's
// last error (RaiseProcessError). A write on a table opened read-only is refused up
// front through TableFailure ("Table is read-only"), before anything changes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/FreeRecordList.h"
#include "engine/TableIndexSet.h"
#include "platform/io/File.h"
#include "platform/io/ImageArena.h"

class TSVRecBase {
 public:
  // The number of record buffers and their roles.
  enum TRecordBuffer {
    rbCurrent = 0,     // the record the caller sees (DLL_MoveFromDB / DLL_MoveToDB)
    rbPreEdit = 1,     // the image kept by DLL_EditRecord
    rbScratch = 2,     // a bookmark's record image, and the scratch image for empty records
    rbCount = 3,
  };

  static constexpr int kGrowthRecords = 10;
  static constexpr int kMaxCacheSlots = 32;
  static constexpr std::int64_t kMaxCacheBytes = 65534;

  TSVRecBase() = default;
  // Frees buffers and closes the data file without writing anything.
  virtual ~TSVRecBase() = default;
  TSVRecBase(const TSVRecBase&) = delete;
  TSVRecBase& operator=(const TSVRecBase&) = delete;

  // Opens the data file `path` with records of `recordSize` bytes, allocates the three
  // record buffers and builds the cache. Record count := whole records in the file.
  // Raises EInOutError when the file does not open, ESndvlDBError when the cache cannot
  // be allocated. REQUIRES: 0 < recordSize <= 32767; no data file open.
  void OpenDataFile(const std::string& path, std::int32_t recordSize, bool readOnly);
  // The open data file is read without a file image: for a file whose writes are held
  // in memory until the close, which the image would only hold a second time.
  void HoldNoImage();
  // Closes the data file and frees buffers, cache and free list (writes nothing).
  void CloseDataFile();
  bool DataFileOpen() const { return file_ != nullptr; }
  bool IsReadOnly() const { return readOnly_; }

  std::int32_t RecordCount() const { return recordCount_; }
  std::int32_t DataRecordSize() const { return recordSize_; }
  // One of the three buffers (record size bytes each). REQUIRES: a data file open.
  std::uint8_t* Buffer(TRecordBuffer which) { return buffers_[which].data(); }
  int CacheSlotCount() const { return static_cast<int>(slots_.size()); }

  // --- Record cache ---
  // Record n through the cache, locked (lock count + 1). Raises on a collision with a
  // locked slot and on every data-file read failure.
  std::uint8_t* GetRecord(std::int32_t n);
  void ReleaseRecord(std::int32_t n);
  // Writes `image` as record n through the cache (write-through), then releases it.
  void PutRecord(std::int32_t n, const std::uint8_t* image);
  void PurgeRecord(std::int32_t n);
  void ResetCache();
  // Get n, copy it into `buffer`, release n. (Inline: walks read every record they
  // visit through here. A live record the file image holds, while no slot holds n or is
  // locked, is copied straight from the image; every other read, with its failures,
  // takes ReadRecordThroughCache.)
  void ReadRecordInto(std::int32_t n, std::uint8_t* buffer) {
    if (n >= 0 && n < recordCount_ && !slots_.empty()) {
      const TSlot& slot = SlotOf(n);
      const std::uint8_t* held = slot.Record != n && slot.Locks == 0 ? HeldImage(n) : nullptr;
      if (held != nullptr && held[0] != kEmptyMark) {
        lastPosition_ = n;
        std::memcpy(buffer, held, static_cast<std::size_t>(recordSize_));
        return;
      }
    }
    ReadRecordThroughCache(n, buffer);
  }
  // A hint that record n will be read soon: its bytes in the file image are fetched into
  // the processor's cache. Reads nothing and never fails.
  void PrefetchRecord(std::int32_t n) const;

  // --- Data file ---
  // Reads record n directly (no empty-record check); `into` gets record size bytes.
  void ReadDataRecordRaw(std::int32_t n, std::uint8_t* into);
  // Reads record n; fails when it is an empty record.
  void ReadDataRecord(std::int32_t n, std::uint8_t* into);
  void WriteDataRecord(std::int32_t n, const std::uint8_t* image);
  // The record count, after checking that the file still holds exactly that many
  // whole records ("SndvlDB file size error" otherwise).
  std::int32_t SizeCheck();
  // Cuts the file by k records (k negative or above the count: all).
  void TruncateRecords(std::int32_t k);

  // --- Free list (FreeRecordList.h) ---
  using TFreeRecords = ::TFreeRecords;
  // Valid until the free list next changes.
  TFreeRecords FreeList() const { return freeList_.Records(); }
  // The lowest record number in the free list, -1 when it is empty.
  std::int32_t LowestFree() const { return freeList_.Lowest(); }
  void ClearFreeList() { freeList_.Clear(); }
  // Appends 10 empty records to the data file, chains them behind the current list and
  // adds them to it. Refused on a read-only table, on a file whose size is not a whole
  // number of records and past the 32-bit record number limit. A growth that fails
  // leaves the record count, the free list and its marks as they were, and the file cut
  // back to its former size.
  void ExtendFreeList();
  // True when record n is in the free list.
  bool IsFree(std::int32_t n) const { return freeList_.Contains(n); }
  // Takes record n out of the free list (nothing when it is not there). Taking the first
  // entry, as an insert does, costs constant time however long the list is.
  void RemoveFree(std::int32_t n) { freeList_.Remove(n); }
  // Puts record n into the free list, at its end or (undoing a RemoveFree of the first
  // entry) at its front. Fails with "Duplicate empty record error" when it is there.
  void AddFree(std::int32_t n, bool atFront = false);
  // Writes an empty record at n through the cache and purges n from the cache, so it is
  // never delivered from there: `image`, or without one the image of a deleted record
  // (255 in byte 0, zeros elsewhere).
  void WriteEmptyRecord(std::int32_t n, const std::uint8_t* image = nullptr);
  // Loads the chain of `count` empty records starting at `head`, checking every member:
  // inside the file, byte 0 = 255, not seen before, and the chain ending (-1) exactly
  // after `count` members. Returns false (list cleared) when the chain fails the check.
  // With `scanWholeFile` (the caller is about to read the whole file anyway: a
  // compaction or a rescan follows) the file is read whole once and the chain is walked
  // over what that read found, which the next RescanFreeList then takes as it is.
  bool LoadFreeList(std::int32_t count, std::int32_t head, bool scanWholeFile = false);
  // The free list becomes every record of the data file whose byte 0 is 255, ascending.
  // When the file was read whole (LoadFreeList) and not changed since, that read's
  // findings are taken instead of reading it again.
  void RescanFreeList();
  // Sorts the list and writes the chain: each empty record links to the next (the last
  // to -1), through the cache. REQUIRES: read-write.
  void WriteBackFreeList();

  // Moves the live records at the end of the file into empty records below, so that
  // exactly 10 empty records remain, and cuts the file. Index entries follow through
  // `indexes`. Returns 1 when done, -1 when not done (10 or fewer empty records, index 0
  // not matching the live records, an entry not found), then with the reason, naming the
  // data file, in *whyNotDone when given; a compaction that stops early leaves every
  // record moved so far complete. REQUIRES: read-write.
  //
  // The records move in groups (see kCompactionGroupRecords). Each group goes to disk in
  // the order one record's move takes: the index entries of all its records, then their
  // blob owners, then the records at their new places, then the empty records at the old
  // ones. So when a group ends, every record moved so far is complete in the data file
  // and the indexes; a compaction stopped inside a group leaves each record of that group
  // whole at its old place at least, as a stop inside one record's move does.
  int Compact(TTableIndexSet& indexes, std::string* whyNotDone = nullptr);
  // The most records one compaction group moves (fewer for large records: a group's
  // images stay under 16 MB). SetCompactionGroupLimit changes it for every table of the
  // process (tests make groups small to stop compactions at their boundaries); 0 restores
  // the default.
  static constexpr std::int32_t kCompactionGroupRecords = 262144;
  static void SetCompactionGroupLimit(std::int32_t records);

 protected:
  // Raises the table-object failure `text` (the table object keeps it as the handle's
  // last error). Must not return.
  [[noreturn]] virtual void TableFailure(const std::string& text);
  // Called while compaction moves a live record from its place to `newRecord`, after
  // its index entries moved: blob references follow here. `image` is the record.
  virtual void MoveRecordOwners(const std::uint8_t* image, std::int32_t newRecord);
  void RequireWritable();

 private:
  // The first byte of an empty record's image.
  static constexpr std::uint8_t kEmptyMark = 255;
  struct TSlot {
    std::int32_t Locks = 0;
    std::int32_t Record = -1;
  };
  TSlot& SlotOf(std::int32_t n) { return slots_[static_cast<std::size_t>(n) & (slots_.size() - 1)]; }
  std::uint8_t* SlotImage(std::int32_t n);
  void BuildCache();
  // Empties cache slots (not locked) that hold records at or beyond `n`.
  void ForgetCachedFrom(std::int32_t n);
  std::int64_t FileRecords();
  // Writes record numbers[k] := the image at images + k × record size, or the empty
  // image (link -1) for each when `images` is null; numbers ascending. Records near each
  // other go out in one write, which carries the records between them as the file holds
  // them; live images go out twice, first marked empty, so that a write cut short never
  // leaves a torn live record. The record cache and the file image follow. Failures
  // raise the data-file texts.
  void WriteRecordGroup(std::span<const std::int32_t> numbers, const std::uint8_t* images);
  // Reads record numbers[k] into into + k × record size (numbers ascending), as
  // ReadRecordInto reads each, failures included.
  void ReadRecordGroup(std::span<const std::int32_t> numbers, std::uint8_t* into);
  // One past the last of the records from numbers[i] on that one read or write of a
  // group takes together (close behind one another, within the span's byte limit).
  std::size_t GroupSpanEnd(std::span<const std::int32_t> numbers, std::size_t i) const;
  // Bytes that hold the largest span GroupSpanEnd makes of `numbers`. REQUIRES: not empty.
  std::size_t SpanBufferBytes(std::span<const std::int32_t> numbers) const;
  // The file image: the data file in blocks of whole records, each read at its first
  // use and kept equal to the file by every write, so walks and repeated visits cost no
  // system call. Block b holds records from b × blockRecords_; blockCounts_[b] of them are
  // valid (0: not held). Held bytes stay under a limit; past it records are read singly.
  bool ReadThroughImage(std::int32_t n, std::uint8_t* into);
  void StoreInImage(std::int32_t n, const std::uint8_t* image);
  void DropImage(std::int32_t n = -1);
  // Record n's bytes in the file image, or nullptr when the image does not hold them.
  // REQUIRES: n >= 0.
  const std::uint8_t* HeldImage(std::int32_t n) const {
    const auto b = static_cast<std::size_t>(n / blockRecords_);
    const std::int32_t within = n % blockRecords_;
    if (b >= blockCounts_.size() || within >= blockCounts_[b]) return nullptr;
    return blocks_[b] + static_cast<std::size_t>(within) * recordSize_;
  }
  // ReadRecordInto's every case: the copy from the file image (an empty record there
  // fails), else the way through the cache.
  void ReadRecordThroughCache(std::int32_t n, std::uint8_t* buffer);
  void DropImageAll();
  // Reads the whole file, a large piece at a time, into the marks below (failures as
  // RescanFreeList's). ForgetMarks drops them: every change of the file calls it.
  void ScanMarks();
  void ForgetMarks();
  // The chain walk of LoadFreeList over the marks of ScanMarks.
  bool WalkChainOverMarks(std::int32_t count, std::int32_t head);
  void MakeEmptyImage(std::uint8_t* image, std::int32_t link) const;
  void AppendFree(std::int32_t n);
  void LinkToGrowth(std::int32_t last, std::int32_t base);
  void CutBackGrowth(std::int32_t base);

  std::unique_ptr<IFile> file_;
  std::string path_;
  bool readOnly_ = false;
  std::int32_t recordCount_ = 0;
  std::int32_t lastPosition_ = -2;
  std::int32_t recordSize_ = 0;
  std::vector<std::vector<std::uint8_t>> buffers_;
  std::vector<TSlot> slots_;
  std::vector<std::uint8_t> slotImages_;
  TFreeRecordList freeList_;
  std::int32_t blockRecords_ = 1;
  std::vector<std::uint8_t*> blocks_;  // pieces of imageArena_, or nullptr
  std::vector<std::int32_t> blockCounts_;
  std::unique_ptr<TImageArena> imageArena_;
  std::int64_t imageBytes_ = 0;
  std::int64_t imageLimit_ = 0;  // the most bytes the image holds
  // What the last whole read of the file found (ScanMarks): the records whose byte 0 is
  // 255, ascending, and the link in bytes 4 to 7 of each; valid while marksValid_.
  std::vector<std::int32_t> marks_;
  std::vector<std::int32_t> markLinks_;
  bool marksValid_ = false;
};
