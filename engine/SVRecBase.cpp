// The record base: data file access, record cache, free list and compaction (see
// SVRecBase.h). Record numbers read from the data file are checked against the file
// before they are followed.
#include "engine/SVRecBase.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "platform/core/LittleEndian.h"
#include "platform/core/ScopeExit.h"

namespace {

// Bytes of one block of the file image, and the most the image of one table holds.
constexpr std::int64_t kImageBlockBytes = 4096;
constexpr std::int64_t kMaxImageBytes = std::int64_t{128} << 20;

// The link of an empty record: the next empty record's number, in bytes 4 to 7.
std::int32_t GetLink(const std::uint8_t* image) { return LittleEndian::Get32(image + 4); }
void PutLink(std::uint8_t* image, std::int32_t link) { LittleEndian::Put32(image + 4, link); }

// The group limit of compactions (0: the default), and the most bytes of record images
// one group holds.
std::int32_t compactionGroupLimit = 0;
constexpr std::int64_t kGroupImageBytes = std::int64_t{16} << 20;

// A group's records near each other are written together: at most this many bytes per
// write, and no write carries more than this gap of records it does not change. (The
// buffer a write is made in is fresh memory for each group; larger writes save few
// system calls and cost more page faults than they save.)
constexpr std::int64_t kGroupWriteBytes = std::int64_t{256} << 10;
constexpr std::int64_t kGroupGapBytes = std::int64_t{16} << 10;

// Bytes of the data file one read of the free-record rescan takes (as above: a larger
// buffer costs more in page faults than it saves in reads).
constexpr std::int64_t kRescanBytes = std::int64_t{256} << 10;
// Bytes of the data file one read of a long free-record chain takes.
constexpr std::int64_t kChainPieceBytes = std::int64_t{256} << 10;

}  // namespace

void TSVRecBase::TableFailure(const std::string& text) { RaiseProcessError(text); }

void TSVRecBase::MoveRecordOwners(const std::uint8_t* /*image*/, std::int32_t /*newRecord*/) {}

void TSVRecBase::RequireWritable() {
  if (readOnly_) TableFailure(EngineText::kTableReadOnly);
}

void TSVRecBase::OpenDataFile(const std::string& path, std::int32_t recordSize, bool readOnly) {
  file_ = FileSystem().Open(path, readOnly ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite);
  path_ = path;
  readOnly_ = readOnly;
  recordSize_ = recordSize;
  buffers_.assign(rbCount, std::vector<std::uint8_t>(static_cast<std::size_t>(recordSize), 0));
  BuildCache();
  recordCount_ = static_cast<std::int32_t>(
      std::min<std::int64_t>(FileRecords(), std::numeric_limits<std::int32_t>::max()));
  lastPosition_ = -2;
  ClearFreeList();
  ForgetMarks();
  blockRecords_ = static_cast<std::int32_t>(std::max<std::int64_t>(1, kImageBlockBytes / recordSize));
  imageLimit_ = kMaxImageBytes;
  DropImageAll();
}

void TSVRecBase::HoldNoImage() {
  imageLimit_ = 0;
  DropImageAll();
}

void TSVRecBase::CloseDataFile() {
  file_.reset();
  buffers_.clear();
  slots_.clear();
  slotImages_.clear();
  ClearFreeList();
  ForgetMarks();
  DropImageAll();
  recordCount_ = 0;
  lastPosition_ = -2;
}

void TSVRecBase::BuildCache() {
  std::size_t count = kMaxCacheSlots;
  while (static_cast<std::int64_t>(recordSize_ + 7) * static_cast<std::int64_t>(count) >
         kMaxCacheBytes)
    count /= 2;
  for (;;) {
    try {
      slotImages_.assign(count * static_cast<std::size_t>(recordSize_), 0);
      break;
    } catch (const std::bad_alloc&) {
      if (count == 1) RaiseProcessError(EngineText::kCacheOpen);
      count /= 2;
    }
  }
  slots_.assign(count, TSlot{});
}

std::uint8_t* TSVRecBase::SlotImage(std::int32_t n) {
  const std::size_t slot = static_cast<std::size_t>(n) & (slots_.size() - 1);
  return slotImages_.data() + slot * static_cast<std::size_t>(recordSize_);
}

std::uint8_t* TSVRecBase::GetRecord(std::int32_t n) {
  if (n < 0) ReadDataRecord(n, nullptr);  // raises the read text for the bad number
  TSlot& slot = SlotOf(n);
  if (slot.Record == n) {
    ++slot.Locks;
    return SlotImage(n);
  }
  if (slot.Locks != 0) RaiseProcessError(EngineText::CacheCollision(n));
  slot.Record = -1;
  ReadDataRecord(n, SlotImage(n));
  slot.Record = n;
  slot.Locks = 1;
  return SlotImage(n);
}

void TSVRecBase::ReleaseRecord(std::int32_t n) {
  if (n < 0) RaiseProcessError(EngineText::kCacheRelease);
  TSlot& slot = SlotOf(n);
  if (slot.Record != n) RaiseProcessError(EngineText::kCacheRelease);
  --slot.Locks;
}

void TSVRecBase::PutRecord(std::int32_t n, const std::uint8_t* image) {
  RequireWritable();
  if (n < 0) WriteDataRecord(n, image);  // raises the write text for the bad number
  TSlot& slot = SlotOf(n);
  if (slot.Record != n && slot.Locks > 0)
    RaiseProcessError(EngineText::CacheWriteCollision(n));
  if (slot.Record != n) slot.Locks = 0;
  slot.Record = n;
  ++slot.Locks;
  std::memcpy(SlotImage(n), image, static_cast<std::size_t>(recordSize_));
  try {
    WriteDataRecord(n, image);
  } catch (...) {
    slot.Record = -1;  // the slot must not claim what the file does not hold
    slot.Locks = 0;
    throw;
  }
  ReleaseRecord(n);
}

void TSVRecBase::PurgeRecord(std::int32_t n) {
  TSlot& slot = SlotOf(n < 0 ? 0 : n);
  if (n < 0 || slot.Record != n || slot.Locks != 0) {
    RaiseProcessError(EngineText::CachePurge(n, slot.Record, slot.Locks));
  }
  slot.Record = -1;
}

void TSVRecBase::ResetCache() {
  for (TSlot& slot : slots_) slot = TSlot{};
}

void TSVRecBase::ReadRecordThroughCache(std::int32_t n, std::uint8_t* buffer) {
  // A record the file image holds is copied from there straight away: the slot would
  // only hold a second copy of the same bytes. A slot that holds n, or is locked by
  // another record, takes the way through the cache, with its failures.
  if (n >= 0 && n < recordCount_ && !slots_.empty()) {
    const TSlot& slot = SlotOf(n);
    const std::uint8_t* held = slot.Record != n && slot.Locks == 0 ? HeldImage(n) : nullptr;
    if (held != nullptr) {
      lastPosition_ = n;
      if (held[0] == kEmptyMark)
        RaiseProcessError(EngineText::ReadOfEmptyRecord(n));
      std::memcpy(buffer, held, static_cast<std::size_t>(recordSize_));
      return;
    }
  }
  const std::uint8_t* image = GetRecord(n);
  std::memcpy(buffer, image, static_cast<std::size_t>(recordSize_));
  ReleaseRecord(n);
}

void TSVRecBase::PrefetchRecord(std::int32_t n) const {
  if (n < 0 || blockRecords_ <= 0) return;
  const auto b = static_cast<std::size_t>(n / blockRecords_);
  const std::int32_t within = n % blockRecords_;
  if (b >= blockCounts_.size() || within >= blockCounts_[b]) return;
  const std::uint8_t* at = blocks_[b] + static_cast<std::size_t>(within) * recordSize_;
  __builtin_prefetch(at);
  __builtin_prefetch(at + recordSize_ - 1);
}

void TSVRecBase::ForgetCachedFrom(std::int32_t n) {
  for (TSlot& slot : slots_) {
    if (slot.Record >= n && slot.Locks == 0) slot.Record = -1;
  }
}

std::int64_t TSVRecBase::FileRecords() {
  try {
    return file_->Size() / recordSize_;
  } catch (const EInOutError& e) {
    RaiseProcessError(e.Message());
  }
}

void TSVRecBase::ReadDataRecordRaw(std::int32_t n, std::uint8_t* into) {
  if (n < 0 || n >= recordCount_) {
    RaiseProcessError(EngineText::DataRead1(n, FileRecords()));
  }
  if (ReadThroughImage(n, into)) {
    lastPosition_ = n;
    return;
  }
  const std::size_t size = static_cast<std::size_t>(recordSize_);
  std::size_t got = 0;
  try {
    got = file_->ReadSomeAt(std::int64_t{n} * recordSize_, into, size);
  } catch (const EInOutError&) {
    got = 0;
  }
  lastPosition_ = n;
  if (got != size)
    RaiseProcessError(EngineText::kDataRead2);
}

bool TSVRecBase::ReadThroughImage(std::int32_t n, std::uint8_t* into) {
  const auto size = static_cast<std::size_t>(recordSize_);
  const auto b = static_cast<std::size_t>(n / blockRecords_);
  const std::int32_t first = n - n % blockRecords_;
  if (b >= blocks_.size()) {
    blocks_.resize(b + 1);
    blockCounts_.resize(b + 1, 0);
  }
  if (n - first >= blockCounts_[b]) {
    const std::int64_t blockBytes = std::int64_t{blockRecords_} * recordSize_;
    if (blocks_[b] == nullptr) {
      if (imageBytes_ + blockBytes > imageLimit_) return false;
      if (!imageArena_ || imageArena_->PieceBytes() != static_cast<std::size_t>(blockBytes)) {
        imageArena_ = std::make_unique<TImageArena>(static_cast<std::size_t>(blockBytes));
      }
      blocks_[b] = imageArena_->Allocate();
      imageBytes_ += blockBytes;
    }
    blockCounts_[b] = 0;
    const std::int64_t want = std::min<std::int64_t>(blockRecords_, std::int64_t{recordCount_} - first);
    std::size_t got = 0;
    try {
      got = file_->ReadSomeAt(std::int64_t{first} * recordSize_, blocks_[b],
                              static_cast<std::size_t>(want) * size);
    } catch (const EInOutError&) {
      got = 0;  // reported as a failed read of record n
    }
    blockCounts_[b] = static_cast<std::int32_t>(got / size);
    if (n - first >= blockCounts_[b]) {
      lastPosition_ = n;
      RaiseProcessError(EngineText::kDataRead2);
    }
  }
  std::memcpy(into, blocks_[b] + static_cast<std::size_t>(n - first) * size, size);
  return true;
}

// After record n was written: a block that holds it takes the new bytes, and a block
// whose held records end right before n grows by it (the file holds it now), so a file
// growing at its end stays in the image without being read again. A record that starts
// a block not yet in the image starts that block there (within the image's budget), so
// that the records of a growth are not read back when they are taken.
void TSVRecBase::StoreInImage(std::int32_t n, const std::uint8_t* image) {
  const auto b = static_cast<std::size_t>(n / blockRecords_);
  const std::int32_t at = n % blockRecords_;
  const std::int64_t blockBytes = std::int64_t{blockRecords_} * recordSize_;
  if (at == 0 && (b >= blocks_.size() || blocks_[b] == nullptr) && imageBytes_ + blockBytes <= imageLimit_ &&
      imageArena_ && imageArena_->PieceBytes() == static_cast<std::size_t>(blockBytes)) {
    if (b >= blocks_.size()) {
      blocks_.resize(b + 1);
      blockCounts_.resize(b + 1, 0);
    }
    blocks_[b] = imageArena_->Allocate();
    blockCounts_[b] = 0;
    imageBytes_ += blockBytes;
  }
  if (b >= blocks_.size() || blocks_[b] == nullptr || at > blockCounts_[b]) return;
  std::memcpy(blocks_[b] + static_cast<std::size_t>(at) * recordSize_, image,
              static_cast<std::size_t>(recordSize_));
  if (at == blockCounts_[b]) ++blockCounts_[b];
}

void TSVRecBase::DropImage(std::int32_t n) {
  const auto b = static_cast<std::size_t>(n / blockRecords_);
  if (b < blockCounts_.size()) blockCounts_[b] = 0;
}

void TSVRecBase::DropImageAll() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  if (imageArena_) imageArena_->Clear();
  blockCounts_.clear();
  blockCounts_.shrink_to_fit();
  imageBytes_ = 0;
}

void TSVRecBase::ReadDataRecord(std::int32_t n, std::uint8_t* into) {
  ReadDataRecordRaw(n, into);
  if (into[0] == kEmptyMark)
    RaiseProcessError(EngineText::ReadOfEmptyRecord(n));
}

void TSVRecBase::WriteDataRecord(std::int32_t n, const std::uint8_t* image) {
  RequireWritable();
  if (n < 0 || n >= recordCount_) {
    RaiseProcessError(EngineText::DataWrite1(n, FileRecords()));
  }
  ForgetMarks();
  try {
    file_->WriteAt(std::int64_t{n} * recordSize_, image, static_cast<std::size_t>(recordSize_));
  } catch (const EInOutError&) {
    lastPosition_ = -2;
    DropImage(n);  // what the file holds at n is not known now
    RaiseProcessError(EngineText::kDataWrite2);
  }
  StoreInImage(n, image);
  lastPosition_ = n;
}

std::int32_t TSVRecBase::SizeCheck() {
  if (const std::int64_t fileRecords = FileRecords(); fileRecords != recordCount_) {
    RaiseProcessError(EngineText::DataFileSizeChanged(file_->Path(), fileRecords, recordCount_));
  }
  return recordCount_;
}

void TSVRecBase::TruncateRecords(std::int32_t k) {
  RequireWritable();
  if (k < 0 || k > recordCount_) k = recordCount_;
  DropImageAll();
  ForgetMarks();
  try {
    file_->Truncate(std::int64_t{recordCount_ - k} * recordSize_);
  } catch (const EInOutError& e) {
    RaiseProcessError(e.Message());
  }
  recordCount_ = static_cast<std::int32_t>(FileRecords());
  lastPosition_ = -2;
  ForgetCachedFrom(recordCount_);
}

void TSVRecBase::MakeEmptyImage(std::uint8_t* image, std::int32_t link) const {
  std::memset(image, 0, static_cast<std::size_t>(recordSize_));
  image[0] = kEmptyMark;
  PutLink(image, link);
}

void TSVRecBase::AppendFree(std::int32_t n) {
  if (IsFree(n)) RaiseProcessError(EngineText::RecordAlreadyFree(file_->Path(), n));
  freeList_.PushBack(n);
}

// Everything that can refuse the growth is checked before anything changes. The new
// records go out in one write and the former last empty record is linked to them; only
// then do the count, the file image and the free list take them. A write that fails
// leaves the object as it was and cuts the file back to its former size.
void TSVRecBase::ExtendFreeList() {
  RequireWritable();
  std::int64_t fileBytes = 0;
  try {
    fileBytes = file_->Size();
  } catch (const EInOutError& e) {
    RaiseProcessError(e.Message());
  }
  // A partial record at the end would be overwritten by the new records: refuse.
  if (fileBytes != std::int64_t{recordCount_} * recordSize_) RaiseProcessError(EngineText::kDataSize);
  if (std::int64_t{recordCount_} + kGrowthRecords > std::numeric_limits<std::int32_t>::max())
    RaiseProcessError(EngineText::kDataTooLarge);
  const std::int32_t base = recordCount_;
  const std::int32_t last = FreeList().empty() ? -1 : FreeList().back();
  if (!FreeList().empty() && (last < 0 || last >= base))
    RaiseProcessError(EngineText::FreeRecordOutside(file_->Path(), last, base));
  for (std::int32_t i = 0; i < kGrowthRecords; ++i) {
    if (IsFree(base + i)) RaiseProcessError(EngineText::RecordAlreadyFree(file_->Path(), base + i));
  }
  ForgetCachedFrom(base);
  ForgetMarks();
  lastPosition_ = -2;
  // The new empty records are contiguous: one write puts them all out.
  const auto size = static_cast<std::size_t>(recordSize_);
  std::vector<std::uint8_t> grown(kGrowthRecords * size);
  for (std::int32_t i = 0; i < kGrowthRecords; ++i) {
    MakeEmptyImage(grown.data() + static_cast<std::size_t>(i) * size,
                   i + 1 < kGrowthRecords ? base + i + 1 : -1);
  }
  try {
    file_->WriteAt(std::int64_t{base} * recordSize_, grown.data(), grown.size());
  } catch (const EInOutError&) {
    CutBackGrowth(base);
    RaiseProcessError(EngineText::kDataWrite2);
  }
  if (last >= 0) LinkToGrowth(last, base);
  recordCount_ = base + kGrowthRecords;
  lastPosition_ = base + kGrowthRecords - 1;
  for (std::int32_t i = 0; i < kGrowthRecords; ++i) {
    StoreInImage(base + i, grown.data() + static_cast<std::size_t>(i) * size);
    AppendFree(base + i);
  }
}

// Record `last` (an empty record below the growth) links to `base`. When that write
// fails, `last` gets its former bytes back as far as the file lets it (a link left
// pointing past the file fails the chain check of the next open, which then finds the
// empty records by their mark) and the growth is cut back before the failure goes on.
// The scratch buffer the link is made in holds what it held before either way.
void TSVRecBase::LinkToGrowth(std::int32_t last, std::int32_t base) {
  std::uint8_t* scratch = Buffer(rbScratch);
  const std::vector<std::uint8_t> saved(scratch, scratch + recordSize_);
  std::vector<std::uint8_t> former(saved.size());
  ReadDataRecordRaw(last, former.data());
  MakeEmptyImage(scratch, base);
  const TScopeExit restoreScratch([&] { std::memcpy(scratch, saved.data(), saved.size()); });
  try {
    PutRecord(last, scratch);
  } catch (...) {
    try {
      PutRecord(last, former.data());
    } catch (...) {
    }
    CutBackGrowth(base);
    throw;
  }
}

// Whatever part of a failed growth reached the file goes again, as far as the file
// lets it: a file left longer is refused by the size checks until it is rebuilt.
void TSVRecBase::CutBackGrowth(std::int32_t base) {
  lastPosition_ = -2;
  ForgetMarks();
  try {
    file_->Truncate(std::int64_t{base} * recordSize_);
  } catch (const EInOutError&) {
  }
}

void TSVRecBase::AddFree(std::int32_t n, bool atFront) {
  if (IsFree(n)) RaiseProcessError(EngineText::RecordAlreadyFree(file_->Path(), n));
  if (atFront) {
    freeList_.PushFront(n);
  } else {
    freeList_.PushBack(n);
  }
}

void TSVRecBase::WriteEmptyRecord(std::int32_t n, const std::uint8_t* image) {
  std::vector<std::uint8_t> deleted(static_cast<std::size_t>(recordSize_), 0);
  deleted[0] = kEmptyMark;
  PutRecord(n, image != nullptr ? image : deleted.data());
  PurgeRecord(n);
}

// A chain written at close runs upwards through the file: its members are read a piece
// of the file at a time, past the file image, as long as each lies in the piece read
// last or not far above it. Any other member is read on its own.
bool TSVRecBase::LoadFreeList(std::int32_t count, std::int32_t head, bool scanWholeFile) {
  ClearFreeList();
  lastPosition_ = -2;
  if (count == 0 && head == -1) return true;
  if (count < 0 || count > recordCount_) return false;
  if (scanWholeFile) {
    if (!marksValid_) ScanMarks();
    return WalkChainOverMarks(count, head);
  }
  const auto size = static_cast<std::size_t>(recordSize_);
  std::vector<std::uint8_t> single(size);
  const std::int32_t perPiece = std::max<std::int32_t>(1, static_cast<std::int32_t>(kChainPieceBytes / recordSize_));
  std::vector<std::uint8_t> piece;
  std::int32_t pieceFirst = 0, pieceRecords = 0;
  std::int32_t current = head;
  for (std::int32_t i = 0; i < count; ++i) {
    if (current < 0 || current >= recordCount_ || IsFree(current)) {
      ClearFreeList();
      return false;
    }
    const std::int32_t pieceEnd = pieceFirst + pieceRecords;
    if (count > perPiece && current >= pieceEnd && current - pieceEnd < perPiece) {
      // The next piece starts at this member.
      const std::int32_t want = std::min(perPiece, recordCount_ - current);
      piece.resize(static_cast<std::size_t>(want) * size);
      std::size_t got = 0;
      try {
        got = file_->ReadSomeAt(std::int64_t{current} * recordSize_, piece.data(), piece.size());
      } catch (const EInOutError&) {
        got = 0;
      }
      pieceFirst = current;
      pieceRecords = static_cast<std::int32_t>(got / size);
    }
    const std::uint8_t* image = nullptr;
    if (current >= pieceFirst && current < pieceFirst + pieceRecords) {
      image = piece.data() + static_cast<std::size_t>(current - pieceFirst) * size;
    } else {
      ReadDataRecordRaw(current, single.data());  // raises when the record cannot be read
      image = single.data();
    }
    if (image[0] != kEmptyMark) {
      ClearFreeList();
      return false;
    }
    freeList_.PushBack(current);
    current = GetLink(image);
  }
  if (current != -1) {
    ClearFreeList();
    return false;
  }
  return true;
}

// The chain as LoadFreeList walks it, each member looked up among the marks (a chain
// written at close runs upwards: the next member is mostly the next mark).
bool TSVRecBase::WalkChainOverMarks(std::int32_t count, std::int32_t head) {
  std::size_t at = 0;
  std::int32_t current = head;
  for (std::int32_t i = 0; i < count; ++i) {
    if (current < 0 || current >= recordCount_ || IsFree(current)) {
      ClearFreeList();
      return false;
    }
    if (at >= marks_.size() || marks_[at] != current) {
      const auto found = std::lower_bound(marks_.begin(), marks_.end(), current);
      if (found == marks_.end() || *found != current) {  // byte 0 is not 255
        ClearFreeList();
        return false;
      }
      at = static_cast<std::size_t>(found - marks_.begin());
    }
    freeList_.PushBack(current);
    current = markLinks_[at++];
  }
  if (current != -1) {
    ClearFreeList();
    return false;
  }
  return true;
}

// The file is read a large piece at a time, past the file image: only each record's
// first byte (and an empty record's link) is needed, and the image would hold a copy of
// the whole file for it. A piece that does not come whole is read record by record from
// where it broke off, so the record that cannot be read fails as a single read would.
void TSVRecBase::ScanMarks() {
  ForgetMarks();
  lastPosition_ = -2;
  const auto size = static_cast<std::size_t>(recordSize_);
  const std::int32_t perPiece = std::max<std::int32_t>(1, static_cast<std::int32_t>(kRescanBytes / recordSize_));
  const auto pieceRecords = static_cast<std::size_t>(std::min(perPiece, std::max(recordCount_, 1)));
  const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceRecords * size);
  const auto take = [this](std::int32_t n, const std::uint8_t* image) {
    if (image[0] != kEmptyMark) return;
    marks_.push_back(n);
    markLinks_.push_back(GetLink(image));
  };
  for (std::int32_t n = 0; n < recordCount_;) {
    const std::int32_t want = std::min(perPiece, recordCount_ - n);
    std::size_t got = 0;
    try {
      got = file_->ReadSomeAt(std::int64_t{n} * recordSize_, piece.get(), static_cast<std::size_t>(want) * size);
    } catch (const EInOutError&) {
      got = 0;
    }
    const auto whole = static_cast<std::int32_t>(got / size);
    for (std::int32_t k = 0; k < whole; ++k) take(n + k, piece.get() + static_cast<std::size_t>(k) * size);
    n += whole;
    if (whole < want) {
      ReadDataRecordRaw(n, piece.get());  // raises when the record cannot be read
      take(n, piece.get());
      ++n;
    }
  }
  lastPosition_ = -2;
  marksValid_ = true;
}

void TSVRecBase::ForgetMarks() {
  marksValid_ = false;
  marks_.clear();
  markLinks_.clear();
}

void TSVRecBase::RescanFreeList() {
  ClearFreeList();
  lastPosition_ = -2;
  if (!marksValid_) ScanMarks();
  for (const std::int32_t n : marks_) freeList_.PushBack(n);
}

void TSVRecBase::WriteBackFreeList() {
  RequireWritable();
  freeList_.Sort();
  const TFreeRecords empties = FreeList();
  std::uint8_t* scratch = Buffer(rbScratch);
  for (std::size_t i = 0; i < empties.size(); ++i) {
    MakeEmptyImage(scratch, i + 1 < empties.size() ? empties[i + 1] : -1);
    PutRecord(empties[i], scratch);
  }
}

void TSVRecBase::SetCompactionGroupLimit(std::int32_t records) {
  compactionGroupLimit = std::max<std::int32_t>(records, 0);
}

std::size_t TSVRecBase::SpanBufferBytes(std::span<const std::int32_t> numbers) const {
  const std::int64_t range = (std::int64_t{numbers.back()} - numbers.front() + 1) * recordSize_;
  return static_cast<std::size_t>(std::max<std::int64_t>(recordSize_, std::min(range, kGroupWriteBytes)));
}

std::size_t TSVRecBase::GroupSpanEnd(std::span<const std::int32_t> numbers, std::size_t i) const {
  const std::int32_t first = numbers[i];
  std::size_t j = i + 1;
  while (j < numbers.size() &&
         std::int64_t{numbers[j] - numbers[j - 1] - 1} * recordSize_ <= kGroupGapBytes &&
         std::int64_t{numbers[j] - first + 1} * recordSize_ <= kGroupWriteBytes) {
    ++j;
  }
  return j;
}

void TSVRecBase::WriteRecordGroup(std::span<const std::int32_t> numbers, const std::uint8_t* images) {
  RequireWritable();
  ForgetMarks();
  const auto size = static_cast<std::size_t>(recordSize_);
  std::vector<std::uint8_t> empty(size);
  MakeEmptyImage(empty.data(), -1);
  auto imageOf = [&](std::size_t k) { return images != nullptr ? images + k * size : empty.data(); };
  if (numbers.empty()) return;
  const auto span = std::make_unique_for_overwrite<std::uint8_t[]>(SpanBufferBytes(numbers));
  lastPosition_ = -2;
  for (std::size_t i = 0; i < numbers.size();) {
    const std::int32_t first = numbers[i];
    const std::size_t j = GroupSpanEnd(numbers, i);
    const std::int32_t last = numbers[j - 1];
    if (first < 0 || last >= recordCount_ || first > last) {
      RaiseProcessError(EngineText::DataWrite1(first < 0 || first > last ? first : last, FileRecords()));
    }
    const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * size;
    const std::int64_t at = std::int64_t{first} * recordSize_;
    if (j - i < static_cast<std::size_t>(last - first + 1)) {
      // Records between the changed ones go back as the file holds them.
      std::size_t got = 0;
      try {
        got = file_->ReadSomeAt(at, span.get(), bytes);
      } catch (const EInOutError&) {
        got = 0;
      }
      if (got != bytes) RaiseProcessError(EngineText::kDataRead2);
    }
    for (std::size_t k = i; k < j; ++k) {
      std::memcpy(span.get() + static_cast<std::size_t>(numbers[k] - first) * size, imageOf(k), size);
    }
    try {
      if (images != nullptr) {
        // Live records go out marked empty first, and get their own first byte in a
        // second write: a write cut short then leaves each record either whole or still
        // empty, never a torn live record beside its whole original.
        std::vector<std::uint8_t> marks(j - i);
        for (std::size_t k = i; k < j; ++k) {
          std::uint8_t& mark = span.get()[static_cast<std::size_t>(numbers[k] - first) * size];
          marks[k - i] = mark;
          mark = kEmptyMark;
        }
        file_->WriteAt(at, span.get(), bytes);
        for (std::size_t k = i; k < j; ++k) {
          span.get()[static_cast<std::size_t>(numbers[k] - first) * size] = marks[k - i];
        }
      }
      file_->WriteAt(at, span.get(), bytes);
    } catch (const EInOutError&) {
      // What the file holds in the written range is not known now.
      for (std::int32_t n = first; n <= last; n += blockRecords_) DropImage(n);
      DropImage(last);
      RaiseProcessError(EngineText::kDataWrite2);
    }
    for (std::size_t k = i; k < j; ++k) {
      const std::int32_t n = numbers[k];
      StoreInImage(n, imageOf(k));
      TSlot& slot = SlotOf(n);
      if (slot.Record != n) continue;
      if (images != nullptr) {
        std::memcpy(SlotImage(n), imageOf(k), size);
      } else {
        PurgeRecord(n);  // an empty record is never kept in the cache
      }
    }
    i = j;
  }
}

// The records lie close together at the file's end: they are read a span at a time,
// past the file image. A span that does not come whole is read record by record, each
// failing as a single read would.
void TSVRecBase::ReadRecordGroup(std::span<const std::int32_t> numbers, std::uint8_t* into) {
  const auto size = static_cast<std::size_t>(recordSize_);
  if (numbers.empty()) return;
  const auto span = std::make_unique_for_overwrite<std::uint8_t[]>(SpanBufferBytes(numbers));
  for (std::size_t i = 0; i < numbers.size();) {
    const std::int32_t first = numbers[i];
    const std::size_t j = GroupSpanEnd(numbers, i);
    const std::int32_t last = numbers[j - 1];
    std::size_t got = 0;
    if (first >= 0 && first <= last && last < recordCount_) {
      try {
        got = file_->ReadSomeAt(std::int64_t{first} * recordSize_, span.get(),
                                static_cast<std::size_t>(last - first + 1) * size);
      } catch (const EInOutError&) {
        got = 0;
      }
    }
    for (std::size_t k = i; k < j; ++k) {
      std::uint8_t* image = into + k * size;
      const auto at = static_cast<std::size_t>(numbers[k] - first) * size;
      if (at + size <= got && span.get()[at] != kEmptyMark) {
        std::memcpy(image, span.get() + at, size);
      } else {
        ReadRecordInto(numbers[k], image);  // raises what a single read raises
      }
    }
    i = j;
  }
  lastPosition_ = -2;
}

int TSVRecBase::Compact(TTableIndexSet& indexes, std::string* whyNotDone) {
  RequireWritable();
  const auto notDone = [whyNotDone](std::string text) {
    if (whyNotDone != nullptr) *whyNotDone = std::move(text);
    return -1;
  };
  std::vector<std::int32_t> chained(FreeList().begin(), FreeList().end());
  std::sort(chained.begin(), chained.end());
  RescanFreeList();  // ascending
  // Valid until the moves below take records out of the list (settle).
  const TFreeRecords empties = FreeList();
  if (empties.size() <= static_cast<std::size_t>(kGrowthRecords)) {
    return notDone(EngineText::CompactionTooFewEmpty(file_->Path(), empties.size()));
  }
  const std::int32_t n = SizeCheck();
  const auto f = static_cast<std::int32_t>(empties.size());
  if (const std::int64_t entries = indexes.EntryCount(0); entries != n - f) {
    // A record marked empty that the chain does not hold is most likely a live record
    // whose first byte was damaged.
    std::int32_t marked = -1;
    for (const std::int32_t r : empties) {
      if (!std::binary_search(chained.begin(), chained.end(), r)) {
        marked = r;
        break;
      }
    }
    return notDone(EngineText::CompactionCountMismatch(file_->Path(), n - f, entries, marked));
  }
  const std::int32_t target = n - f + kGrowthRecords;

  std::vector<std::int32_t> moving;
  for (std::int32_t r = target; r < n; ++r) {
    if (!std::binary_search(empties.begin(), empties.end(), r)) moving.push_back(r);
  }
  // Record moving[k] goes to the k-th lowest empty record, empties[k].
  const auto size = static_cast<std::size_t>(recordSize_);
  const std::int64_t limit = compactionGroupLimit > 0 ? compactionGroupLimit : kCompactionGroupRecords;
  const auto groupRecords = static_cast<std::size_t>(
      std::max<std::int64_t>(1, std::min<std::int64_t>(limit, kGroupImageBytes / recordSize_)));
  const auto images = std::make_unique_for_overwrite<std::uint8_t[]>(std::min(groupRecords, moving.size()) * size);
  std::vector<const std::uint8_t*> imagePointers;
  // The lowest `used` empty records took moved records; however the moves end, they
  // leave the free list then.
  std::size_t used = 0;
  {
    const TScopeExit settle([&] { freeList_.DropFirst(used); });
    for (std::size_t from = 0; from < moving.size(); from += groupRecords) {
      const std::size_t count = std::min(groupRecords, moving.size() - from);
      const std::span<const std::int32_t> olds(moving.data() + from, count);
      const std::span<const std::int32_t> news(empties.data() + from, count);
      // An empty record at or above the target cannot take a record: the group ends
      // before it.
      std::size_t usable = 0;
      while (usable < count && news[usable] < target) ++usable;
      imagePointers.resize(usable);
      for (std::size_t k = 0; k < usable; ++k) imagePointers[k] = images.get() + k * size;
      ReadRecordGroup(olds.first(usable), images.get());
      const std::size_t moved =
          usable == 0 ? 0 : indexes.ChangeRecordNumbers(olds.first(usable), news.first(usable), imagePointers);
      for (std::size_t k = 0; k < moved; ++k) MoveRecordOwners(imagePointers[k], news[k]);
      WriteRecordGroup(news.first(moved), images.get());
      WriteRecordGroup(olds.first(moved), nullptr);
      used += moved;
      if (moved < count) {
        return notDone(moved < usable ? EngineText::CompactionEntryMissing(file_->Path(), olds[moved])
                                      : EngineText::CompactionNoRoom(file_->Path(), olds[moved]));
      }
    }
  }
  freeList_.KeepFirst(kGrowthRecords);
  TruncateRecords(n - target);
  return 1;
}
