// The file access of a blob file: reads through the image, writes around it, and the
// block header's encoding (see BlobBlockIO.h).
#include "engine/BlobBlockIO.h"

#include <utility>

#include "engine/EngineMessages.h"
#include "engine/Sndvldb.h"
#include "platform/core/LittleEndian.h"

namespace {

using namespace BlobBlockWord;
using LittleEndian::Get32;
using LittleEndian::Put32;

[[noreturn]] void Fail(const std::string& text) { throw EBlobError(text); }

}  // namespace

void TBlobBlockIO::Open(const std::string& path, bool readOnly) {
  try {
    file_ = FileSystem().Open(path, readOnly ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite);
  } catch (const EInOutError& e) {
    Fail(e.Message());
  }
}

void TBlobBlockIO::AttachImage(std::int32_t blockSize, std::int64_t imageBytes,
                               std::size_t chunkBytes) {
  auto image = std::make_unique<TCachedFile>(std::move(file_), static_cast<std::size_t>(blockSize),
                                              imageBytes, chunkBytes);
  image_ = image.get();
  file_ = std::move(image);
  blockSize_ = blockSize;
}

void TBlobBlockIO::Close() {
  file_.reset();
  image_ = nullptr;
}

void TBlobBlockIO::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  if (!file_) Fail(EngineText::kBlobNotOpen);
  try {
    if (image_ == nullptr) {
      file_->ReadAt(offset, buffer, count);
      return;
    }
    // What the image holds comes from memory. The rest, when it is more than one load of
    // the image, goes to the file in one call without filling the image; a read that
    // comes up short is read again through the image, which reports it with the file's
    // own text.
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::size_t held = image_->ReadHeld(offset, out, count);
    if (held == count) return;
    const auto at = offset + static_cast<std::int64_t>(held);
    const std::size_t rest = count - held;
    if (rest > TCachedFile::kSlabBlocks * static_cast<std::size_t>(blockSize_) &&
        image_->ReadSomeAround(at, out + held, rest) == rest) {
      return;
    }
    file_->ReadAt(at, out + held, rest);
  } catch (const EInOutError& e) {
    ++failures_;
    if (salvage_) throw;  // the salvaging caller stops on it instead of dropping the blob
    Fail(e.Message());
  }
}

void TBlobBlockIO::WriteAt(std::int64_t offset, const void* buffer, std::size_t count, bool keep) {
  ++writes_;  // what was read ahead may hold blocks this write changes
  try {
    if (image_ != nullptr && !keep && count >= static_cast<std::size_t>(blockSize_)) {
      image_->WriteAround(offset, buffer, count);
    } else {
      file_->WriteAt(offset, buffer, count);
    }
  } catch (const EInOutError& e) {
    ++failures_;
    Fail(e.Message());
  }
}

void TBlobBlockIO::Truncate(std::int64_t size) {
  ++writes_;
  file_->Truncate(size);
}

std::int32_t TBlobBlockIO::LoadIntoImage(std::int64_t index, std::int32_t count) {
  std::size_t held = 0;
  try {
    held = image_->LoadBlocks(index, static_cast<std::size_t>(count));
  } catch (const EInOutError& e) {
    ++failures_;
    Fail(e.Message());
  }
  return static_cast<std::int32_t>(held);
}

void TBlobBlockIO::WriteWord(std::int32_t blockOffset, int word, std::int32_t value) {
  std::uint8_t bytes[4];
  Put32(bytes, value);
  WriteAt(std::int64_t{blockOffset} + 4 * word, bytes, 4);
}

TBlobBlockHeader TBlobBlockIO::ReadHeader(std::int32_t offset) {
  std::uint8_t b[kHeaderSize];
  ReadAt(offset, b, sizeof b);
  return {Get32(b + 4 * wNext),  Get32(b + 4 * wPrevious), Get32(b + 4 * wUsed),
          Get32(b + 4 * wOwner), Get32(b + 4 * wTotal),    Get32(b + 4 * wField)};
}

void TBlobBlockIO::PutHeader(std::uint8_t* b, const TBlobBlockHeader& h) {
  Put32(b + 4 * wNext, h.Next);
  Put32(b + 4 * wPrevious, h.Previous);
  Put32(b + 4 * wUsed, h.Used);
  Put32(b + 4 * wOwner, h.Owner);
  Put32(b + 4 * wTotal, h.Total);
  Put32(b + 4 * wField, h.Field);
}

void TBlobBlockIO::WriteHeader(std::int32_t offset, const TBlobBlockHeader& h) {
  std::uint8_t b[kHeaderSize];
  PutHeader(b, h);
  WriteAt(offset, b, sizeof b);
}

void TBlobBlockIO::WriteFreeHead(std::int32_t offset) { WriteWord(0, 1, offset); }
