// The scoped installation of a file system double: the engine's file layer goes through
// the double for the life of the object and through the POSIX file system again after,
// also when a test fails half-way.
#pragma once

#include "platform/io/File.h"

namespace sv_test {

// Installs a file system for the life of the object and restores the POSIX one after.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(IFileSystem& fs) { SetFileSystem(&fs); }
  ~ScopedFileSystem() { SetFileSystem(nullptr); }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;
};

}  // namespace sv_test
