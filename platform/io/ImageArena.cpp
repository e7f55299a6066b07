// Pieces of file images in ordinary allocations, then in huge-page extents (see
// ImageArena.h).
#include "platform/io/ImageArena.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

void TImageArena::TFree::operator()(std::uint8_t* p) const { std::free(p); }

TImageArena::TImageArena(std::size_t pieceBytes, std::size_t populatedChunkBytes)
    : pieceBytes_(pieceBytes),
      chunkBytes_(populatedChunkBytes >= pieceBytes ? populatedChunkBytes : 0) {}

TImageArena::~TImageArena() = default;

std::uint8_t* TImageArena::Allocate() {
  if (!released_.empty()) {
    std::uint8_t* piece = released_.back();
    released_.pop_back();
    return piece;
  }
  if (chunkBytes_ > 0) return AllocateFromChunk();
  // Pieces larger than an extent, and the first few megabytes, are allocated singly.
  if (pieceBytes_ > kExtentBytes / 2 || handedOut_ < kExtentBytes) {
    auto* piece = static_cast<std::uint8_t*>(std::malloc(pieceBytes_));
    if (piece == nullptr) throw std::bad_alloc();
    blocks_.emplace_back(piece);
    handedOut_ += pieceBytes_;
    return piece;
  }
  // A hint: the system may back the extent with one huge page (or ignore the request).
  if (extentLeft_ < pieceBytes_) StartExtent(kExtentBytes, kExtentBytes, MADV_HUGEPAGE);
  return TakeFromExtent();
}

std::uint8_t* TImageArena::AllocateFromChunk() {
  if (extentLeft_ < pieceBytes_) {
    constexpr std::size_t kPage = 4096;
    // A request: a system that cannot do it leaves the pages to be faulted in as before.
    StartExtent(kPage, (chunkBytes_ + kPage - 1) / kPage * kPage, MADV_POPULATE_WRITE);
  }
  return TakeFromExtent();
}

void TImageArena::StartExtent(std::size_t alignment, std::size_t bytes, int advice) {
  auto* extent = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, bytes));
  if (extent == nullptr) throw std::bad_alloc();
  blocks_.emplace_back(extent);
  ::madvise(extent, bytes, advice);
  extentNext_ = extent;
  extentLeft_ = bytes;
}

std::uint8_t* TImageArena::TakeFromExtent() {
  std::uint8_t* piece = extentNext_;
  extentNext_ += pieceBytes_;
  extentLeft_ -= pieceBytes_;
  return piece;
}

void TImageArena::Release(std::uint8_t* piece) {
  if (piece != nullptr) released_.push_back(piece);
}

void TImageArena::Clear() {
  released_.clear();
  blocks_.clear();
  extentNext_ = nullptr;
  extentLeft_ = 0;
  handedOut_ = 0;
}
