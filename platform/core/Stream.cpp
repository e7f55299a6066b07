// The shared helpers of every stream: position, size, exact reads and writes, copying.
#include "platform/core/Stream.h"

#include <algorithm>
#include <vector>

namespace {

// Upper bound on the buffer CopyFrom allocates, however long the copy is.
constexpr std::int64_t kCopyChunk = 64 * 1024;

}  // namespace

// ---- TStream ----------------------------------------------------------------

std::int64_t TStream::Position() { return Seek(0, soFromCurrent); }

std::int64_t TStream::Size() {
  const std::int64_t pos = Seek(0, soFromCurrent);
  const std::int64_t size = Seek(0, soFromEnd);
  // Puts the position back, so asking for the size does not disturb a reader or writer.
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A zero count never reaches Read, so an empty block's data pointer may be passed.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) {
    throw EWriteError("Stream write error");
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // A copy of 150000 bytes runs as 65536, 65536 and 18928; a shorter copy allocates just its own
  // length.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(count, kCopyChunk)));
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min(left, kCopyChunk);
    // Chunks already written stay in this stream when a later read or write raises.
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::int64_t TStream::SeekTarget(std::int64_t base, std::int64_t offset) {
  std::int64_t target;
  // The builtin reports overflow instead of wrapping; base 10 with offset -11 gives -1 and is
  // refused too.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    throw EStreamError("Invalid stream position");
  }
  return target;
}
