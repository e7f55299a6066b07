// The stream classes: the shared helpers of TStream, the memory stream on a byte
// vector, and the file stream on a POSIX file descriptor.
#include "platform/core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Limits how much CopyFrom holds in memory at a time.
constexpr std::int64_t kCopyChunk = 64 * 1024;

}  // namespace

// ---- TStream ----------------------------------------------------------------

std::int64_t TStream::Position() { return Seek(0, soFromCurrent); }

// Works for any stream whose Seek supports all three origins; the old position is read first
// because seeking to the end loses it.
std::int64_t TStream::Size() {
  const std::int64_t pos = Seek(0, soFromCurrent);
  const std::int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // Read may return fewer bytes than asked, and any shortfall becomes an exception here. The bytes
  // that did arrive are already in buffer and the position has moved past them.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) {
    throw EWriteError("Stream write error");
  }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  // Zero means the whole source, so a caller with a computed length of zero must skip the call. An
  // empty source gives count 0 again, and the loop does not run.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(count, kCopyChunk)));
  std::int64_t left = count;
  while (left > 0) {
    // The last round takes the remainder: 200000 bytes go as three chunks of 65536 and one of
    // 3392.
    const std::int64_t n = std::min(left, kCopyChunk);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::int64_t TStream::SeekTarget(std::int64_t base, std::int64_t offset) {
  std::int64_t target;
  // The overflow test comes first in the condition, so target is compared with zero just when the
  // sum is exact.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    throw EStreamError("Invalid stream position");
  }
  return target;
}

// ---- TMemoryStream ----------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  if (count <= 0 || position_ >= size) return 0;
  const std::int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Refuses the whole write when it would pass MaxSize; WriteBuffer then reports the 0 as
  // EWriteError.
  if (position_ > MaxSize || count > MaxSize - position_) return 0;
  const std::int64_t end = position_ + count;
  if (end > Size()) SetSize(end);
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

// Moves position_ only, never the size. With 100 bytes stored, offset -10 from the end gives 90,
// and offset 20 from the end gives 120, where Read returns 0 until a write fills the gap.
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
  // Matters when shrinking: position 80 becomes 50 if the size is cut to 50. Write calls this with
  // an end beyond position_, so its position is kept.
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  // clear alone keeps the vector's capacity; this asks for the memory to be given back.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.Size();
  SetSize(size);
  // ReadBuffer fills data_ without going through this stream's position, so it is reset here and
  // the next Read starts at the first byte.
  position_ = 0;
  source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TFileStream ------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName) {
  // Creation is matched on the whole mode value, before the low bits are looked at as an access
  // mode. It empties an existing file and opens for both reading and writing.
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EFCreateError("Cannot create file " + fileName);
    return;
  }
  int flags = O_RDONLY;
  // Just the low two bits choose the access; values other than the two cases keep O_RDONLY.
  switch (mode & 0x0003) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: break;
  }
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError("Cannot open file " + fileName);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

// Loops because read may deliver less than asked before the end of the file. A result below count
// means the end or an error was met, and ReadBuffer turns it into EReadError. A count of zero or
// less skips the loop.
std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    // Asks for at most 1 GiB per call, so a 3 GiB read takes at least three calls.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    const ssize_t n = ::read(fd_, p + done, want);
    // A signal interrupted the call before any byte was transferred, so the same request is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    // A partial write continues from p + done; on failure the count so far is returned, and
    // WriteBuffer raises when it falls short.
    const ssize_t n = ::write(fd_, p + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case soFromBeginning: break;
    case soFromCurrent: base = ::lseek(fd_, 0, SEEK_CUR); break;
    case soFromEnd: {
      struct stat info;
      // fstat gives the size without moving the descriptor, so a target refused below leaves the
      // file position as it was.
      base = ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
      break;
    }
    default: throw EStreamError("Invalid stream position");
  }
  // Both system calls signal failure with -1, which must not enter the sum as a real base.
  if (base < 0) throw EStreamError("Invalid stream position");
  const std::int64_t target = SeekTarget(base, offset);
  const off_t r = ::lseek(fd_, static_cast<off_t>(target), SEEK_SET);
  if (r < 0) throw EStreamError("Invalid stream position");
  return r;
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    throw EStreamError("Invalid stream size");
  }
  // ftruncate leaves the file offset alone. After cutting a file to 200 bytes with the position at
  // 500, this moves it to 200, matching the memory stream.
  if (Position() > size) Seek(0, soFromEnd);
}
