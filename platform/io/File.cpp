// The POSIX implementation of the engine's file abstraction.
//
// Positioned transfers use pread/pwrite (preadv for a read into several pieces of memory)
// in loops (interrupted or partial system calls are continued; only a transfer that
// cannot go on is a failure). Locks are open-file-description locks (F_OFD_SETLK), so
// two opens of one file conflict also inside one process, as two opens of a table on two
// handles must.
#include "platform/io/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// The error code is 0 because no system call failed: the file ended before `count` bytes, so there
// is no errno to pass on.
EInOutError EInOutError::ShortRead(const std::string& path, std::size_t got, std::size_t count,
                                   std::int64_t offset) {
  return EInOutError("Read " + path + ": only " + std::to_string(got) + " of " + std::to_string(count) +
                         " bytes at offset " + std::to_string(offset),
                     0);
}

namespace {

std::string SystemText(int err) { return std::strerror(err); }

// Takes the errno value as an argument so that a caller can save it before a clean-up call
// overwrites it, as Open does around close.
[[noreturn]] void RaiseIo(const std::string& what, const std::string& path, int err) {
  throw EInOutError(what + " " + path + ": " + SystemText(err), err);
}

// Owns the descriptor. Copying is deleted because two owners would close the same number twice.
// Transfers carry their own offsets, so no file position is shared between calls.
class PosixFile final : public IFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  void ReadAt(std::int64_t offset, void* buffer, std::size_t count) override {
    const std::size_t got = ReadSomeAt(offset, buffer, count);
    // ReadSomeAt raises system errors itself, so a short count here means the file ended. The
    // bytes that were there are already in the buffer when this throws.
    if (got != count) throw EInOutError::ShortRead(path_, got, count, offset);
  }

  std::size_t ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      // Continues behind what has arrived: with 8192 bytes wanted at offset 100 and 4096 brought
      // by the first call, the next asks for 4096 at offset 4196.
      const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseIo("Read", path_, errno);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // One preadv per call as a rule: a partial transfer goes on from the byte it stopped at.
  std::size_t ReadSomeScattered(std::int64_t offset, const TReadSlice* slices,
                                std::size_t sliceCount) override {
    // A working copy, since the loop below moves each piece's base and length forward. Empty
    // slices are left out, so a transfer of 0 bytes can only mean the end of the file.
    std::vector<iovec> pieces;
    pieces.reserve(sliceCount);
    for (std::size_t i = 0; i < sliceCount; ++i) {
      if (slices[i].Count > 0) pieces.push_back({slices[i].Bytes, slices[i].Count});
    }
    std::size_t done = 0;
    std::size_t first = 0;  // the piece the next transfer starts in
    while (first < pieces.size()) {
      // preadv refuses more than IOV_MAX pieces in one call, so a longer list is read over several
      // turns.
      const int n = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
      const ssize_t got = ::preadv(fd_, pieces.data() + first, n, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseIo("Read", path_, errno);
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
      // Skips the pieces filled, and the filled part of the one it stopped in.
      for (auto left = static_cast<std::size_t>(got); left > 0;) {
        // With pieces of 100 and 200 bytes and 150 read, the first piece is used up and `first`
        // becomes 1; the second then starts 50 bytes further in with 150 left.
        iovec& piece = pieces[first];
        const std::size_t take = std::min(left, piece.iov_len);
        piece.iov_base = static_cast<char*>(piece.iov_base) + take;
        piece.iov_len -= take;
        left -= take;
        if (piece.iov_len == 0) ++first;
      }
    }
    return done;
  }

  // Returns only once all `count` bytes are written. A failure part-way leaves the bytes before it
  // in the file, so after an exception callers cannot assume the old content.
  void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) override {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseIo("Write", path_, errno);
      }
      // Without this a call that writes nothing would repeat forever; it is reported as a full
      // disk.
      if (n == 0) RaiseIo("Write", path_, ENOSPC);
      done += static_cast<std::size_t>(n);
    }
  }

  std::int64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) RaiseIo("Size of", path_, errno);
    return st.st_size;
  }

  void Truncate(std::int64_t size) override {
    // A larger size grows the file with bytes that read as zeros, which TDeferredWriteSet relies
    // on when its flush extends a file beyond the last held block.
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) RaiseIo("Truncate", path_, errno);
    }
  }

  void Flush() override {
    // EINVAL means the descriptor does not support syncing, and is not treated as a failure.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) RaiseIo("Flush", path_, errno);
  }

  // An exclusive lock needs a descriptor open for writing; on a ReadOnly file fcntl answers EBADF,
  // which raises instead of returning false.
  bool TryLock(std::int64_t offset, std::int64_t length, bool exclusive) override {
    return SetLock(exclusive ? F_WRLCK : F_RDLCK, offset, length);
  }

  void Unlock(std::int64_t offset, std::int64_t length) override {
    SetLock(F_UNLCK, offset, length);
  }

  const std::string& Path() const override { return path_; }

 private:
  // Does not wait: a conflicting lock held elsewhere gives false, and other errors raise. By
  // fcntl's rules a length of 0 reaches to the end of the file, however far it grows.
  bool SetLock(short type, std::int64_t offset, std::int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required by open-file-description locks
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return false;
      RaiseIo("Lock", path_, errno);
    }
    return true;
  }

  int fd_;
  std::string path_;
};

int OpenFlags(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::ReadOnly: return O_RDONLY;
    case FileOpenMode::ReadWrite: return O_RDWR;
    case FileOpenMode::CreateAlways: return O_RDWR | O_CREAT | O_TRUNC;
    case FileOpenMode::OpenOrCreate: return O_RDWR | O_CREAT;
    case FileOpenMode::CreateNew: return O_RDWR | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// Gives a name that opendir accepts: "a/b" gives "a", "b" gives "." and "/b" gives "/", where
// cutting at the slash would leave an empty string.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Folds only A to Z, whatever the locale; other bytes, such as those of accented UTF-8 letters,
// must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class TPosixFileSystem final : public IFileSystem {
 public:
  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    // Opened without blocking, so a name that turns out to be a FIFO or a device is
    // refused below instead of waiting for a partner; a regular file then goes back to
    // ordinary blocking transfers.
    int fd;
    do {
      fd = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseIo("Open", path, errno);
    struct stat st {};
    // A directory opens without error for reading, so it has to be turned away here. Asking the
    // descriptor rather than the path judges the very file that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      RaiseIo("Open", path, EISDIR);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
      const int err = errno;
      ::close(fd);
      RaiseIo("Open", path, err);
    }
    return std::make_unique<PosixFile>(fd, path);
  }

  bool Exists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  void Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) RaiseIo("Delete", path, errno);
  }

  void RenameNoReplace(const std::string& from, const std::string& to) override {
    // The test for an existing target and the rename are one atomic step; an existing target ends
    // in the raise at the bottom.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    const int err = errno;
    if (err == EXDEV) {
      // The source is removed only after the copy is complete and flushed; a failed copy throws
      // first and leaves it in place.
      CopyNoReplace(from, to);
      Remove(from);
      return;
    }
    if (err == EINVAL || err == ENOSYS) {
      // The file system cannot rename without replacing: a hard link refuses an
      // existing target just the same.
      if (::link(from.c_str(), to.c_str()) == 0) {
        Remove(from);
        return;
      }
      if (errno == EXDEV || errno == EPERM) {
        CopyNoReplace(from, to);
        Remove(from);
        return;
      }
      RaiseIo("Rename", from + " to " + to, errno);
    }
    RaiseIo("Rename", from + " to " + to, err);
  }

  void CopyNoReplace(const std::string& from, const std::string& to) override {
    auto source = Open(from, FileOpenMode::ReadOnly);
    // Opened outside the try block: if `to` already exists this raises, and the handler that
    // deletes `to` must not run on a file this call did not create.
    auto target = Open(to, FileOpenMode::CreateNew);
    try {
      std::vector<char> chunk(1 << 16);
      std::int64_t offset = 0;
      for (;;) {
        const std::size_t n = source->ReadSomeAt(offset, chunk.data(), chunk.size());
        if (n == 0) break;
        target->WriteAt(offset, chunk.data(), n);
        offset += static_cast<std::int64_t>(n);
      }
      target->Flush();
    } catch (...) {
      target.reset();
      ::unlink(to.c_str());
      throw;
    }
  }

  std::string ResolveCaseInsensitive(const std::string& path) override {
    // An exact match wins and saves the folder scan. Otherwise only the last part of the path is
    // matched without case; the folder must be spelled exactly. When nothing fits, the path comes
    // back unchanged.
    if (Exists(path)) return path;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = FolderOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return path;
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
      if (!SameNameIgnoringCase(entry->d_name, name)) continue;
      const std::string candidate =
          slash == std::string::npos ? std::string(entry->d_name)
                                     : path.substr(0, slash + 1) + entry->d_name;
      // Passes over a folder whose name matches. If several files differ only in case, the first
      // one readdir delivers is taken, and that order is unspecified.
      if (Exists(candidate)) {
        found = candidate;
        break;
      }
    }
    ::closedir(dir);
    return found.empty() ? path : found;
  }
};

IFileSystem* g_current = nullptr;
thread_local IFileSystem* t_scoped = nullptr;

}  // namespace

// Fallback for files without their own scattered read, TCachedFile and TDeferredFile among them:
// one ReadSomeAt into a joined buffer, then dealt out in order. With slices of 4 and 6 bytes and 7
// read, they receive 4 and 3.
std::size_t IFile::ReadSomeScattered(std::int64_t offset, const TReadSlice* slices,
                                     std::size_t sliceCount) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < sliceCount; ++i) total += slices[i].Count;
  std::vector<std::uint8_t> buffer(total);
  const std::size_t got = ReadSomeAt(offset, buffer.data(), total);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < sliceCount && copied < got; ++i) {
    const std::size_t n = std::min(slices[i].Count, got - copied);
    if (n > 0) std::memcpy(slices[i].Bytes, buffer.data() + copied, n);
    copied += n;
  }
  return got;
}

IFileSystem& PosixFileSystem() {
  static TPosixFileSystem instance;
  return instance;
}

// The calling thread's scope goes first, then the process-wide setting, then POSIX. Neither
// pointer owns its object, so both must outlive their use here.
IFileSystem& FileSystem() {
  if (t_scoped != nullptr) return *t_scoped;
  return g_current != nullptr ? *g_current : PosixFileSystem();
}

// Scopes nest by remembering the previous pointer, so they must end in reverse order and on the
// thread that began them.
TFileSystemScope::TFileSystemScope(IFileSystem& fs) : before_(t_scoped) { t_scoped = &fs; }

TFileSystemScope::~TFileSystemScope() { t_scoped = before_; }

// Null brings back the POSIX file system. The pointer is unsynchronised, so it must not change
// while other threads call FileSystem.
void SetFileSystem(IFileSystem* fs) { g_current = fs; }

// `ext` brings its own dot: "d/t.dat" with ".idx" gives "d/t.idx". A dot before the last slash
// belongs to a folder, so "a.b/t" becomes "a.b/t.idx".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const auto slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = path.rfind('.');
  const std::size_t stem = (dot == std::string_view::npos || dot < nameStart) ? path.size() : dot;
  std::string result(path.substr(0, stem));
  result += ext;
  return result;
}
