// The write-through block image of an open file (see CachedFile.h).
#include "platform/io/CachedFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// Keeps whole blocks of a file in memory, grouped in slabs that each have a bit mask of the blocks
// held. Reads fill slabs on demand and go to the file for what the image cannot hold; writes reach
// the file first and then update the image. Slabs are not evicted: when the limit is reached,
// further ranges pass through to the file until a truncation frees some. The file size is
// remembered too, with -1 for unknown, and a failed write or truncation resets it.
TCachedFile::TCachedFile(std::unique_ptr<IFile> file, std::size_t blockSize, std::int64_t maxBytes,
                         std::size_t populatedChunkBytes)
    : file_(std::move(file)),
      blockSize_(blockSize),
      arena_(blockSize * kSlabBlocks, populatedChunkBytes) {
  const std::int64_t slabBytes = static_cast<std::int64_t>(blockSize * kSlabBlocks);
  // Rounded up, so a limit of even one byte allows one slab; zero or less turns the image off.
  maxSlabs_ = maxBytes <= 0 ? 0 : static_cast<std::size_t>((maxBytes + slabBytes - 1) / slabBytes);
}

// With create false this is a pure lookup. With create true it may resize slabs_, which moves the
// entries, so a TSlab pointer must not be kept across such a call; the Bytes it names stay where
// they are.
TCachedFile::TSlab* TCachedFile::SlabFor(std::int64_t b, bool create) {
  const auto s = static_cast<std::size_t>(b) / kSlabBlocks;
  if (s < slabs_.size() && slabs_[s].Bytes != nullptr) return &slabs_[s];
  if (!create || slabCount_ >= maxSlabs_) return nullptr;
  // Without memory the image simply holds less: a write that reached the file must not
  // fail for want of a slab, and a read then goes to the file.
  try {
    if (s >= slabs_.size()) slabs_.resize(s + 1);
    slabs_[s].Bytes = arena_.Allocate();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Fresh memory holds no file data until a read or write sets the bits.
  slabs_[s].Held = 0;
  ++slabCount_;
  return &slabs_[s];
}

// Returns null when there is no slab for the block or the file does not hold it in full; callers
// then go to the file themselves. A failing read is passed on as its exception.
std::uint8_t* TCachedFile::Block(std::int64_t b) {
  if (b < 0) return nullptr;
  TSlab* slab = SlabFor(b, true);
  if (slab == nullptr) return nullptr;
  const auto i = static_cast<std::size_t>(b) % kSlabBlocks;
  std::uint8_t* image = slab->Bytes + i * blockSize_;
  if ((slab->Held >> i & 1) != 0) return image;
  // One read fills the whole slab. Blocks held already get the bytes they hold.
  const std::int64_t first = b - static_cast<std::int64_t>(i);
  std::size_t got = 0;
  try {
    got = file_->ReadSomeAt(first * static_cast<std::int64_t>(blockSize_), slab->Bytes,
                            blockSize_ * kSlabBlocks);
  } catch (...) {
    // The failed read may have overwritten part of any block, including those held before.
    slab->Held = 0;
    throw;
  }
  const std::size_t whole = got / blockSize_;
  // With 4096-byte blocks, 10000 bytes read make 2 whole blocks and the mask 0b11; a request for
  // block 2 then gets null. Full slabs of 64 blocks need their own case because shifting a 64-bit
  // value by 64 is undefined.
  slab->Held = whole >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << whole) - 1;
  return i < whole ? image : nullptr;
}

// Fills the image for a range with one scattered read and returns how many blocks from first on
// were loaded. That can be fewer than count: when slabs run out, when the slices are used up, or
// when the file ends.
std::size_t TCachedFile::LoadBlocks(std::int64_t first, std::size_t count) {
  // One slice per slab the range reaches, as far as the image has a slab for it.
  constexpr std::size_t kMaxSlices = 64;
  TReadSlice slices[kMaxSlices];
  std::size_t sliceCount = 0;
  std::size_t blocks = 0;
  while (blocks < count && sliceCount < kMaxSlices) {
    const std::int64_t b = first + static_cast<std::int64_t>(blocks);
    TSlab* slab = SlabFor(b, true);
    if (slab == nullptr) break;
    const auto i = static_cast<std::size_t>(b) % kSlabBlocks;
    // The first slab gives its blocks from i to its end, later ones start at their first block,
    // and the last gives what is left.
    const std::size_t n = std::min(kSlabBlocks - i, count - blocks);
    // The read may leave anything in these blocks until it is known what it brought.
    slab->Held &= ~(Mask(n) << i);
    slices[sliceCount++] = {slab->Bytes + i * blockSize_, n * blockSize_};
    blocks += n;
  }
  if (blocks == 0) return 0;
  const std::size_t got =
      file_->ReadSomeScattered(first * static_cast<std::int64_t>(blockSize_), slices, sliceCount);
  // Whole blocks only: a block the file holds only part of is not held.
  std::size_t whole = std::min(got / blockSize_, blocks);
  const std::size_t loaded = whole;
  // Walks the same slabs again and looks each up anew, since creating later ones may have moved
  // the earlier entries.
  for (std::int64_t b = first; whole > 0;) {
    TSlab& slab = slabs_[static_cast<std::size_t>(b) / kSlabBlocks];
    const auto i = static_cast<std::size_t>(b) % kSlabBlocks;
    const std::size_t n = std::min(kSlabBlocks - i, whole);
    slab.Held |= Mask(n) << i;
    b += static_cast<std::int64_t>(n);
    whole -= n;
  }
  return loaded;
}

std::size_t TCachedFile::ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  const auto blockSize = static_cast<std::int64_t>(blockSize_);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const auto within = static_cast<std::size_t>(at % blockSize);
    // With 4096-byte blocks, 5000 bytes from offset 5000 take 3192 bytes of block 1 from position
    // 904, then 1808 bytes of block 2.
    const std::size_t n = std::min(blockSize_ - within, count - done);
    const std::uint8_t* block = Block(at / blockSize);
    // The file answers for all of the rest, not just this block, and its count is added to what
    // was copied.
    if (block == nullptr) return done + file_->ReadSomeAt(at, out + done, count - done);
    std::memcpy(out + done, block + within, n);
    done += n;
  }
  return done;
}

void TCachedFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  // A short read is answered by the file itself, with its own text.
  if (ReadSomeAt(offset, buffer, count) != count) file_->ReadAt(offset, buffer, count);
}

// Lends a pointer into the image instead of copying, so the range must lie within one block; null
// tells the caller to read another way. Later writes show through the pointer, and a truncation
// may release the memory behind it.
const std::uint8_t* TCachedFile::View(std::int64_t offset, std::size_t count) {
  const auto blockSize = static_cast<std::int64_t>(blockSize_);
  const auto within = static_cast<std::size_t>(offset % blockSize);
  if (offset < 0 || within + count > blockSize_) return nullptr;
  const std::uint8_t* block = Block(offset / blockSize);
  return block == nullptr ? nullptr : block + within;
}

void TCachedFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
  try {
    file_->WriteAt(offset, buffer, count);
  } catch (...) {
    // The file may hold any part of the write: its blocks are read again when needed.
    Drop(offset, static_cast<std::int64_t>(count));
    size_ = -1;
    throw;
  }
  // Grows a known size: 50 bytes written at 80 turn 100 into 130. An unknown size stays unknown
  // until Size asks the file.
  if (size_ >= 0) size_ = std::max(size_, offset + static_cast<std::int64_t>(count));
  Store(offset, static_cast<const std::uint8_t*>(buffer), count);
}

// Copies from the image without reading the file and stops at the first block not held, so the
// result may be short or 0.
std::size_t TCachedFile::ReadHeld(std::int64_t offset, void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  const auto blockSize = static_cast<std::int64_t>(blockSize_);
  std::size_t done = 0;
  while (done < count && offset >= 0) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const std::int64_t b = at / blockSize;
    const TSlab* slab = SlabFor(b, false);
    const auto i = static_cast<std::size_t>(b) % kSlabBlocks;
    if (slab == nullptr || (slab->Held >> i & 1) == 0) break;
    const auto within = static_cast<std::size_t>(at % blockSize);
    const std::size_t n = std::min(blockSize_ - within, count - done);
    std::memcpy(out + done, slab->Bytes + i * blockSize_ + within, n);
    done += n;
  }
  return done;
}

// Writes without keeping the data in the image. The blocks are dropped before the write, so no old
// bytes remain whether it succeeds or fails.
void TCachedFile::WriteAround(std::int64_t offset, const void* buffer, std::size_t count) {
  Drop(offset, static_cast<std::int64_t>(count));
  try {
    file_->WriteAt(offset, buffer, count);
  } catch (...) {
    size_ = -1;
    throw;
  }
  if (size_ >= 0) size_ = std::max(size_, offset + static_cast<std::int64_t>(count));
}

void TCachedFile::Store(std::int64_t offset, const std::uint8_t* bytes, std::size_t count) {
  const auto blockSize = static_cast<std::int64_t>(blockSize_);
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t at = offset + static_cast<std::int64_t>(done);
    const std::int64_t b = at / blockSize;
    const auto within = static_cast<std::size_t>(at % blockSize);
    const std::size_t n = std::min(blockSize_ - within, count - done);
    const bool whole = within == 0 && n == blockSize_;
    // A slab is created just for a whole block. Part of a block can only update one already held,
    // because its other bytes would be unknown.
    if (TSlab* slab = SlabFor(b, whole)) {
      const auto i = static_cast<std::size_t>(b) % kSlabBlocks;
      if ((slab->Held >> i & 1) != 0 || whole) {
        std::memcpy(slab->Bytes + i * blockSize_ + within, bytes + done, n);
        slab->Held |= std::uint64_t{1} << i;
      }
    }
    done += n;
  }
}

void TCachedFile::Drop(std::int64_t offset, std::int64_t count) {
  if (count <= 0 || offset < 0) return;
  const auto blockSize = static_cast<std::int64_t>(blockSize_);
  // The last block is that of the last byte: with 4096-byte blocks, 200 bytes from 4000 end at
  // 4199 and drop blocks 0 and 1. Slab memory is kept for reuse.
  for (std::int64_t b = offset / blockSize; b <= (offset + count - 1) / blockSize; ++b) {
    if (TSlab* slab = SlabFor(b, false)) {
      slab->Held &= ~(std::uint64_t{1} << (static_cast<std::size_t>(b) % kSlabBlocks));
    }
  }
}

// Drops the block containing from as well, as it is no longer whole: with 4096-byte blocks, from
// 10000 keeps blocks 0 and 1.
void TCachedFile::DropFrom(std::int64_t from) {
  const std::int64_t b = std::max<std::int64_t>(from, 0) / static_cast<std::int64_t>(blockSize_);
  const auto firstSlab = static_cast<std::size_t>(b) / kSlabBlocks;
  if (firstSlab >= slabs_.size()) return;
  // The slab holding block b keeps the blocks before it; every later slab goes.
  const auto keep = static_cast<std::size_t>(b) % kSlabBlocks;
  slabs_[firstSlab].Held &= keep == 0 ? 0 : (std::uint64_t{1} << keep) - 1;
  for (std::size_t s = firstSlab + (keep == 0 ? 0 : 1); s < slabs_.size(); ++s) {
    if (slabs_[s].Bytes == nullptr) continue;
    arena_.Release(slabs_[s].Bytes);
    // Makes room under the limit for new slabs elsewhere in the file.
    --slabCount_;
  }
  slabs_.resize(firstSlab + (keep == 0 ? 0 : 1));
}

std::int64_t TCachedFile::Size() {
  if (size_ < 0) size_ = file_->Size();
  return size_;
}

void TCachedFile::Truncate(std::int64_t size) {
  try {
    file_->Truncate(size);
  } catch (...) {
    // How far the failed call got is unknown, so everything from the new end on is read again when
    // needed.
    DropFrom(size);
    size_ = -1;
    throw;
  }
  DropFrom(size);
  size_ = size;
}

std::size_t TCachedFile::BlocksHeld() const {
  std::size_t held = 0;
  for (const TSlab& slab : slabs_) held += static_cast<std::size_t>(std::popcount(slab.Held));
  return held;
}
