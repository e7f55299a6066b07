// The blob file and the per-field blob objects (see BlobFile.h for the file format).
//
// Every operation that changes a chain first walks and checks it without writing, so a
// damaged chain is reported before anything is changed. Walks are bounded: a chain may
// not claim more blocks than the file has. Each block must point back at the one before
// it, or at an identical old copy of it (a trim cut short, see BlobFile.h). Loops cannot
// pass either way: only the first block has an owner and only the last ends the chain,
// so a walk that met a block twice would have to end on a block that goes on.
#include "engine/BlobFile.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/EngineMessages.h"
#include "platform/core/LittleEndian.h"
#include "engine/Sndvldb.h"

namespace {

using namespace BlobBlockWord;
using LittleEndian::Get32;
using LittleEndian::Put32;

[[noreturn]] void Fail(const std::string& text) { throw EBlobError(text); }

std::int32_t NextToken() {
  static std::atomic<std::uint32_t> counter{0};
  for (;;) {
    const std::uint32_t n = (counter.fetch_add(1) + 1) & 0x7FFFFFFFu;
    if (n != 0) return static_cast<std::int32_t>(n);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Opening and closing

TBlobFile::TBlobFile(const std::string& path, bool readOnly, std::vector<std::int32_t> blobFields,
                     TBlobRecords* records)
    : readOnly_(readOnly), blobFields_(std::move(blobFields)), records_(records) {
  OpenFile(path);
  // Blocks read a few at a time are kept in memory, up to kImageBytes, so blobs read
  // again cost no call. Writes go to the file; those of whole blocks pass the image by
  // (keeping a large blob's blocks would cost its write a copy into memory that its
  // reads, through runs, do not use), except a small blob's new blocks, which the image
  // takes where it has room, ready for the blob's reads; smaller writes (header words)
  // update the blocks the image holds.
  // A walk over many small blobs fills the image quickly: its memory is mapped in 64 KB
  // at a time, which costs far less than a page fault per 4 KB.
  io_.AttachImage(blockSize_, kImageBytes, kImageChunkBytes);
  LoadFreeChain();
  // Every change leaves at least 4 blocks free, so fewer beside data blocks means that a
  // trim or an emptying stopped part-way after unlinking the free chain: the blocks it
  // left unreached are given back at close.
  if (!readOnly_ && blocks_ > 1 && static_cast<std::int32_t>(free_.size()) < kGrowthBlocks - 1) {
    lost_ = true;
  }
  if (!readOnly_ && static_cast<std::int32_t>(free_.size()) < kGrowthBlocks) AddFreeBlocks();
}

TBlobFile::TBlobFile(TSalvage, const std::string& path, std::vector<std::int32_t> blobFields)
    : readOnly_(true), blobFields_(std::move(blobFields)) {
  OpenFile(path);
  // Opened: from here on a read the file layer refuses is told apart from damage.
  salvage_ = true;
  io_.SetSalvage();
}

std::unique_ptr<TBlobFile> TBlobFile::OpenToSalvage(const std::string& path,
                                                    std::vector<std::int32_t> blobFields) {
  return std::unique_ptr<TBlobFile>(new TBlobFile(TSalvage{}, path, std::move(blobFields)));
}

void TBlobFile::OpenFile(const std::string& path) {
  io_.Open(path, readOnly_);
  LoadHeaderBlock();
}

void TBlobFile::LoadHeaderBlock() {
  std::int64_t size = 0;
  try {
    size = io_.Size();
  } catch (const EInOutError& e) {
    Fail(e.Message());
  }
  std::uint8_t word[4];
  if (size < 4) Fail(EngineText::kBlobCorrupted);
  io_.ReadAt(0, word, 4);
  const std::int32_t b = Get32(word);
  if (b < kMinBlockSize || b > kMaxBlockSize || size < b) Fail(EngineText::kBlobCorrupted);
  // Offsets are 32-bit: a file reaching past them cannot be addressed.
  if (size > std::numeric_limits<std::int32_t>::max()) Fail(EngineText::kBlobCorrupted);
  blockSize_ = b;
  blockShift_ = std::has_single_bit(static_cast<std::uint32_t>(b))
                    ? std::countr_zero(static_cast<std::uint32_t>(b))
                    : -1;
  blocks_ = static_cast<std::int32_t>(size / b);
  // Worked out once here: a walk per blob would otherwise divide by the block size three
  // times before reading anything.
  limits_.MaxRun = std::max<std::int32_t>(1, (1 << 20) / b);
  limits_.MaxFirstRun = std::max(kFirstRunBlocks, kMaxFirstRunBytes / b);
  limits_.MaxImageChain = std::max(1, kMaxImageChainBytes / (b - kBlockHeaderSize));
  block_.assign(static_cast<std::size_t>(b), 0);
}

void TBlobFile::LoadFreeChain() {
  std::uint8_t word[4];
  io_.ReadAt(4, word, 4);
  std::int32_t next = Get32(word);
  bool ascending = true;
  std::int32_t last = 0;
  // Every member is a new block, so the walk ends after at most blocks_ - 1 steps.
  while (next != -1) {
    if (!IsBlockOffset(next)) Fail(EngineText::kBlobCorrupted);
    const TBlockHeader h = io_.ReadHeader(next);
    if (h.Used >= 0 || !free_.insert(next).second) Fail(EngineText::kBlobCorrupted);
    ascending = ascending && next > last;
    last = next;
    next = h.Total;
  }
  // The chain is kept in ascending order; one written in another order is relinked.
  if (!ascending && !readOnly_) WriteFreeChain();
}

void TBlobFile::Close() noexcept {
  if (!io_.IsOpen()) return;
  try {
    if (!readOnly_ && records_ != nullptr &&
        (lost_ || static_cast<std::int32_t>(free_.size()) > kMaxFreeAtRest)) {
      Trim();
    }
  } catch (...) {
    // Closing goes on; the rebuild repairs a file left damaged.
  }
  io_.Close();
  free_.clear();
  block_.clear();
  run_.clear();
  run_.shrink_to_fit();
  writing_.clear();
  writing_.shrink_to_fit();
  runBlocks_ = 0;
}

// ---------------------------------------------------------------------------------------
// Low-level access

void TBlobFile::RequireWritable() const {
  if (!io_.IsOpen()) Fail(EngineText::kBlobNotOpen);
  if (readOnly_) Fail(EngineText::kBlobReadOnly);
}

bool TBlobFile::IsBlockOffsetDividing(std::int64_t offset) const {
  return offset >= blockSize_ && offset % blockSize_ == 0 && offset / blockSize_ < blocks_;
}

// Writes every free block's header, each linking to the next, and the head.
void TBlobFile::WriteFreeChain() {
  WriteFreeBlockHeaders();
  io_.WriteFreeHead(free_.empty() ? -1 : *free_.begin());
}

void TBlobFile::WriteFreeBlockHeaders() {
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    const auto after = std::next(it);
    io_.WriteHeader(*it, {-1, -1, -1, -1, after == free_.end() ? -1 : *after, -1});
  }
}

// ---------------------------------------------------------------------------------------
// Chains

bool TBlobFile::IsBlobField(std::int32_t field) const {
  return std::find(blobFields_.begin(), blobFields_.end(), field) != blobFields_.end();
}

std::int32_t TBlobFile::ExpectedBlocks(std::int32_t total) const {
  if (total <= 0) return static_cast<std::int32_t>((std::int64_t{total} + DataSize() - 1) / DataSize());
  // Unsigned 32-bit (a cheaper division): a total up to 2^31 - 1 plus a data size below
  // 2^16 fits.
  const auto d = static_cast<std::uint32_t>(DataSize());
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(total) + d - 1) / d);
}

std::int64_t TBlobFile::BlockIndex(std::int32_t offset) const {
  return blockShift_ >= 0 ? offset >> blockShift_ : offset / blockSize_;
}

// Reads `count` consecutive blocks from `offset` in one call into run_.
void TBlobFile::ReadRun(std::int32_t offset, std::int32_t count) {
  const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(blockSize_);
  if (run_.size() < bytes) run_.resize(bytes);
  runBlocks_ = 0;
  io_.ReadAt(offset, run_.data(), bytes);
  runStart_ = offset;
  runBlocks_ = count;
  runWrites_ = io_.Writes();
  runPassed_ = false;
  readTo_ = std::max(readTo_, std::int64_t{offset} + static_cast<std::int64_t>(bytes));
}

// Blocks are read in runs: a chain written into consecutive free blocks (the usual case)
// is read in one call per megabyte. The first run is a few blocks (the blob's size is
// not known before); after a run the chain used to its end, the next reaches as far as
// the rest of the chain could; when a chain leaves a run early, the next run is only a
// little longer than the part of the last one it used, so a scattered chain costs one
// small read per block instead of reading far ahead each time.
//
// The last run stays for the next walk until the file is written or cut: blobs read one
// after another in the order they were written (a walk through the records) lie one
// behind the other, and a chain that starts just behind the last one read doubles the
// first run, up to 256 KB, so that small blobs read in order cost one call
// per many blobs rather than one each. A chain elsewhere starts again with a few blocks.
//
// Small blobs (up to kMaxImageChainBytes) whose blocks the file's image holds already are
// read from there without a copy. A run over blocks that runs were read from before (a
// second pass over the same blobs) is read straight into the image instead of run_, in
// one call as well, so that from then on those blobs cost no call and one copy less; a
// first pass reads its runs into run_, which costs less than filling the image's fresh
// memory with blobs that may never be read again. The image takes every write, so it
// never serves bytes the file no longer holds.
TBlobFile::TChain TBlobFile::WalkChain(std::int32_t reference, const char* brokenText,
                                       std::vector<std::uint8_t>* data,
                                       std::vector<std::uint8_t>* blocks) {
  if (!IsBlockOffset(reference)) Fail(EngineText::kBlobAccess);
  const std::int32_t maxRun = limits_.MaxRun;
  const std::int32_t maxFirstRun = limits_.MaxFirstRun;
  const std::int32_t maxImageChain = limits_.MaxImageChain;
  // A file opened to be salvaged is read chain by chain, each from the file itself, so
  // that a read that fails is the read of the blob it stops.
  if (salvage_) runBlocks_ = 0;
  // A write or cut since the last run may have changed its blocks.
  if (io_.Writes() != runWrites_) runBlocks_ = 0;
  if (reference < runStart_) runPassed_ = true;
  const bool behindLast = !salvage_ && std::int64_t{reference} >= nextChain_ &&
                          std::int64_t{reference} - nextChain_ < std::int64_t{firstRun_} * blockSize_;
  firstRun_ = behindLast ? std::min(2 * firstRun_, maxFirstRun) : kFirstRunBlocks;
  TChain chain;
  chain.Blocks.swap(spareBlocks_);
  chain.Blocks.clear();
  std::int32_t count = 0;
  std::int32_t runUsed = 0;
  std::int32_t runLength = runBlocks_;  // blocks of the last run read, into run_ or the image
  std::int64_t loadedFrom = 0;          // the blocks this walk loaded into the image
  std::int64_t loadedTo = 0;
  std::int32_t nextRun = firstRun_;
  std::int32_t at = reference;
  std::uint8_t* out = nullptr;  // where the next block's data goes in a sized `data`
  if (blocks != nullptr) blocks->clear();
  for (std::int32_t i = 0; i == 0 || i < count; ++i) {
    if (i > 0 && !IsBlockOffset(at)) Fail(brokenText);
    // A small blob's blocks come straight from the file's image, which keeps them for
    // the next walk; so do the blocks this walk loaded into it. A larger blob's other
    // blocks (and any block the image cannot hold) come from run_.
    const bool small = i == 0 || count <= maxImageChain;
    const bool loaded = at >= loadedFrom && at < loadedTo;
    const std::uint8_t* b = io_.HasImage() && (small || loaded) ? io_.HeldBlock(BlockIndex(at)) : nullptr;
    if (b != nullptr) {
      if (loaded) ++runUsed;
    } else if (const bool fromRun = runBlocks_ > 0 && at >= runStart_ &&
                                    std::int64_t{at} - runStart_ < std::int64_t{runBlocks_} * blockSize_,
               toImage = small && WantsImage(at, i == 0, fromRun);
               toImage || !fromRun) {
      // A chain that ran through the whole last run is read to its end next.
      if (i > 0 && runLength > 0) {
        nextRun = runUsed >= runLength ? maxRun : std::max(firstRun_, 2 * runUsed);
      }
      // Read in order, the run reaches past the chain's end into the chains behind it.
      const std::int32_t left = i == 0 ? firstRun_ : count - i;
      const std::int32_t want = behindLast ? std::max(left, firstRun_) : left;
      const std::int32_t toEnd = blocks_ - at / blockSize_;
      const std::int32_t length = std::min({want, nextRun, maxRun, toEnd});
      runUsed = 0;
      runLength = toImage ? io_.LoadIntoImage(BlockIndex(at), length) : 0;
      if (runLength > 0) {
        b = io_.HeldBlock(BlockIndex(at));
        loadedFrom = at;
        loadedTo = std::int64_t{at} + std::int64_t{runLength} * blockSize_;
        ++runUsed;
      } else {
        // Also when the image took none of it (a block the file holds only part of): the
        // read into run_ reports that.
        ReadRun(at, length);
        runLength = length;
      }
    }
    if (b == nullptr) {
      b = run_.data() + (at - runStart_);
      ++runUsed;
    }
    const TBlockHeader h{Get32(b + 4 * wNext),  Get32(b + 4 * wPrevious), Get32(b + 4 * wUsed),
                         Get32(b + 4 * wOwner), Get32(b + 4 * wTotal),    Get32(b + 4 * wField)};
    if (i == 0) {
      if (h.Previous != -1 || h.Owner < 0 || h.Total <= 0 || !IsBlobField(h.Field)) {
        Fail(brokenText);
      }
      count = ExpectedBlocks(h.Total);
      // Block 0 is the header, so a chain has at most blocks_ - 1 blocks.
      if (count > blocks_ - 1) Fail(brokenText);
      chain.Head = {h.Owner, h.Total, h.Field};
      chain.Blocks.reserve(static_cast<std::size_t>(std::min(count, 4096)));
      if (data != nullptr) {
        data->clear();
        // A small blob is sized at once and its blocks copied into place; a large one is
        // appended to block by block, which spares zero-filling megabytes first.
        if (count <= maxImageChain) {
          data->resize(static_cast<std::size_t>(h.Total));
          out = data->data();
        } else {
          data->reserve(static_cast<std::size_t>(h.Total));
        }
      }
    } else if (h.Owner != -1 || h.Total != chain.Head.Size || h.Field != chain.Head.Field) {
      Fail(brokenText);
    } else if (h.Previous != chain.Blocks.back()) {
      // The header words are read already: `b` stays valid, IsOldCopy leaves run_ alone
      // and loads into the image only blocks the file holds as `b` shows them.
      if (!IsOldCopy(h.Previous, chain.Blocks.back())) Fail(brokenText);
      chain.StaleLinks.push_back(static_cast<std::size_t>(i));
      lost_ = true;  // the old copy is reached by nothing: the close gives it back
    }
    const bool last = i == count - 1;
    const std::int32_t used = last ? chain.Head.Size - i * DataSize() : DataSize();
    if (h.Used != used || (last ? h.Next != -1 : h.Next < 0)) Fail(brokenText);
    if (out != nullptr) {
      std::memcpy(out, b + kBlockHeaderSize, static_cast<std::size_t>(used));
      out += used;
    } else if (data != nullptr) {
      data->insert(data->end(), b + kBlockHeaderSize, b + kBlockHeaderSize + used);
    }
    if (blocks != nullptr) blocks->insert(blocks->end(), b, b + blockSize_);
    chain.Blocks.push_back(at);
    at = h.Next;
  }
  nextChain_ = std::int64_t{chain.Blocks.back()} + blockSize_;
  lastChainLarge_ = count > maxImageChain;
  return chain;
}

bool TBlobFile::WantsImage(std::int32_t offset, bool chainStart, bool inRun) const {
  return io_.HasImage() && offset < readTo_ && (!inRun || runPassed_) &&
         !(chainStart && lastChainLarge_) && io_.HasRoomFor(BlockIndex(offset));
}

// The same checks as WalkChain's, on a small chain whose every block the image holds,
// without the bookkeeping of runs and block lists: the common read of a small blob. It
// changes nothing but `data` unless the whole chain passed; anything else (a block not
// held, a large chain, any check failing, a stale back link) is left to WalkChain, which
// reads it again and reports what it finds.
bool TBlobFile::ReadHeldChain(std::int32_t reference, std::vector<std::uint8_t>& data,
                              TBlobHeader& head) {
  if (!io_.HasImage() || !IsBlockOffset(reference)) return false;
  if (reference < runStart_) runPassed_ = true;
  const std::uint8_t* b = io_.HeldBlock(BlockIndex(reference));
  if (b == nullptr) return false;
  const std::int32_t total = Get32(b + 4 * wTotal);
  const std::int32_t owner = Get32(b + 4 * wOwner);
  const std::int32_t field = Get32(b + 4 * wField);
  if (Get32(b + 4 * wPrevious) != -1 || owner < 0 || total <= 0 || !IsBlobField(field)) {
    return false;
  }
  const std::int32_t count = ExpectedBlocks(total);
  if (count > limits_.MaxImageChain || count > blocks_ - 1) return false;
  // Blobs of one size (the usual case) leave the buffer's size as it is: no call.
  if (data.size() != static_cast<std::size_t>(total)) data.resize(static_cast<std::size_t>(total));
  std::uint8_t* out = data.data();
  std::int32_t at = reference;
  std::int32_t previous = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (!IsBlockOffset(at)) return false;
      b = io_.HeldBlock(BlockIndex(at));
      if (b == nullptr || Get32(b + 4 * wPrevious) != previous || Get32(b + 4 * wOwner) != -1 ||
          Get32(b + 4 * wTotal) != total || Get32(b + 4 * wField) != field) {
        return false;
      }
    }
    const bool last = i == count - 1;
    const std::int32_t used = last ? total - i * DataSize() : DataSize();
    const std::int32_t next = Get32(b + 4 * wNext);
    if (Get32(b + 4 * wUsed) != used || (last ? next != -1 : next < 0)) return false;
    std::memcpy(out, b + kBlockHeaderSize, static_cast<std::size_t>(used));
    out += used;
    previous = at;
    at = next;
  }
  // The read-ahead state moves on as WalkChain's would.
  const bool behindLast = std::int64_t{reference} >= nextChain_ &&
                          std::int64_t{reference} - nextChain_ < std::int64_t{firstRun_} * blockSize_;
  firstRun_ = behindLast ? std::min(2 * firstRun_, limits_.MaxFirstRun) : kFirstRunBlocks;
  nextChain_ = std::int64_t{previous} + blockSize_;
  lastChainLarge_ = false;
  head = {owner, total, field};
  return true;
}

bool TBlobFile::IsOldCopy(std::int32_t stale, std::int32_t block) {
  if (!IsBlockOffset(stale) || stale == block) return false;
  const auto size = static_cast<std::size_t>(blockSize_);
  std::vector<std::uint8_t> a(size), b(size);
  io_.ReadAt(stale, a.data(), size);
  io_.ReadAt(block, b.data(), size);
  return a == b;
}

void TBlobFile::RepairBackLinks(TChain& chain) {
  for (const std::size_t i : chain.StaleLinks) {
    io_.WriteWord(chain.Blocks[i], wPrevious, chain.Blocks[i - 1]);
  }
  chain.StaleLinks.clear();
}

// The two reads below keep the list of the chain's blocks for the next walk, which then
// allocates nothing for it.
TBlobHeader TBlobFile::ReadHeader(std::int32_t reference) {
  TChain chain = WalkChain(reference, EngineText::kBlobCorrupted);
  spareBlocks_.swap(chain.Blocks);
  return chain.Head;
}

TBlobHeader TBlobFile::ReadBlob(std::int32_t reference, std::vector<std::uint8_t>& data) {
  TBlobHeader head;
  if (ReadHeldChain(reference, data, head)) return head;
  TChain chain = WalkChain(reference, EngineText::kBlobCorrupted, &data);
  spareBlocks_.swap(chain.Blocks);
  return chain.Head;
}

// ---------------------------------------------------------------------------------------
// Free blocks

// The 5 new blocks are written in one call and linked in after; a write that fails
// cuts the file back and ends the chain where it ended (best effort), so no half-added
// blocks stay behind unreached.
void TBlobFile::AddFreeBlocks() {
  const std::int64_t first = std::int64_t{blocks_} * blockSize_;
  if (first + std::int64_t{kGrowthBlocks} * blockSize_ > std::numeric_limits<std::int32_t>::max()) {
    Fail(EngineText::kBlobFull);
  }
  const auto b = static_cast<std::int32_t>(first);
  if (!free_.empty() && *free_.rbegin() >= b) {
    Fail(EngineText::BlobFreeBlockPastEnd(io_.Path(), *free_.rbegin(), b));
  }
  const auto size = static_cast<std::size_t>(blockSize_);
  writing_.assign(kGrowthBlocks * size, 0);
  for (std::int32_t i = 0; i < kGrowthBlocks; ++i) {
    const std::int32_t at = b + i * blockSize_;
    TBlobBlockIO::PutHeader(writing_.data() + static_cast<std::size_t>(i) * size,
                   {-1, -1, -1, -1, i + 1 < kGrowthBlocks ? at + blockSize_ : -1, -1});
  }
  const std::int32_t last = free_.empty() ? -1 : *free_.rbegin();
  try {
    io_.WriteAt(first, writing_.data(), writing_.size());
    if (last == -1) {
      io_.WriteFreeHead(b);
    } else {
      io_.WriteWord(last, wTotal, b);
    }
  } catch (...) {
    // The link goes back and the new blocks go again, each as far as the file lets it:
    // new blocks left behind an unlinked chain would be blocks nothing reaches.
    try {
      if (last == -1) {
        io_.WriteFreeHead(-1);
      } else {
        io_.WriteWord(last, wTotal, -1);
      }
    } catch (...) {
      lost_ = true;  // the first failure is the one reported
    }
    try {
      if (io_.Size() > first) io_.Truncate(first);
    } catch (...) {
      lost_ = true;
    }
    throw;
  }
  blocks_ += kGrowthBlocks;
  for (std::int32_t i = 0; i < kGrowthBlocks; ++i) free_.insert(b + i * blockSize_);
}

void TBlobFile::FreeBlock(std::int32_t offset) {
  if (!free_.insert(offset).second) Fail(EngineText::BlobBlockAlreadyFree(io_.Path(), offset));
  const auto it = free_.find(offset);
  const auto after = std::next(it);
  io_.WriteHeader(offset, {-1, -1, -1, -1, after == free_.end() ? -1 : *after, -1});
  if (it == free_.begin()) {
    io_.WriteFreeHead(offset);
  } else {
    io_.WriteWord(*std::prev(it), wTotal, offset);
  }
}

std::int32_t TBlobFile::TakeFirstFree() {
  const std::int32_t at = *free_.begin();
  free_.erase(free_.begin());
  return at;
}

// Writes `size` bytes as a chain of blocks taken from the front of the free list; every
// block carries `total` and `field`, the first `owner` and `previous`. Returns the first
// block.
//
// The blocks are those that taking them one at a time would give: before each block
// is taken at least 5 must be free, else 5 are added at the end of the file. Growth
// only appends behind the list and blocks are taken from its front, so the plan is
// made first and then written with few calls, in an order that keeps the file sound
// at every step:
//  1. the blocks added at the end (the chain's blocks among them, then the new free
//     blocks, linked in ascending order) in one call: nothing reaches them yet;
//  2. the last free block that stays links to the first new one;
//  3. the head of the free chain skips the blocks taken from it;
//  4. the chain's blocks taken from the list, one call per run of consecutive blocks.
// A write that fails part-way thus leaves lost blocks (the close reclaims them), never
// a free chain running into data.
std::int32_t TBlobFile::WriteChain(const std::uint8_t* data, std::int32_t size, std::int32_t total,
                                   std::int32_t field, std::int32_t owner, std::int32_t previous) {
  const std::int32_t count = ExpectedBlocks(size);
  auto available = static_cast<std::int32_t>(free_.size());
  std::int32_t growths = 0;
  for (std::int32_t i = 0; i < count; ++i, --available) {
    if (available < kGrowthBlocks) {
      ++growths;
      available += kGrowthBlocks;
    }
  }
  const std::int64_t firstNew = std::int64_t{blocks_} * blockSize_;
  const std::int32_t added = growths * kGrowthBlocks;
  // A small blob's blocks stay in the image (where it has room), ready for its reads.
  const bool keep = ExpectedBlocks(total) <= limits_.MaxImageChain;
  if (firstNew + std::int64_t{added} * blockSize_ > std::numeric_limits<std::int32_t>::max()) {
    Fail(EngineText::kBlobFull);
  }
  if (added > 0 && !free_.empty() && *free_.rbegin() >= firstNew) {
    Fail(EngineText::BlobFreeBlockPastEnd(io_.Path(), *free_.rbegin(), firstNew));
  }
  const auto fromList = static_cast<std::int32_t>(std::min<std::size_t>(free_.size(), count));
  const std::int32_t newInChain = count - fromList;
  std::vector<std::int32_t> blocks;
  blocks.reserve(static_cast<std::size_t>(count));
  auto it = free_.begin();
  for (std::int32_t i = 0; i < fromList; ++i, ++it) blocks.push_back(*it);
  for (std::int32_t i = 0; i < newInChain; ++i) {
    blocks.push_back(static_cast<std::int32_t>(firstNew) + i * blockSize_);
  }

  // Every block image to write: the chain's blocks in chain order, then the new free ones.
  const auto b = static_cast<std::size_t>(blockSize_);
  const std::int32_t images = count + (added - newInChain);
  writing_.assign(static_cast<std::size_t>(images) * b, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t* image = writing_.data() + static_cast<std::size_t>(i) * b;
    const std::int32_t done = i * DataSize();
    const std::int32_t used = std::min(size - done, DataSize());
    TBlobBlockIO::PutHeader(image, {i + 1 < count ? blocks[static_cast<std::size_t>(i) + 1] : -1,
                           i == 0 ? previous : blocks[static_cast<std::size_t>(i) - 1], used,
                           i == 0 ? owner : -1, total, field});
    std::memcpy(image + kBlockHeaderSize, data + done, static_cast<std::size_t>(used));
  }
  for (std::int32_t i = newInChain; i < added; ++i) {
    const std::int32_t at = static_cast<std::int32_t>(firstNew) + i * blockSize_;
    const std::int32_t link = i + 1 < added ? at + blockSize_ : -1;
    std::uint8_t* image = writing_.data() + static_cast<std::size_t>(count + i - newInChain) * b;
    TBlobBlockIO::PutHeader(image, {-1, -1, -1, -1, link, -1});
  }

  // 1. The blocks added at the end.
  if (added > 0) {
    io_.WriteAt(firstNew, writing_.data() + static_cast<std::size_t>(fromList) * b,
            static_cast<std::size_t>(added) * b, keep);
    blocks_ += added;
  }
  for (std::int32_t i = 0; i < fromList; ++i) free_.erase(free_.begin());
  const std::int32_t firstNewFree = static_cast<std::int32_t>(firstNew) + newInChain * blockSize_;
  // 2. A free block that stays links to the new ones (only when none of them is taken).
  if (added > 0 && !free_.empty()) io_.WriteWord(*free_.rbegin(), wTotal, firstNewFree);
  for (std::int32_t i = newInChain; i < added; ++i) {
    free_.insert(firstNewFree + (i - newInChain) * blockSize_);
  }
  // 3. The head.
  io_.WriteFreeHead(free_.empty() ? -1 : *free_.begin());
  // 4. The blocks taken from the list, by runs of consecutive blocks.
  for (std::int32_t i = 0; i < fromList;) {
    const std::int32_t start = blocks[static_cast<std::size_t>(i)];
    std::int32_t run = 1;
    while (i + run < fromList &&
           blocks[static_cast<std::size_t>(i + run)] == start + run * blockSize_) {
      ++run;
    }
    io_.WriteAt(start, writing_.data() + static_cast<std::size_t>(i) * b,
            static_cast<std::size_t>(run) * b, keep);
    i += run;
  }
  if (writing_.size() > (std::size_t{4} << 20)) {
    writing_.clear();
    writing_.shrink_to_fit();
  }
  return blocks.front();
}

// ---------------------------------------------------------------------------------------
// Blob operations

std::int32_t TBlobFile::WriteBlob(const std::uint8_t* data, std::int32_t size, std::int32_t field,
                                  std::int32_t record) {
  RequireWritable();
  if (size < 0) Fail(EngineText::kBlobSize);
  if (size == 0) return -1;
  if (!IsBlobField(field) || record < 0) Fail(EngineText::kBlobMismatch);
  return Guarded(Keep({}), [&] { return WriteChain(data, size, size, field, record, -1); });
}

std::int32_t TBlobFile::ReplaceBlob(std::int32_t reference, const std::uint8_t* data,
                                    std::int32_t size, std::int32_t owner, std::int32_t field) {
  RequireWritable();
  if (size == 0) Fail(EngineText::kBlobZeroUpdate);
  if (size < 0) Fail(EngineText::kBlobSize);
  const TChain chain = WalkChain(reference, EngineText::kBlobUpdate);
  if (chain.Head.Owner != owner || chain.Head.Field != field) Fail(EngineText::kBlobMismatch);
  return Guarded(Keep({}), [&] { return WriteChain(data, size, size, field, owner, -1); });
}

void TBlobFile::UpdateBlob(std::int32_t reference, const std::uint8_t* data, std::int32_t size,
                           std::int32_t owner, std::int32_t field) {
  RequireWritable();
  if (size == 0) Fail(EngineText::kBlobZeroUpdate);
  if (size < 0) Fail(EngineText::kBlobSize);
  TChain chain = WalkChain(reference, EngineText::kBlobUpdate);
  if ((owner >= 0 && chain.Head.Owner != owner) || (field >= 0 && chain.Head.Field != field)) {
    Fail(EngineText::kBlobMismatch);
  }
  // A block rewritten in place is no longer the same as its old copy: links first.
  RepairBackLinks(chain);
  Guarded(Keep(chain.Blocks), [&] { RewriteChain(chain, data, size); });
}

// UpdateBlob's writes, after the old chain passed its checks.
void TBlobFile::RewriteChain(const TChain& chain, const std::uint8_t* data, std::int32_t size) {
  const auto oldCount = static_cast<std::int32_t>(chain.Blocks.size());
  const std::int32_t newCount = ExpectedBlocks(size);
  const std::int32_t kept = std::min(oldCount, newCount);
  for (std::int32_t i = 0; i < kept; ++i) {
    const std::int32_t at = chain.Blocks[static_cast<std::size_t>(i)];
    const std::int32_t used = std::min(size - i * DataSize(), DataSize());
    std::fill(block_.begin(), block_.end(), std::uint8_t{0});
    Put32(block_.data() + 4 * wNext,
          i + 1 < kept ? chain.Blocks[static_cast<std::size_t>(i) + 1] : -1);
    Put32(block_.data() + 4 * wPrevious,
          i == 0 ? -1 : chain.Blocks[static_cast<std::size_t>(i) - 1]);
    Put32(block_.data() + 4 * wUsed, used);
    Put32(block_.data() + 4 * wOwner, i == 0 ? chain.Head.Owner : -1);
    Put32(block_.data() + 4 * wTotal, size);
    Put32(block_.data() + 4 * wField, chain.Head.Field);
    std::memcpy(block_.data() + kBlockHeaderSize, data + std::int64_t{i} * DataSize(),
                static_cast<std::size_t>(used));
    io_.WriteAt(at, block_.data(), block_.size());
  }
  const std::int32_t lastKept = chain.Blocks[static_cast<std::size_t>(kept) - 1];
  if (newCount > oldCount) {
    const std::int32_t rest = kept * DataSize();
    const std::int32_t tail =
        WriteChain(data + rest, size - rest, size, chain.Head.Field, -1, lastKept);
    io_.WriteWord(lastKept, wNext, tail);
  }
  for (std::int32_t i = kept; i < oldCount; ++i)
    FreeBlock(chain.Blocks[static_cast<std::size_t>(i)]);
}

void TBlobFile::FreeBlob(std::int32_t reference) {
  RequireWritable();
  // Whoever frees a blob no longer names it: one that cannot be freed is left unreached.
  try {
    FreeChain(reference);
  } catch (...) {
    lost_ = true;
    throw;
  }
}

void TBlobFile::FreeChain(std::int32_t reference) {
  std::vector<std::uint8_t> images;
  const TChain chain = WalkChain(reference, EngineText::kBlobCorrupted, nullptr, &images);
  for (const std::int32_t at : chain.Blocks) {
    if (free_.count(at) != 0) Fail(EngineText::BlobBlockAlreadyFree(io_.Path(), at));
  }
  TRollback rollback = Keep({});
  const auto b = static_cast<std::size_t>(blockSize_);
  for (std::size_t i = 0; i < chain.Blocks.size(); ++i) {
    const auto from = images.begin() + static_cast<std::ptrdiff_t>(i * b);
    rollback.Blocks.emplace_back(
        chain.Blocks[i], std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(b)));
  }
  Guarded(rollback, [&] { FreeBlocks(rollback.Blocks); });
}

// Frees the blocks kept in `blocks` (offset and whole image each) as freeing them one at
// a time would, with fewer calls: every freed block gets its free header (its data
// area keeps what it held), written in runs of consecutive blocks, before the free
// chain is pointed at them; then each group of freed blocks that follows a block that
// stays (or the head) is linked in with one word. The chain on disk stays sound after
// every call: a freed block is reached only once its header is written.
void TBlobFile::FreeBlocks(
    const std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>>& blocks) {
  std::vector<std::pair<std::int32_t, const std::vector<std::uint8_t>*>> sorted;
  for (const auto& [at, image] : blocks) sorted.emplace_back(at, &image);
  std::sort(sorted.begin(), sorted.end());
  std::set<std::int32_t> after = free_;
  for (const auto& entry : sorted) after.insert(entry.first);

  const auto b = static_cast<std::size_t>(blockSize_);
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t run = 1;
    while (i + run < sorted.size() &&
           sorted[i + run].first == sorted[i].first + static_cast<std::int32_t>(run) * blockSize_) {
      ++run;
    }
    writing_.resize(run * b);
    for (std::size_t k = 0; k < run; ++k) {
      std::uint8_t* image = writing_.data() + k * b;
      std::memcpy(image, sorted[i + k].second->data(), b);
      const auto next = after.upper_bound(sorted[i + k].first);
      TBlobBlockIO::PutHeader(image, {-1, -1, -1, -1, next == after.end() ? -1 : *next, -1});
    }
    io_.WriteAt(sorted[i].first, writing_.data(), run * b);
    i += run;
  }
  std::set<std::int32_t> freed;
  for (const auto& entry : sorted) freed.insert(entry.first);
  for (const std::int32_t at : freed) {
    const auto it = after.find(at);
    if (it != after.begin() && freed.count(*std::prev(it)) != 0) continue;  // linked by its group
    if (it == after.begin()) {
      io_.WriteFreeHead(at);
    } else {
      io_.WriteWord(*std::prev(it), wTotal, at);
    }
  }
  free_ = std::move(after);
}

TBlobFile::TRollback TBlobFile::Keep(const std::vector<std::int32_t>& blocks) {
  TRollback rollback;
  rollback.Free = free_;
  rollback.BlockCount = blocks_;
  for (const std::int32_t at : blocks) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blockSize_));
    io_.ReadAt(at, bytes.data(), bytes.size());
    rollback.Blocks.emplace_back(at, std::move(bytes));
  }
  return rollback;
}

TBlobFile::TRollback TBlobFile::KeepForRollback(const std::vector<std::int32_t>& references) {
  std::vector<std::int32_t> blocks;
  for (const std::int32_t reference : references) {
    try {
      const TChain chain = WalkChain(reference, EngineText::kBlobCorrupted);
      blocks.insert(blocks.end(), chain.Blocks.begin(), chain.Blocks.end());
    } catch (const EBlobError&) {
      // Left out: see the header.
    }
  }
  return Keep(blocks);
}

void TBlobFile::TakeBack(const TRollback& rollback) {
  RequireWritable();
  try {
    Restore(rollback);
  } catch (...) {
    lost_ = true;
    throw;
  }
}

void TBlobFile::Restore(const TRollback& rollback) {
  for (const auto& [at, bytes] : rollback.Blocks) io_.WriteAt(at, bytes.data(), bytes.size());
  // Blocks added since (even by a growth that failed half-way) served only the change
  // taken back: the file is cut back to its former length.
  try {
    const std::int64_t former = std::int64_t{rollback.BlockCount} * blockSize_;
    if (io_.Size() > former) io_.Truncate(former);
  } catch (const EInOutError& e) {
    Fail(e.Message());
  }
  blocks_ = rollback.BlockCount;
  free_ = rollback.Free;
  WriteFreeChain();
}

void TBlobFile::SetOwner(std::int32_t reference, std::int32_t record) {
  RequireWritable();
  if (record < 0) Fail(EngineText::kBlobMismatch);
  TChain chain = WalkChain(reference, EngineText::kBlobCorrupted);
  // The first block with a new owner is no longer the same as an old copy of it.
  RepairBackLinks(chain);
  io_.WriteWord(reference, wOwner, record);
}

void TBlobFile::Empty() {
  RequireWritable();
  std::fill(block_.begin(), block_.end(), std::uint8_t{0});
  Put32(block_.data(), blockSize_);
  Put32(block_.data() + 4, -1);
  try {
    io_.WriteAt(0, block_.data(), block_.size());
    io_.Truncate(blockSize_);
  } catch (const EInOutError& e) {
    lost_ = true;
    Fail(e.Message());
  } catch (...) {
    lost_ = true;
    throw;
  }
  blocks_ = 1;
  free_.clear();
  lost_ = false;  // nothing is left to lose
}

// ---------------------------------------------------------------------------------------
// Trim

// Marks the blocks of every chain a live record names, after checking each: a chain
// that fails its checks, names another owner or field, or shares a block with another
// chain or the free list is damage, and the trim stops before writing anything.
std::vector<bool> TBlobFile::LiveBlocks(const std::vector<TBlobReference>& references) {
  std::vector<bool> live(static_cast<std::size_t>(blocks_), false);
  std::vector<TChain> stale;
  for (const TBlobReference& r : references) {
    if (!IsBlockOffset(r.Reference)) Fail(EngineText::kBlobCorrupted);
    TChain chain = WalkChain(r.Reference, EngineText::kBlobCorrupted);
    if (chain.Head.Owner != r.Record || chain.Head.Field != r.Field) Fail(EngineText::kBlobCorrupted);
    for (const std::int32_t b : chain.Blocks) {
      const auto index = static_cast<std::size_t>(b / blockSize_);
      if (live[index] || free_.count(b) != 0) Fail(EngineText::kBlobCorrupted);
      live[index] = true;
    }
    if (!chain.StaleLinks.empty()) stale.push_back(std::move(chain));
  }
  // Only once every chain passed: the old copies become free blocks below.
  for (TChain& chain : stale) RepairBackLinks(chain);
  return live;
}

// The file's whole blocks, as the file now is.
void TBlobFile::CountBlocks() {
  std::int64_t size = 0;
  try {
    size = io_.Size();
  } catch (const EInOutError& e) {
    Fail(e.Message());
  }
  if (size % blockSize_ != 0) Fail(EngineText::kBlobParity);
  blocks_ = static_cast<std::int32_t>(size / blockSize_);
  std::erase_if(free_, [&](std::int32_t at) { return at / blockSize_ >= blocks_; });
}

// Copies block `from` whole to `to` and points its neighbours (or, for a first block,
// its record) at the copy: first the forward link, which a walk follows, so it only
// ever reaches whole blocks; then the back link of the block after, which until then
// names `from`, an identical copy (see BlobFile.h).
void TBlobFile::MoveBlock(std::int32_t from, std::int32_t to) {
  io_.ReadAt(from, block_.data(), block_.size());
  io_.WriteAt(to, block_.data(), block_.size());
  const std::int32_t next = Get32(block_.data() + 4 * wNext);
  const std::int32_t previous = Get32(block_.data() + 4 * wPrevious);
  if (previous != -1) {
    io_.WriteWord(previous, wNext, to);
  } else {
    records_->ChangeReference(Get32(block_.data() + 4 * wOwner), Get32(block_.data() + 4 * wField),
                              to);
  }
  if (next != -1) io_.WriteWord(next, wPrevious, to);
}

void TBlobFile::Trim() {
  RequireWritable();
  if (records_ == nullptr) Fail(EngineText::kBlobNoTable);
  CountBlocks();
  const std::vector<bool> live = LiveBlocks(records_->References());
  const auto liveCount = static_cast<std::int32_t>(std::count(live.begin(), live.end(), true));
  const std::int32_t target = 1 + liveCount + kGrowthBlocks;
  // Everything no live record reaches becomes free, below the cut first.
  free_.clear();
  for (std::int32_t k = 1; k < std::min(target, blocks_); ++k) {
    if (!live[static_cast<std::size_t>(k)]) free_.insert(k * blockSize_);
  }
  // The stored free chain runs through blocks about to be filled: unlink it first, so a
  // trim that fails part-way leaves lost blocks behind, not a chain running into data.
  io_.WriteFreeHead(-1);
  for (std::int32_t k = target; k < blocks_; ++k) {
    if (!live[static_cast<std::size_t>(k)]) continue;
    if (free_.empty()) Fail(EngineText::kBlobCorrupted);
    const std::int32_t to = TakeFirstFree();
    MoveBlock(k * blockSize_, to);
  }
  // The free blocks' headers, then the cut, and the head last: until the head is written
  // the file has no free chain, and an open after a kill trims again.
  WriteFreeBlockHeaders();
  // A file with 5 free blocks or fewer has nothing to cut; it only got its lost ones back.
  if (target < blocks_) {
    if (static_cast<std::int32_t>(free_.size()) != kGrowthBlocks) {
      Fail(EngineText::BlobTrim(free_.size()));
    }
    try {
      io_.Truncate(std::int64_t{target} * blockSize_);
    } catch (const EInOutError& e) {
      Fail(e.Message());
    }
    blocks_ = target;
  }
  io_.WriteFreeHead(free_.empty() ? -1 : *free_.begin());
  lost_ = false;
}

// ---------------------------------------------------------------------------------------
// TBlob

TBlob::TBlob(std::int32_t field, std::int32_t fieldOffset)
    : field_(field), fieldOffset_(fieldOffset), token_(NextToken()) {}

void TBlob::Load(TBlobFile& file, std::int32_t record, const std::uint8_t* image) {
  if (state_ != bsNotLoaded && record_ == record) return;
  if (HasBlob(image)) {
    // Read into the spare buffer, which becomes the contents only when the read succeeds;
    // the two buffers take turns, so loading allocates only for a larger blob.
    const TBlobHeader h = file.ReadBlob(Reference(image), spare_);
    if (h.Owner != record || h.Field != field_) Fail(EngineText::kBlobMismatch);
    contents_.swap(spare_);
    // The spare buffer keeps its size: the next load of a blob as large fills it without
    // zeroing it first.
    if (spare_.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(spare_);
  } else {
    contents_.clear();
  }
  state_ = bsLoaded;
  record_ = record;
}

std::int32_t TBlob::Read(std::int32_t position, std::int32_t count, std::uint8_t* buffer) const {
  if (position < 0 || count < 0) Fail(EngineText::kBlobPositionOrCount);
  if (position >= Size()) return 0;
  const std::int32_t n = std::min(count, Size() - position);
  if (n > 0) std::memcpy(buffer, contents_.data() + position, static_cast<std::size_t>(n));
  return n;
}

std::int32_t TBlob::Write(std::int32_t position, std::int32_t count, const std::uint8_t* buffer) {
  if (position < 0 || count < 0) Fail(EngineText::kBlobPositionOrCount);
  const std::int64_t end = std::int64_t{position} + count;
  if (end > std::numeric_limits<std::int32_t>::max()) Fail(EngineText::kBlobTooLarge);
  if (count > 0) {
    if (end > Size()) contents_.resize(static_cast<std::size_t>(end), 0);
    std::memcpy(contents_.data() + position, buffer, static_cast<std::size_t>(count));
  }
  state_ = bsChanged;
  return count;
}

void TBlob::Clear() {
  contents_.clear();
  state_ = bsChanged;
}

void TBlob::Reset() {
  // The larger of the two buffers stays the spare one, with its size: the next load of a
  // blob of that size fills it without zero-filling it first.
  if (contents_.size() > spare_.size()) contents_.swap(spare_);
  contents_.clear();
  if (contents_.capacity() > kKeptCapacity) contents_.shrink_to_fit();
  if (spare_.capacity() > kKeptCapacity) std::vector<std::uint8_t>().swap(spare_);
  state_ = bsNotLoaded;
  record_ = -1;
}

bool TBlob::Store(TBlobFile& file, std::int32_t record, std::uint8_t* image,
                  std::vector<std::int32_t>* released) {
  if (state_ != bsChanged) return false;
  bool changed = false;
  if (HasBlob(image)) {
    const std::int32_t reference = Reference(image);
    if (contents_.empty()) {
      const TBlobHeader h = file.ReadHeader(reference);
      if (h.Owner != record || h.Field != field_) Fail(EngineText::kBlobMismatch);
      ClearReference(image);
    } else {
      SetReference(image, file.ReplaceBlob(reference, contents_.data(), Size(), record, field_));
    }
    if (released != nullptr) {
      released->push_back(reference);
    } else {
      file.FreeBlob(reference);
    }
    changed = true;
  } else if (!contents_.empty()) {
    SetReference(image, file.WriteBlob(contents_.data(), Size(), field_, record));
    changed = true;
  }
  state_ = bsLoaded;
  record_ = record;
  return changed;
}

std::int32_t TBlob::OwnStoredReference(TBlobFile& file, std::int32_t record,
                                       const std::uint8_t* image) const {
  if (!HasBlob(image)) return -1;
  const std::int32_t reference = Reference(image);
  TBlobHeader h;
  try {
    h = file.ReadHeader(reference);
  } catch (const EBlobError&) {
    file.NoteLostBlocks();
    return -1;
  }
  if (h.Owner != record || h.Field != field_) {
    file.NoteLostBlocks();
    return -1;
  }
  return reference;
}

void TBlob::MoveOwner(TBlobFile& file, const std::uint8_t* image, std::int32_t newRecord) const {
  if (!HasBlob(image)) return;
  const std::int32_t reference = Reference(image);
  if (file.ReadHeader(reference).Field != field_) Fail(EngineText::kBlobMismatch);
  file.SetOwner(reference, newRecord);
}

std::int32_t TBlob::Reference(const std::uint8_t* image) const {
  return Get32(image + fieldOffset_);
}

void TBlob::SetReference(std::uint8_t* image, std::int32_t reference) const {
  image[field_] = 1;
  Put32(image + fieldOffset_, reference);
}

void TBlob::ClearReference(std::uint8_t* image) const {
  image[field_] = 0;
  Put32(image + fieldOffset_, 0);
}

void TBlob::CopyReference(std::uint8_t* image, const std::uint8_t* stored) const {
  image[field_] = stored[field_];
  std::memcpy(image + fieldOffset_, stored + fieldOffset_, 4);
}
