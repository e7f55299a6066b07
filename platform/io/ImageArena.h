// Memory for the in-memory images of files: pieces of one fixed size.
//
// A table's file images run to tens of megabytes and are read at random places (a
// search, a walk in key order over records spread through the data file). Held as
// thousands of separate 4 KB allocations, nearly every such read also misses the
// processor's address translation cache. TImageArena hands out pieces of one size;
// once it has handed out a large amount it takes its memory in 2 MB extents aligned to
// 2 MB, for which it asks the system for huge pages, so one translation covers hundreds
// of pieces. Small images stay in ordinary allocations and cost no more than before;
// between 256 KB and the first extent the pieces come from page-aligned chunks of 256 KB
// whose pages the system maps in one call when the chunk is taken: an image that large
// goes on filling, and a first touch of memory page by page costs a page fault each,
// far more than one call that maps them all. A piece that fills its last page nearly
// whole starts on a page of its own, so touching it maps no page of its neighbour.
//
// Pieces are not zeroed. A released piece is handed out again; all memory goes back to
// the system at Clear or destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TImageArena {
 public:
  // Bytes of one extent, and the amount handed out before the arena changes to extents.
  static constexpr std::size_t kExtentBytes = std::size_t{2} << 20;
  // The amount handed out in single allocations, and the bytes of each chunk after it
  // until the first extent.
  static constexpr std::size_t kSmallImageBytes = std::size_t{256} << 10;
  static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

  // With `populatedChunkBytes` above 0 (and at least a piece), every piece comes from
  // chunks of that size whose pages the system maps in one call when the chunk is taken,
  // instead of one page fault at a time as the pieces are first written: for an image
  // that fills quickly, where the faults cost more than the reads that fill it.
  // REQUIRES: pieceBytes > 0.
  explicit TImageArena(std::size_t pieceBytes, std::size_t populatedChunkBytes = 0);
  ~TImageArena();
  TImageArena(const TImageArena&) = delete;
  TImageArena& operator=(const TImageArena&) = delete;

  std::size_t PieceBytes() const { return pieceBytes_; }
  // A piece of PieceBytes() bytes. Raises std::bad_alloc when there is no memory.
  std::uint8_t* Allocate();
  // Gives a piece back for reuse. REQUIRES: `piece` came from Allocate and is not in use.
  void Release(std::uint8_t* piece);
  // Frees every piece at once. Pointers handed out before are invalid afterwards.
  void Clear();

 private:
  struct TFree {
    void operator()(std::uint8_t* p) const;
  };

  std::uint8_t* AllocateFromChunk();
  // Makes a new allocation of `bytes` (aligned to `alignment`, given `advice` for madvise)
  // the extent pieces are taken from; the rest of the one before is left unused.
  // Raises std::bad_alloc when there is no memory.
  void StartExtent(std::size_t alignment, std::size_t bytes, int advice);
  // The next piece of the newest extent or chunk. REQUIRES: extentLeft_ >= stride_.
  std::uint8_t* TakeFromExtent();

  static constexpr std::size_t kPage = 4096;
  // The distance from one piece of `pieceBytes` to the next in a chunk or extent.
  static std::size_t StrideFor(std::size_t pieceBytes);

  std::size_t pieceBytes_;
  std::size_t stride_;  // from one piece of a chunk or extent to the next
  std::size_t chunkBytes_;  // 0: no populated chunks
  std::size_t handedOut_ = 0;  // bytes taken for pieces, before extents
  std::vector<std::unique_ptr<std::uint8_t, TFree>> blocks_;  // allocations and extents
  std::uint8_t* extentNext_ = nullptr;  // the rest of the newest extent
  std::size_t extentLeft_ = 0;
  std::vector<std::uint8_t*> released_;
};
