// The second-level index of one index: the list of the page file's data pages in key
// order, one entry per data page with the page number, the record number of the page's
// first entry and (current format) that entry's 12-byte key. A search bisects this list
// first, then one page.
//
// TSecondIndex holds what every format shares (count, current position, the moves to
// the first, last, previous and next entry); each file format derives from it. The
// current format is TKeyBufSecondIndex: 4096-byte blocks, block 0 holding the entry
// count, entry n in block n / 200 + 1 at slot n mod 200 (20 bytes: page, record, key).
// The file is read through a write-through image of its blocks (TCachedFile), so reads
// of entries cost no system call; a change is made in one block image and written in
// the same call. THeader keeps a copy of the first entry of every block, which search
// steps at block boundaries use and check against the block. The old format of tables
// below definition version 3.0 is TIndex2V1 (Ind2V1.h).
//
// Everything read from the file is checked before use (count against the file size,
// positions against the count); a damaged file is refused at Open.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Keys.h"
#include "platform/io/CachedFile.h"
#include "platform/io/File.h"

class TSecondIndex {
 public:
  virtual ~TSecondIndex() = default;

  // Back to one entry (page 2, record -1, zero key); current := 0. Returns 0.
  virtual int Clear() = 0;
  // Opens and reads the file. Returns 0; a file that cannot be opened or is damaged
  // raises (EInOutError or Exception).
  virtual int Open() = 0;
  // Finds the entry of `page` and sets its page (newPage >= 0), record (record >= 0) and
  // key (when given). The current format does nothing when no entry names `page`.
  virtual void UpdateByPage(std::int32_t page, std::int32_t newPage, const std::uint8_t* key,
                            std::int32_t record) = 0;
  // One bisection step strictly between low and high: the chosen position, the first
  // record number of its page and, when the format has keys (hasKey), its key.
  virtual void SearchStep(std::int32_t low, std::int32_t high, std::int32_t& middle,
                          std::int32_t& record, TKey& key, bool& hasKey) = 0;
  // Removes the entry at `position`. REQUIRES: 0 <= position < Count().
  virtual void Delete(std::int32_t position) = 0;
  // Inserts an entry at `position` (0 .. Count()), moving later entries back.
  virtual void Insert(std::int32_t position, std::int32_t page, const std::uint8_t* key,
                      std::int32_t record) = 0;
  // The entry at `position`; outside 0 .. Count() - 1 it fails.
  virtual void Get(std::int32_t position, std::int32_t& page, std::int32_t& record) = 0;
  // The key of the entry at `position` (zero in formats without keys).
  virtual void GetKey(std::int32_t position, TKey& key) = 0;
  // Sets record and key (when given) of the entry at `position`, which must hold `page`.
  virtual void Put(std::int32_t position, std::int32_t page, const std::uint8_t* key,
                   std::int32_t record) = 0;
  // For every entry naming moved[k]: its page := freePages[k], freePages[k] := moved[k]
  // (and, in the current format, moved[k] := -1). Returns the number of entries changed.
  // REQUIRES: moved.size() <= freePages.size().
  virtual int Renumber(std::vector<std::int32_t>& moved, std::vector<std::int32_t>& freePages) = 0;
  // True when entries carry keys.
  virtual bool HasKeys() const = 0;
  // Closes the file (never raises).
  virtual void Close() = 0;

  // Moves shared by the formats; each delivers the page (and first record) of the entry.
  void GetPrevious(std::int32_t& page, std::int32_t& record) { Get(current_ - 1, page, record); }
  void GetNext(std::int32_t& page, std::int32_t& record) { Get(current_ + 1, page, record); }
  void GetFirst(std::int32_t& page, std::int32_t& record);
  void GetLast(std::int32_t& page, std::int32_t& record);
  // Page 2 and record -1 when the current position lies outside the entries.
  void GetCurrent(std::int32_t& page, std::int32_t& record);
  bool AtFirst() const { return current_ < 1; }
  bool AtLast() const { return current_ >= count_ - 1; }

  std::int32_t Count() const { return count_; }
  std::int32_t CurrentPosition() const { return current_; }
  bool IsOpen() const { return open_; }
  // Goes up with every call that may change an entry (opening and closing included), so
  // a caller may keep what it read while the number stays the same.
  std::uint64_t Changes() const { return changes_; }

 protected:
  std::uint64_t changes_ = 0;
  std::int32_t current_ = 0;
  std::int32_t count_ = 0;
  bool open_ = false;
};

// The current format (see the file comment).
class TKeyBufSecondIndex final : public TSecondIndex {
 public:
  static constexpr int kBlockSize = 4096;
  static constexpr int kEntrySize = 20;
  static constexpr int kEntriesPerBlock = 200;

  // One entry as held in memory.
  struct TEntry {
    std::int32_t Page = 0;
    std::int32_t Record = -2;
    TKey Key{};
  };

  // A copy of the first entry of every entry block (index 0 = block 1).
  class THeader {
   public:
    void Reset(std::size_t blocks) { entries_.assign(blocks, TEntry{}); }
    std::size_t Size() const { return entries_.size(); }
    const TEntry& At(std::size_t block) const;
    void Set(std::size_t block, const TEntry& entry);
    void Resize(std::size_t blocks) { entries_.resize(blocks); }

   private:
    std::vector<TEntry> entries_;
  };

  // The most bytes of the file held in memory (the file is small: one entry per data
  // page of the page file).
  static constexpr std::int64_t kImageBytes = std::int64_t{8} << 20;

  // The file is opened by Open(); `readOnly` opens it for reading only. At most
  // `imageBytes` of it are held in memory (0: every read goes to the file).
  TKeyBufSecondIndex(std::string path, bool readOnly, std::int64_t imageBytes = kImageBytes);

  int Clear() override;
  int Open() override;
  void UpdateByPage(std::int32_t page, std::int32_t newPage, const std::uint8_t* key,
                    std::int32_t record) override;
  void SearchStep(std::int32_t low, std::int32_t high, std::int32_t& middle,
                  std::int32_t& record, TKey& key, bool& hasKey) override;
  void Delete(std::int32_t position) override;
  void Insert(std::int32_t position, std::int32_t page, const std::uint8_t* key,
              std::int32_t record) override;
  void Get(std::int32_t position, std::int32_t& page, std::int32_t& record) override;
  void GetKey(std::int32_t position, TKey& key) override;
  void Put(std::int32_t position, std::int32_t page, const std::uint8_t* key,
           std::int32_t record) override;
  int Renumber(std::vector<std::int32_t>& moved, std::vector<std::int32_t>& freePages) override;
  bool HasKeys() const override { return true; }
  void Close() override;

  const THeader& Header() const { return header_; }

 private:
  static std::int32_t BlocksFor(std::int32_t count);
  std::int32_t UsedSlots(std::int32_t block) const;
  // Copies entry block `block` from the file into the block image (zeros for a block
  // not, or only partly, in the file) for a change.
  void LoadBlock(std::int32_t block);
  // Entry `slot` of entry block `block` as the file holds it, read through the file's
  // image (the block image is untouched).
  TEntry ReadEntry(std::int32_t block, int slot);
  void WriteBlock(std::int32_t block);
  void WriteCount();
  TEntry Slot(int slot) const;
  void SetSlot(int slot, const TEntry& entry);
  TEntry EntryAt(std::int32_t position);
  void CheckPosition(std::int32_t position) const;

  std::string path_;
  bool readOnly_;
  std::int64_t imageBytes_;
  std::unique_ptr<TCachedFile> file_;
  // One block image, for changes. Slot 200 lies in the block's unused tail (bytes 4000 on): an
  // insert shifts the entry of slot 199 there on its way to the next block.
  std::array<std::uint8_t, kBlockSize> image_{};
  std::int32_t imageBlock_ = -1;
  THeader header_;
};
