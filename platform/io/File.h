// The one file abstraction that every engine file access goes through.
//
// The engine's files (definition, data, index and blob files) are read and written in
// whole records at known positions, so the interface offers exact positioned reads and
// writes with 64-bit offsets: a read or write that moves fewer bytes than asked is a
// failure carrying the operating system's error text, never a silent short transfer.
// Besides that: size, truncate, flush and byte-range locks (open-file-description
// locks, which belong to one open file and so also separate two opens in one process).
//
// File-system operations that touch names (open, exists, remove, rename, copy and the
// case-insensitive lookup of a file set's members) go through IFileSystem. The current
// file system is a replaceable seam: tests install a double (for instance one that
// injects faults) with SetFileSystem and restore the POSIX one with nullptr.
//
// Paths are byte strings (8-bit names); nothing here assumes UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Exception.h"

// A failed file operation; the text names the operation, the path and the system's reason.
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int errorNumber)
      : Exception(std::move(message)), errorNumber_(errorNumber) {}
  // The errno value of the failure; 0 when the failure was not a system error (a short
  // transfer at the end of a file, a name that exists already, ...).
  int ErrorNumber() const noexcept { return errorNumber_; }
  // The failure of a read of `count` bytes at `offset` of `path` that found only `got`.
  static EInOutError ShortRead(const std::string& path, std::size_t got, std::size_t count, std::int64_t offset);

 private:
  int errorNumber_;
};

// One piece of memory a scattered read fills: `Count` bytes at `Bytes`.
struct TReadSlice {
  void* Bytes = nullptr;
  std::size_t Count = 0;
};

// One open file.
class IFile {
 public:
  virtual ~IFile() = default;

  // Reads exactly `count` bytes at `offset`. REQUIRES: offset >= 0.
  // Raises EInOutError when fewer bytes are there or the read fails.
  virtual void ReadAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
  // Reads up to `count` bytes at `offset`; returns how many were read (fewer only at the
  // end of the file). Raises EInOutError on a system failure.
  virtual std::size_t ReadSomeAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
  // Reads up to the slices' total bytes at `offset` into the slices in turn, as one read
  // of consecutive bytes; returns how many were read (fewer only at the end of the file:
  // the slices past them are left as they were, except after a failure).
  // Raises EInOutError on a system failure; the slices then hold anything.
  // This one reads through ReadSomeAt into a buffer of its own and copies out, so that
  // a file that only overrides ReadSomeAt (a test double injecting faults) sees it as one
  // read; the POSIX file reads straight into the slices in one system call.
  // REQUIRES: offset >= 0; `slices` points at `sliceCount` slices.
  virtual std::size_t ReadSomeScattered(std::int64_t offset, const TReadSlice* slices,
                                        std::size_t sliceCount);
  // Writes exactly `count` bytes at `offset` (growing the file as needed).
  // Raises EInOutError when the write fails or is short.
  virtual void WriteAt(std::int64_t offset, const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Size() = 0;
  // Cuts or extends (with zero bytes) the file to `size` bytes.
  virtual void Truncate(std::int64_t size) = 0;
  // Hands written data to the storage device.
  virtual void Flush() = 0;
  // Takes an advisory lock on bytes [offset, offset + length) without waiting: shared
  // (others may take shared locks too) or exclusive. Returns false when another open of
  // the file holds a conflicting lock; raises EInOutError on other failures.
  // REQUIRES: an exclusive lock needs a file opened for writing.
  virtual bool TryLock(std::int64_t offset, std::int64_t length, bool exclusive) = 0;
  // Releases this open's lock on that byte range (closing the file releases all).
  virtual void Unlock(std::int64_t offset, std::int64_t length) = 0;
  virtual const std::string& Path() const = 0;
};

enum class FileOpenMode {
  ReadOnly,      // the file must exist
  ReadWrite,     // the file must exist
  CreateAlways,  // read-write; created, or cut to length 0 when it exists
  OpenOrCreate,  // read-write; created when missing, kept as it is when it exists
  CreateNew,     // read-write; fails when the name exists
};

// The file system: names and opens.
class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // Raises EInOutError when the file cannot be opened in that mode.
  virtual std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) = 0;
  // True when the name exists as a regular file (or a link to one).
  virtual bool Exists(const std::string& path) = 0;
  // Removes the name. Raises EInOutError on failure.
  virtual void Remove(const std::string& path) = 0;
  // Renames `from` to `to`; never replaces an existing `to` (raises EInOutError with
  // EEXIST). Across file systems the file is copied and the original removed.
  virtual void RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Copies `from` to a new file `to`; an existing `to` is refused (EEXIST) and never
  // changed; a failed copy removes the partial target.
  virtual void CopyNoReplace(const std::string& from, const std::string& to) = 0;
  // The existing file meant by `path`: `path` itself when it exists, else the one entry
  // of its folder whose name equals the last component without regard to ASCII case
  // (the first in folder order when several do); `path` unchanged when none exists.
  virtual std::string ResolveCaseInsensitive(const std::string& path) = 0;
};

// The file system all engine I/O uses: the POSIX one unless a test installed another.
IFileSystem& FileSystem();
// Installs `fs` as the current file system (nullptr restores the POSIX one).
// REQUIRES: `fs` outlives its use; not changed while files are being opened.
void SetFileSystem(IFileSystem* fs);
// The POSIX implementation (for doubles that forward to it).
IFileSystem& PosixFileSystem();

// Makes `fs` the file system FileSystem() answers on the calling thread while the object
// lives (other threads keep theirs); the one before comes back at its end. For a decorator
// that one open puts around the files it opens.
// REQUIRES: `fs` outlives the object; scopes end in the reverse order of their start.
class TFileSystemScope {
 public:
  explicit TFileSystemScope(IFileSystem& fs);
  ~TFileSystemScope();
  TFileSystemScope(const TFileSystemScope&) = delete;
  TFileSystemScope& operator=(const TFileSystemScope&) = delete;

 private:
  IFileSystem* before_;
};

// `path` with the extension of its last component replaced by `ext` (which includes its
// dot, e.g. ".svi"); a last component without a dot gets `ext` appended. Only '/'
// separates components.
std::string ChangeFileExt(std::string_view path, std::string_view ext);
