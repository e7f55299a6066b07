// The file access of a blob file (".blb"): the open file, the in-memory image that
// serves its blocks, and the encoding of a block's 24-byte header.
//
// TBlobFile (BlobFile.h) keeps the blob format: chains, the free list, the trim. This
// part only moves bytes: it turns the file layer's failures into EBlobError (or passes
// them on as EInOutError for a file opened to salvage), counts them, and tells the
// blob file when its bytes may have changed (Writes), so that what the blob file read
// ahead is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/io/CachedFile.h"
#include "platform/io/File.h"

// Word positions in a block header.
namespace BlobBlockWord {
enum TWord { wNext = 0, wPrevious = 1, wUsed = 2, wOwner = 3, wTotal = 4, wField = 5 };
}  // namespace BlobBlockWord

// The six words of a block header (see BlobFile.h for what they mean).
struct TBlobBlockHeader {
  std::int32_t Next = -1;
  std::int32_t Previous = -1;
  std::int32_t Used = -1;
  std::int32_t Owner = -1;
  std::int32_t Total = -1;  // the next free block in a free block
  std::int32_t Field = -1;
};

class TBlobBlockIO {
 public:
  static constexpr std::int32_t kHeaderSize = 24;

  TBlobBlockIO() = default;
  TBlobBlockIO(const TBlobBlockIO&) = delete;
  TBlobBlockIO& operator=(const TBlobBlockIO&) = delete;

  // Opens `path` read-only or read-write. Raises EBlobError with the file layer's text.
  void Open(const std::string& path, bool readOnly);
  // Puts the image in front of the file: blocks of `blockSize` bytes, at most
  // `imageBytes` held, memory taken `chunkBytes` at a time. REQUIRES: IsOpen().
  void AttachImage(std::int32_t blockSize, std::int64_t imageBytes, std::size_t chunkBytes);
  // From here on a read the file layer refuses raises its own EInOutError.
  void SetSalvage() { salvage_ = true; }
  // Releases the file without writing anything.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  bool HasImage() const { return image_ != nullptr; }
  const std::string& Path() const { return file_->Path(); }
  // The file's size; raises the file layer's EInOutError.
  std::int64_t Size() const { return file_->Size(); }

  // Reads `count` bytes at `offset`, from the image where it holds them. Raises
  // EBlobError "Blob file not open" when closed, and the file layer's failures.
  void ReadAt(std::int64_t offset, void* buffer, std::size_t count);
  // Writes through the image: whole blocks pass it by (it forgets them) unless `keep`,
  // when it takes them where it has room.
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count, bool keep = false);
  // Cuts the file at `size` bytes; raises the file layer's EInOutError.
  void Truncate(std::int64_t size);
  // Counts the writes and cuts started: a read-ahead taken at one count is stale at another.
  std::uint64_t Writes() const { return writes_; }
  // How many calls of the file layer have failed since the file was opened.
  std::int64_t Failures() const { return failures_; }

  // The whole block number `index` when the image holds it already, else nullptr.
  // REQUIRES: HasImage().
  // Inline: every walk asks it for each block.
  const std::uint8_t* HeldBlock(std::int64_t index) const { return image_->HeldBlock(index); }
  // True when the image has room for block number `index`. REQUIRES: HasImage().
  bool HasRoomFor(std::int64_t index) const { return image_->HasRoomFor(index); }
  // Reads `count` blocks from block number `index` straight into the image in one call
  // and returns how many it now holds from there on (0: none). A failing read raises
  // as ReadAt does. REQUIRES: HasImage(); count > 0.
  std::int32_t LoadIntoImage(std::int64_t index, std::int32_t count);

  TBlobBlockHeader ReadHeader(std::int32_t offset);
  void WriteHeader(std::int32_t offset, const TBlobBlockHeader& header);
  // Writes one header word of the block at `blockOffset`.
  void WriteWord(std::int32_t blockOffset, int word, std::int32_t value);
  static void PutHeader(std::uint8_t* at, const TBlobBlockHeader& header);
  // Writes the second word of the header block: the first free block, -1 for none.
  void WriteFreeHead(std::int32_t offset);

 private:
  std::unique_ptr<IFile> file_;
  TCachedFile* image_ = nullptr;  // file_ as the image that serves it; none when salvaging
  std::int32_t blockSize_ = 0;    // the image's block size
  bool salvage_ = false;          // read failures pass as EInOutError
  std::uint64_t writes_ = 0;      // see Writes
  std::int64_t failures_ = 0;     // see Failures
};
