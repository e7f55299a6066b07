// The file stream on a POSIX file descriptor.
#include "platform/core/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// ---- TFileStream ------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName) {
  // fmCreate is tested as a whole value first. Its low two bits are 3, so the switch below would
  // fall to the default case and open the file read-only without creating it.
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw EFCreateError("Cannot create file " + fileName);
    return;
  }
  int flags = O_RDONLY;
  // Only the two access bits choose the flags, so share bits drop out: fmOpenReadWrite combined
  // with fmShareDenyNone is 0x0042, and the mask leaves 2, which gives O_RDWR.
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

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  // One call may deliver less than asked, so the loop goes on until count bytes are in, the file
  // ends or an error occurs. The last two both end in a short count without an exception. A count
  // of zero or less returns 0 at once.
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    const ssize_t n = ::read(fd_, p + done, want);
    // A signal that interrupts the call before any byte has moved is no failure; the same piece is
    // asked for again.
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
    // Each call is limited to 1 << 30 bytes, so a larger count is written in several pieces, with
    // done as the offset into the buffer.
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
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
      // The size comes from fstat instead of a seek to the end, so the position stays where it was
      // if the target is then refused.
      base = ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
      break;
    }
    default: throw EStreamError("Invalid stream position");
  }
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
  // ftruncate leaves the position alone. After cutting a file to 40 bytes with the position at
  // 100, the position moves to 40; otherwise the next write would leave a gap of zero bytes.
  if (Position() > size) Seek(0, soFromEnd);
}
