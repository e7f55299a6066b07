// The base of the file system doubles used by tests: every call goes to the POSIX file
// system. A double derives from it and overrides only the calls it makes fail (wrapping
// the files it opens in a ForwardingFile to reach their reads and writes), so what it
// changes stands out and the rest is the real thing.
#pragma once

#include <memory>
#include <string>

#include "platform/io/File.h"

namespace sv_test {

// A file system that hands every call to the POSIX one.
class ForwardingFileSystem : public IFileSystem {
 public:
  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return PosixFileSystem().Open(path, mode);
  }
  bool Exists(const std::string& p) override { return PosixFileSystem().Exists(p); }
  void Remove(const std::string& p) override { PosixFileSystem().Remove(p); }
  void RenameNoReplace(const std::string& a, const std::string& b) override {
    PosixFileSystem().RenameNoReplace(a, b);
  }
  void CopyNoReplace(const std::string& a, const std::string& b) override {
    PosixFileSystem().CopyNoReplace(a, b);
  }
  std::string ResolveCaseInsensitive(const std::string& p) override {
    return PosixFileSystem().ResolveCaseInsensitive(p);
  }
};

}  // namespace sv_test
