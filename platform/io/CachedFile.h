// An open file served from an in-memory image of its blocks, written through.
//
// The index files are read far more often than they change, and a search visits the
// same few hundred pages again and again; reading each of them from the operating
// system every time costs a system call and a copy per page. TCachedFile keeps an image
// of the file in blocks of a fixed size. A block is loaded on its first read, together
// with its neighbours: the image is kept in slabs of consecutive blocks, and a slab is
// filled by one read, so walking a file costs one system call per slab. The slabs come
// from a TImageArena, so a large image lies in huge pages.
//
// The image never holds anything the file does not: every write goes to the file in the
// same call, and only after the file took it is the image changed. A write or truncate
// that fails drops the blocks it touched, so what the file holds after a half-done
// write is read again from the file; nothing the callers see changes by the cache.
// Blocks that are only partly in the file are not held (their reads go to the file).
// The image is bounded: once it holds its limit of slabs, further blocks are read from
// the file each time.
//
// The size is answered from memory once known (this open is the only writer of a file
// it holds; a failed write or truncate makes it ask the file again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/File.h"
#include "platform/io/ImageArena.h"

class TCachedFile final : public IFile {
 public:
  // Blocks per slab: the blocks one read loads together.
  static constexpr std::size_t kSlabBlocks = 32;

  // Serves `file` through an image of `blockSize`-byte blocks holding at most `maxBytes`
  // bytes (rounded up to whole slabs; 0 holds nothing).
  // `populatedChunkBytes` above 0: the image takes its memory in chunks of that size,
  // mapped in at once (see TImageArena).
  // REQUIRES: file != nullptr; blockSize > 0.
  TCachedFile(std::unique_ptr<IFile> file, std::size_t blockSize, std::int64_t maxBytes,
              std::size_t populatedChunkBytes = 0);

  void ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
  std::size_t ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) override;
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override;
  std::int64_t Size() override;
  void Truncate(std::int64_t size) override;
  void Flush() override { file_->Flush(); }
  bool TryLock(std::int64_t offset, std::int64_t length, bool exclusive) override {
    return file_->TryLock(offset, length, exclusive);
  }
  void Unlock(std::int64_t offset, std::int64_t length) override { file_->Unlock(offset, length); }
  const std::string& Path() const override { return file_->Path(); }

  // The bytes [offset, offset + count) straight from the image, when they lie inside one
  // block that is held or can be loaded; nullptr otherwise (the caller then reads them
  // with ReadAt). The pointer is valid until the next call on this object that writes,
  // truncates or loads. Raises EInOutError when loading the block fails.
  // REQUIRES: offset >= 0.
  const std::uint8_t* View(std::int64_t offset, std::size_t count);

  // The block number `block` when the image holds it, else nullptr; loads nothing. Valid
  // as a pointer from View.
  const std::uint8_t* HeldBlock(std::int64_t block) const {
    const auto s = static_cast<std::size_t>(block) / kSlabBlocks;
    const auto i = static_cast<std::size_t>(block) % kSlabBlocks;
    if (block >= 0 && s < slabs_.size() && (slabs_[s].Held >> i & 1) != 0) {
      return slabs_[s].Bytes + i * blockSize_;
    }
    return nullptr;
  }

  // Reads up to `count` bytes at `offset` from the file itself, leaving the image as it
  // is (the two agree on every block held): for one pass over a whole file, which would
  // otherwise fill the image with blocks nobody may read again.
  std::size_t ReadSomeAround(std::int64_t offset, void* buffer, std::size_t count) {
    return file_->ReadSomeAt(offset, buffer, count);
  }

  // Copies the bytes from `offset` on that the image holds, up to `count` and up to the
  // first block it does not hold; loads nothing. Returns the bytes copied.
  std::size_t ReadHeld(std::int64_t offset, void* buffer, std::size_t count);

  // True when the image holds the slab of block `block` or has room for one more.
  bool HasRoomFor(std::int64_t block) const {
    const auto s = static_cast<std::size_t>(block) / kSlabBlocks;
    return (s < slabs_.size() && slabs_[s].Bytes != nullptr) || slabCount_ < maxSlabs_;
  }

  // Loads the blocks [first, first + count) into the image with one read of the file
  // (straight into the image's memory), as far as the image has room for them from
  // `first` on, and returns how many of them it holds now from `first` on (0: no room).
  // Only blocks the read brought in whole are held: a read that comes up short holds
  // what it brought, and a read that fails holds none of the blocks it was to load
  // (and raises EInOutError). Blocks of the range held before are read again.
  // REQUIRES: first >= 0; count > 0.
  std::size_t LoadBlocks(std::int64_t first, std::size_t count);

  // Writes like WriteAt, but the image forgets the blocks the write touches instead of
  // taking its bytes: for large writes, whose copy in the image would cost more than a
  // later read of them from the file.
  void WriteAround(std::int64_t offset, const void* buffer, std::size_t count);

  // Blocks held now (tests, diagnostics).
  std::size_t BlocksHeld() const;

 private:
  struct TSlab {
    std::uint8_t* Bytes = nullptr;  // a piece of arena_, or nullptr
    std::uint64_t Held = 0;  // bit i: block i of the slab is held
  };
  static_assert(kSlabBlocks <= 64, "a slab's held blocks are one 64-bit mask");
  // The mask of a slab's first n blocks.
  static constexpr std::uint64_t Mask(std::size_t n) {
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  }

  // The image of block b, loading its slab when it is not held; nullptr when the block
  // cannot be held (only partly in the file, or the image is full).
  std::uint8_t* Block(std::int64_t b);
  TSlab* SlabFor(std::int64_t b, bool create);
  // Forgets the blocks that [offset, offset + count) touches.
  void Drop(std::int64_t offset, std::int64_t count);
  // Forgets every block from the one holding byte `from` on.
  void DropFrom(std::int64_t from);
  // After a successful write: the held blocks take the written bytes; blocks the write
  // covered whole are held from now on when their slab exists.
  void Store(std::int64_t offset, const std::uint8_t* bytes, std::size_t count);

  std::unique_ptr<IFile> file_;
  std::size_t blockSize_;
  TImageArena arena_;
  std::size_t maxSlabs_;
  std::size_t slabCount_ = 0;
  std::vector<TSlab> slabs_;
  std::int64_t size_ = -1;  // -1: not known
};
