// The second-level index: shared moves and the current 4096-byte-block format.
//
// Insert and delete move every later entry by one slot across blocks and rewrite only
// the blocks from the changed position to the end; the entry that crosses a block
// boundary travels in slot 200, in the unused tail of the block image. Failures of the index
// structure are plain failures (an Exception with the text, no last-error text); file
// failures leave as EInOutError for the page-file code to report.
#include "engine/Ind2.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/EngineMessages.h"
#include "platform/core/LittleEndian.h"

// ---------------------------------------------------------------------------------------
// TSecondIndex
// ---------------------------------------------------------------------------------------

void TSecondIndex::GetFirst(std::int32_t& page, std::int32_t& record) {
  // An empty index answers with page 2 and record -1, the same pair Clear stores as its single
  // entry. This path returns before Get, so the current position stays as it was.
  if (count_ <= 0) {
    page = 2;
    record = -1;
    return;
  }
  Get(0, page, record);
}

void TSecondIndex::GetLast(std::int32_t& page, std::int32_t& record) {
  if (count_ <= 0) {
    page = 2;
    record = -1;
    return;
  }
  Get(count_ - 1, page, record);
}

void TSecondIndex::GetCurrent(std::int32_t& page, std::int32_t& record) {
  // The position can lie outside the entries: deleting the sole remaining entry leaves current_ at
  // -1, and GetPrevious and GetNext do not store a position that failed.
  if (current_ < 0 || current_ >= count_) {
    page = 2;
    record = -1;
    return;
  }
  Get(current_, page, record);
}

// ---------------------------------------------------------------------------------------
// THeader
// ---------------------------------------------------------------------------------------

const TKeyBufSecondIndex::TEntry& TKeyBufSecondIndex::THeader::At(std::size_t block) const {
  // The index is zero-based, so entry block b of the file is found at b - 1. An index past the
  // copies raises instead of reading outside the vector.
  if (block >= entries_.size()) {
    throw Exception(EngineText::SecondLevelIndex(static_cast<long long>(block),
                                                 static_cast<long long>(entries_.size())));
  }
  return entries_[block];
}

void TKeyBufSecondIndex::THeader::Set(std::size_t block, const TEntry& entry) {
  // An insert that spills into a new block reaches this with an index one past the end, so the
  // list grows here.
  if (block >= entries_.size()) entries_.resize(block + 1);
  entries_[block] = entry;
}

// ---------------------------------------------------------------------------------------
// TKeyBufSecondIndex
// ---------------------------------------------------------------------------------------

TKeyBufSecondIndex::TKeyBufSecondIndex(std::string path, bool readOnly, std::int64_t imageBytes)
    : path_(std::move(path)), readOnly_(readOnly), imageBytes_(imageBytes) {}

// Rounds up, and gives at least one block because even an empty index keeps block 1: 0 and 200
// entries give 1, 201 gives 2. The 64-bit sum keeps a count near the 32-bit limit from overflowing
// when 199 is added.
std::int32_t TKeyBufSecondIndex::BlocksFor(std::int32_t count) {
  const std::int64_t blocks = (std::int64_t{count} + kEntriesPerBlock - 1) / kEntriesPerBlock;
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, blocks));
}

// Entries held by entry block `block` (1-based) under the current count.
std::int32_t TKeyBufSecondIndex::UsedSlots(std::int32_t block) const {
  // With count_ = 450, block 3 has 400 entries before it and holds 50; block 4 has 600 before it,
  // and the clamp turns -150 into 0. The result follows count_, so callers that change count_ must
  // mind whether they ask before or after.
  const std::int64_t before = static_cast<std::int64_t>(block - 1) * kEntriesPerBlock;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(count_ - before, 0, kEntriesPerBlock));
}

int TKeyBufSecondIndex::Open() {
  // Counted before any work, so a caller drops what it kept even when the call fails partway.
  ++changes_;
  file_ = std::make_unique<TCachedFile>(
      FileSystem().Open(path_, readOnly_ ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite),
      kBlockSize, imageBytes_);
  imageBlock_ = -1;
  const std::int64_t size = file_->Size();
  // Stays -1 for a file shorter than two blocks, so the check below refuses it together with a
  // negative stored count.
  std::int32_t count = -1;
  if (size >= 2 * kBlockSize) {
    std::uint8_t raw[4];
    file_->ReadAt(0, raw, sizeof raw);
    count = LittleEndian::Get32(raw);
  }
  // The count must be non-negative and its entry blocks must all lie inside the file.
  if (count < 0 || (1 + static_cast<std::int64_t>(BlocksFor(count))) * kBlockSize > size) {
    file_.reset();
    throw Exception(EngineText::SecondLevelDamaged(path_));
  }
  // Must be set before the loop, because UsedSlots works from count_.
  count_ = count;
  const std::int32_t blocks = BlocksFor(count_);
  header_.Reset(static_cast<std::size_t>(blocks));
  for (std::int32_t b = 1; b <= blocks; ++b) {
    // Only an empty index gets here, with its one block unused; the header copy then keeps the
    // default entry that Reset gave it.
    if (UsedSlots(b) == 0) continue;
    header_.Set(static_cast<std::size_t>(b - 1), ReadEntry(b, 0));
  }
  current_ = 0;
  open_ = true;
  return 0;
}

void TKeyBufSecondIndex::Close() {
  ++changes_;
  file_.reset();
  open_ = false;
  imageBlock_ = -1;
}

void TKeyBufSecondIndex::LoadBlock(std::int32_t block) {
  // Forgotten first, so that a read that throws does not leave image_ labelled with a block it no
  // longer holds.
  imageBlock_ = -1;
  const std::int64_t offset = static_cast<std::int64_t>(block) * kBlockSize;
  std::memset(image_.data(), 0, image_.size());
  // A new block behind the file's end starts empty; a block only partly in the file too.
  // The short read tells it, so loading a block costs no size query.
  if (file_->ReadSomeAt(offset, image_.data(), kBlockSize) != static_cast<std::size_t>(kBlockSize))
    std::memset(image_.data(), 0, image_.size());
  imageBlock_ = block;
}

TKeyBufSecondIndex::TEntry TKeyBufSecondIndex::ReadEntry(std::int32_t block, int slot) {
  const std::uint8_t* p = file_->View(
      static_cast<std::int64_t>(block) * kBlockSize + static_cast<std::int64_t>(slot) * kEntrySize,
      kEntrySize);
  // Without a view of the bytes, the whole block is loaded and replaces what image_ held. So no
  // caller may have an unwritten change in image_ when it reads an entry; Put, for example, reads
  // first and loads its block afterwards.
  if (p == nullptr) {
    LoadBlock(block);
    return Slot(slot);
  }
  TEntry e;
  e.Page = LittleEndian::Get32(p);
  e.Record = LittleEndian::Get32(p + 4);
  std::memcpy(e.Key.data(), p + 8, kKeySize);
  return e;
}

void TKeyBufSecondIndex::WriteBlock(std::int32_t block) {
  try {
    file_->WriteAt(static_cast<std::int64_t>(block) * kBlockSize, image_.data(), kBlockSize);
  } catch (...) {
    // After a failed write the image may differ from the file, so it no longer counts as any
    // block. The header copy is not touched either, since it is refreshed only after a successful
    // write.
    imageBlock_ = -1;
    throw;
  }
  // Keeps the header copy equal to slot 0 of the written block. A block that Delete has just
  // emptied is skipped because its copy is about to be cut off; block 1 always keeps one. The test
  // uses count_, so count_ must already include an entry added to this block.
  if (UsedSlots(block) > 0 || block == 1) header_.Set(static_cast<std::size_t>(block - 1), Slot(0));
}

void TKeyBufSecondIndex::WriteCount() {
  std::uint8_t raw[4];
  LittleEndian::Put32(raw, count_);
  file_->WriteAt(0, raw, sizeof raw);
}

TKeyBufSecondIndex::TEntry TKeyBufSecondIndex::Slot(int slot) const {
  TEntry e;
  const std::uint8_t* p = image_.data() + static_cast<std::size_t>(slot) * kEntrySize;
  e.Page = LittleEndian::Get32(p);
  e.Record = LittleEndian::Get32(p + 4);
  std::memcpy(e.Key.data(), p + 8, kKeySize);
  return e;
}

void TKeyBufSecondIndex::SetSlot(int slot, const TEntry& e) {
  std::uint8_t* p = image_.data() + static_cast<std::size_t>(slot) * kEntrySize;
  LittleEndian::Put32(p, e.Page);
  LittleEndian::Put32(p + 4, e.Record);
  std::memcpy(p + 8, e.Key.data(), kKeySize);
}

void TKeyBufSecondIndex::CheckPosition(std::int32_t position) const {
  if (position < 0 || position >= count_) throw Exception(EngineText::SecondLevelIndex(position));
}

TKeyBufSecondIndex::TEntry TKeyBufSecondIndex::EntryAt(std::int32_t position) {
  CheckPosition(position);
  // Position 450 becomes block 3, slot 50. The position moves only after the read has succeeded.
  const TEntry e = ReadEntry(position / kEntriesPerBlock + 1, position % kEntriesPerBlock);
  current_ = position;
  return e;
}

void TKeyBufSecondIndex::Get(std::int32_t position, std::int32_t& page, std::int32_t& record) {
  const TEntry e = EntryAt(position);
  page = e.Page;
  record = e.Record;
}

void TKeyBufSecondIndex::GetKey(std::int32_t position, TKey& key) { key = EntryAt(position).Key; }

int TKeyBufSecondIndex::Clear() {
  ++changes_;
  std::array<std::uint8_t, kBlockSize> block0{};
  LittleEndian::Put32(block0.data(), 1);
  file_->WriteAt(0, block0.data(), block0.size());
  std::memset(image_.data(), 0, image_.size());
  // Unused slots hold page 0 and record -1, the same filler Delete leaves in a vacated slot.
  for (int s = 0; s < kEntriesPerBlock; ++s) SetSlot(s, TEntry{0, -1, {}});
  SetSlot(0, TEntry{2, -1, {}});
  // Set before WriteBlock, which asks UsedSlots how much of the block is in use.
  count_ = 1;
  imageBlock_ = 1;
  WriteBlock(1);
  file_->Truncate(2 * kBlockSize);
  // Drops the copies of blocks that were just cut from the file. This also wipes the copy
  // WriteBlock made, so it is set again.
  header_.Reset(1);
  header_.Set(0, Slot(0));
  current_ = 0;
  return 0;
}

void TKeyBufSecondIndex::Put(std::int32_t position, std::int32_t page, const std::uint8_t* key,
                             std::int32_t record) {
  ++changes_;
  TEntry e = EntryAt(position);
  // The page number guards against a caller whose position is out of date: on a mismatch nothing
  // is written, though EntryAt has already moved the current position.
  if (e.Page != page) throw Exception(EngineText::SecondLevelBlock(page));
  e.Record = record;
  // Without a key the entry keeps the one just read.
  if (key != nullptr) std::memcpy(e.Key.data(), key, kKeySize);
  LoadBlock(position / kEntriesPerBlock + 1);
  SetSlot(position % kEntriesPerBlock, e);
  WriteBlock(imageBlock_);
}

void TKeyBufSecondIndex::UpdateByPage(std::int32_t page, std::int32_t newPage,
                                      const std::uint8_t* key, std::int32_t record) {
  ++changes_;
  const std::int32_t blocks = BlocksFor(count_);
  for (std::int32_t b = 1; b <= blocks; ++b) {
    LoadBlock(b);
    // Blocks are searched upwards but slots within a block downwards, and only the first match is
    // changed. If two entries of one block named the same page, the later one would be updated.
    for (int s = UsedSlots(b) - 1; s >= 0; --s) {
      TEntry e = Slot(s);
      if (e.Page != page) continue;
      if (newPage >= 0) e.Page = newPage;
      if (record >= 0) e.Record = record;
      if (key != nullptr) std::memcpy(e.Key.data(), key, kKeySize);
      SetSlot(s, e);
      WriteBlock(b);
      current_ = (b - 1) * kEntriesPerBlock + s;
      return;
    }
  }
}

void TKeyBufSecondIndex::SearchStep(std::int32_t low, std::int32_t high, std::int32_t& middle,
                                    std::int32_t& record, TKey& key, bool& hasKey) {
  if (low < 0 || high >= count_) throw Exception(EngineText::SecondLevelIndexSearch(low));
  // Rounds up, so with low < high the result is above low: 4 and 5 give 5. It lies strictly
  // between the two once they are at least 2 apart.
  middle = static_cast<std::int32_t>((static_cast<std::int64_t>(low) + high + 1) / 2);
  // The multiple of 200 nearest to middle. For low 0 and high 999, middle is 500 and boundary (500
  // + 100) / 200 * 200 = 600, so the step moves to 600 and uses the header copy of block 4. For
  // low 210 and high 390, middle is 300 and boundary 400, which is outside the range, so entry 300
  // itself is read.
  const std::int32_t boundary = (middle + kEntriesPerBlock / 2) / kEntriesPerBlock * kEntriesPerBlock;
  hasKey = true;
  if (low < boundary && boundary < high) {
    const std::int32_t block = boundary / kEntriesPerBlock + 1;
    const TEntry& copy = header_.At(static_cast<std::size_t>(block - 1));
    // Compares only the record number of the file's entry with the copy; page and key are not
    // compared, and the key handed out is the copy's.
    if (ReadEntry(block, 0).Record != copy.Record) throw Exception(EngineText::SecondLevelKeySearch(boundary));
    middle = boundary;
    record = copy.Record;
    key = copy.Key;
  } else {
    const TEntry e = EntryAt(middle);
    record = e.Record;
    key = e.Key;
  }
  // Needed for the boundary case, which reads through ReadEntry and so does not set the position.
  current_ = middle;
}

void TKeyBufSecondIndex::Insert(std::int32_t position, std::int32_t page, const std::uint8_t* key,
                                std::int32_t record) {
  ++changes_;
  // Position count_ is allowed and appends. With 400 entries it gives block 3, slot 0, a block not
  // yet in the file that LoadBlock delivers as zeros.
  if (position < 0 || position > count_) throw Exception(EngineText::SecondLevelIndex(position));
  TEntry carry{page, record, {}};
  if (key != nullptr) std::memcpy(carry.Key.data(), key, kKeySize);
  std::int32_t block = position / kEntriesPerBlock + 1;
  int slot = position % kEntriesPerBlock;
  for (;;) {
    LoadBlock(block);
    const int used = UsedSlots(block);
    // Shift slots [slot, used) back by one; slot 199 moves into slot 200.
    std::memmove(image_.data() + static_cast<std::size_t>(slot + 1) * kEntrySize,
                 image_.data() + static_cast<std::size_t>(slot) * kEntrySize,
                 static_cast<std::size_t>(used - slot) * kEntrySize);
    SetSlot(slot, carry);
    const bool overflow = used == kEntriesPerBlock;
    // Slot 200 must be read before it is cleared below, as it holds the entry bound for the next
    // block. A full last block leads to a new one: there used is 0, nothing shifts, and the
    // carried entry lands in slot 0.
    const TEntry out = overflow ? Slot(kEntriesPerBlock) : TEntry{};
    std::memset(image_.data() + static_cast<std::size_t>(kEntriesPerBlock) * kEntrySize, 0,
                kEntrySize);
    if (!overflow) ++count_;  // so UsedSlots counts the new entry in this block
    WriteBlock(block);
    if (!overflow) break;
    carry = out;
    ++block;
    slot = 0;
  }
  // Written after the entry blocks, once count_ has its final value.
  WriteCount();
  current_ = position;
}

void TKeyBufSecondIndex::Delete(std::int32_t position) {
  ++changes_;
  CheckPosition(position);
  std::int32_t block = position / kEntriesPerBlock + 1;
  int slot = position % kEntriesPerBlock;
  const std::int32_t oldBlocks = BlocksFor(count_);
  for (;;) {
    LoadBlock(block);
    const int used = UsedSlots(block);
    std::memmove(image_.data() + static_cast<std::size_t>(slot) * kEntrySize,
                 image_.data() + static_cast<std::size_t>(slot + 1) * kEntrySize,
                 static_cast<std::size_t>(used - slot - 1) * kEntrySize);
    // Asked before count_ goes down, so it tells whether a following block holds entries that must
    // move up.
    const bool more = block < oldBlocks && UsedSlots(block + 1) > 0;
    if (more) {
      // Index `block` of the header is the first entry of the next block, which fills the gap at
      // slot 199 without loading that block. The copy is still the old one, because the next block
      // is rewritten only in the next round. Deleting position 0 of 201 entries puts entry 200
      // into slot 199 of block 1, then empties block 2.
      SetSlot(kEntriesPerBlock - 1, header_.At(static_cast<std::size_t>(block)));
    } else {
      SetSlot(used - 1, TEntry{0, -1, {}});
      --count_;
    }
    WriteBlock(block);
    if (!more) break;
    ++block;
    slot = 0;
  }
  WriteCount();
  const std::int32_t newBlocks = BlocksFor(count_);
  // True when the last block lost its only entry, as from 201 to 200. File and header copies
  // shrink together, and an image of the removed block is forgotten.
  if (newBlocks < oldBlocks) {
    file_->Truncate((1 + static_cast<std::int64_t>(newBlocks)) * kBlockSize);
    header_.Resize(static_cast<std::size_t>(newBlocks));
    if (imageBlock_ > newBlocks) imageBlock_ = -1;
  }
  // Stays on the entry that moved into the gap, or on the new last one; an emptied index gives -1.
  current_ = std::min(position, count_ - 1);
}

int TKeyBufSecondIndex::Renumber(std::vector<std::int32_t>& moved,
                                 std::vector<std::int32_t>& freePages) {
  ++changes_;
  std::unordered_map<std::int32_t, std::size_t> whereMoved;
  for (std::size_t k = 0; k < moved.size(); ++k) {
    // Negative values mark pairs already exchanged by an earlier call and must not match an entry.
    if (moved[k] >= 0) whereMoved.emplace(moved[k], k);
  }
  int changed = 0;
  const std::int32_t blocks = BlocksFor(count_);
  for (std::int32_t b = 1; b <= blocks; ++b) {
    LoadBlock(b);
    bool blockChanged = false;
    for (int s = 0; s < UsedSlots(b); ++s) {
      TEntry e = Slot(s);
      const auto it = whereMoved.find(e.Page);
      if (it == whereMoved.end()) continue;
      const std::size_t k = it->second;
      // Each moved page is used once, so a second entry naming it would stay unchanged.
      whereMoved.erase(it);
      // With moved[k] = 7 and freePages[k] = 3, the entry now names page 3, page 7 takes its place
      // in the free list, and moved[k] becomes -1.
      e.Page = freePages.at(k);
      freePages[k] = moved[k];
      moved[k] = -1;
      SetSlot(s, e);
      blockChanged = true;
      ++changed;
    }
    // One write covers all changes in the block, and untouched blocks are not written.
    if (blockChanged) WriteBlock(b);
  }
  return changed;
}
