// A file system double that forwards to the POSIX one and refuses chosen writes.
//
// Tests of a change that fails half-way install it (SetFileSystem) and name the writes
// that are to fail: only writes to the files whose names end in one of the watched
// suffixes (every file when none is given) are counted, from 0 at the last Arm, and a
// write that fails throws a full-disk I/O error without writing anything, so the file
// shows exactly what the engine wrote before it; armed for half-written failures, it
// first puts the first half of the bytes into the file, as a disk that fills up in the
// middle of a write does. Reads, renames and the rest pass through untouched.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/io/File.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"

namespace sv_test {

class FailingWrites final : public ForwardingFileSystem {
 public:
  // The text of the error a refused write throws.
  static constexpr const char* kMessage = "write refused: no space left on device";

  // From now on the watched writes numbered in `failOn` fail; the others go through.
  // With `halfWritten` a failing write puts the first half of its bytes in first.
  void Arm(std::vector<std::string> suffixes, std::set<int> failOn, bool halfWritten = false) {
    Watch(std::move(suffixes));
    failOn_ = std::move(failOn);
    halfWritten_ = halfWritten;
  }
  // From now on every watched write from number `failFrom` on fails, like a disk that
  // has filled up. REQUIRES: failFrom >= 0.
  void ArmFrom(std::vector<std::string> suffixes, int failFrom) {
    Watch(std::move(suffixes));
    failFrom_ = failFrom;
  }
  // Lets every write through again.
  void Disarm() {
    failOn_.clear();
    failFrom_ = INT_MAX;
    halfWritten_ = false;
  }

  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }

 private:
  void Watch(std::vector<std::string> suffixes) {
    Disarm();
    suffixes_ = std::move(suffixes);
    count_ = 0;
  }
  bool Watched(const std::string& path) const {
    if (suffixes_.empty()) return true;
    for (const std::string& s : suffixes_) {
      if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0) {
        return true;
      }
    }
    return false;
  }
  // Counts a write to `path` when it is watched; true when that write is to fail.
  bool Refuses(const std::string& path) {
    if (!Watched(path)) return false;
    const int n = count_++;
    return n >= failFrom_ || failOn_.count(n) != 0;
  }

  class File final : public ForwardingFile {
   public:
    File(FailingWrites& fs, std::unique_ptr<IFile> real)
        : ForwardingFile(std::move(real)), fs_(fs) {}
    void WriteAt(std::int64_t o, const void* b, std::size_t n) override {
      if (fs_.Refuses(Path())) {
        if (fs_.halfWritten_ && n > 1) Real().WriteAt(o, b, n / 2);
        throw EInOutError(kMessage, ENOSPC);
      }
      Real().WriteAt(o, b, n);
    }

   private:
    FailingWrites& fs_;
  };

  std::vector<std::string> suffixes_;
  std::set<int> failOn_;
  int failFrom_ = INT_MAX;
  bool halfWritten_ = false;
  int count_ = 0;
};

}  // namespace sv_test
