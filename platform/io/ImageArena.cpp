// Pieces of file images in ordinary allocations, then in huge-page extents (see
// ImageArena.h).
#include "platform/io/ImageArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

void TImageArena::TFree::operator()(std::uint8_t* p) const { std::free(p); }

// A piece that fills its last page nearly whole starts on a page of its own: touching it
// then maps its own pages, not one more of its neighbour's. Pieces that would leave more
// than a sixteenth of their size unused that way are packed.
std::size_t TImageArena::StrideFor(std::size_t pieceBytes) {
  const std::size_t pages = (pieceBytes + kPage - 1) / kPage * kPage;
  return pages - pieceBytes <= pieceBytes / 16 ? pages : pieceBytes;
}

TImageArena::TImageArena(std::size_t pieceBytes, std::size_t populatedChunkBytes)
    : pieceBytes_(pieceBytes),
      stride_(StrideFor(pieceBytes)),
      chunkBytes_(populatedChunkBytes >= stride_ ? populatedChunkBytes : 0) {}

TImageArena::~TImageArena() = default;

std::uint8_t* TImageArena::Allocate() {
  if (!released_.empty()) {
    std::uint8_t* piece = released_.back();
    released_.pop_back();
    return piece;
  }
  if (chunkBytes_ > 0) return AllocateFromChunk();
  // Pieces of more than half an extent, and those of a small image, are allocated singly.
  if (pieceBytes_ > kExtentBytes / 2 || handedOut_ < kSmallImageBytes) {
    auto* piece = static_cast<std::uint8_t*>(std::malloc(pieceBytes_));
    if (piece == nullptr) throw std::bad_alloc();
    blocks_.emplace_back(piece);
    handedOut_ += pieceBytes_;
    return piece;
  }
  if (extentLeft_ < stride_) {
    if (handedOut_ >= kExtentBytes) {
      // A hint: the system may back the extent with one huge page (or ignore the request).
      StartExtent(kExtentBytes, kExtentBytes, MADV_HUGEPAGE);
    } else {
      // An image past its first pieces goes on filling: a chunk's pages are mapped at once.
      StartExtent(kPage, std::max(kChunkBytes, stride_), MADV_POPULATE_WRITE);
    }
    handedOut_ += extentLeft_;
  }
  return TakeFromExtent();
}

std::uint8_t* TImageArena::AllocateFromChunk() {
  if (extentLeft_ < stride_) {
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
  extentNext_ += stride_;
  extentLeft_ -= stride_;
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
