// The memory stream on a byte vector.
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/FileStream.h"

// ---- TMemoryStream ----------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  // A seek may leave position_ past the end, so this test also keeps the subtraction below
  // positive.
  if (count <= 0 || position_ >= size) return 0;
  const std::int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Comparing count with the room left avoids overflow in position_ + count; a write that would
  // pass MaxSize stores nothing rather than a part.
  if (position_ > MaxSize || count > MaxSize - position_) return 0;
  const std::int64_t end = position_ + count;
  // Growing through SetSize zeroes any gap: with 10 bytes and position_ 15, writing 5 makes the
  // size 20 and bytes 10 to 14 zero.
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

// SeekTarget raises before position_ is assigned, so a refused seek leaves it unchanged. Targets
// past the end are accepted and do not grow the block.
std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soFromBeginning: position_ = SeekTarget(0, offset); break;
    case soFromCurrent: position_ = SeekTarget(position_, offset); break;
    case soFromEnd: position_ = SeekTarget(Size(), offset); break;
    default: throw EStreamError("Invalid stream position");
  }
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0 || size > MaxSize) throw EStreamError("Invalid stream size");
  try {
    data_.resize(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.Size();
  // The block must have its full size before ReadBuffer fills it directly; if that read raises,
  // the former contents are not restored.
  SetSize(size);
  position_ = 0;
  source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// Ignores position_ and starts at dest's current position.
void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}
