// A file system double that forwards to the POSIX one and makes one chosen operation fail.
//
// Every engine file access goes through IFileSystem/IFile, so a test that installs this
// double (SetFileSystem) can make the k-th read, write, truncate, rename or remove fail
// and see what the engine does about it. Operations are counted per kind from the last
// Arm or Count; the armed one fails as an I/O error, a full disk, or a short write (half
// the bytes really reach the file before the failure, as when a disk fills mid-write). A
// sticky fault keeps failing every later operation of its kind, like a disk that stays
// full. Copies count as renames: both put a file under a new name.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/io/File.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/ScopedFileSystem.h"

namespace sv_test {

class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  enum class Op { Read, Write, Truncate, Rename, Remove };
  static constexpr int kOpKinds = 5;
  enum class Fault { Eio, NoSpace, ShortWrite };

  // From now on operations of kind `op` are counted from 0 and number `k` fails with
  // `fault` (every later one too when `sticky`). REQUIRES: k >= 0.
  void Arm(Op op, int k, Fault fault, bool sticky = false) {
    Count();
    op_ = op;
    k_ = k;
    fault_ = fault;
    sticky_ = sticky;
    armed_ = true;
  }
  // Counts operations from 0 again without failing any.
  void Count() {
    for (int& c : counts_) c = 0;
    armed_ = false;
    fired_ = false;
  }
  void Disarm() { armed_ = false; }
  // Operations of kind `op` seen since the last Arm or Count.
  int Seen(Op op) const { return counts_[static_cast<int>(op)]; }
  // True when the armed fault has struck.
  bool Fired() const { return fired_; }

  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }
  void RenameNoReplace(const std::string& a, const std::string& b) override {
    Strike(Op::Rename, "rename " + a);
    PosixFileSystem().RenameNoReplace(a, b);
  }
  void CopyNoReplace(const std::string& a, const std::string& b) override {
    Strike(Op::Rename, "copy " + a);
    PosixFileSystem().CopyNoReplace(a, b);
  }
  void Remove(const std::string& p) override {
    Strike(Op::Remove, "remove " + p);
    PosixFileSystem().Remove(p);
  }

 private:
  // Counts one operation of kind `op`; true when it is to fail.
  bool Due(Op op) {
    const int n = counts_[static_cast<int>(op)]++;
    const bool due = armed_ && op == op_ && (n == k_ || (sticky_ && n > k_));
    fired_ = fired_ || due;
    return due;
  }
  [[noreturn]] void Raise(const std::string& what) const {
    const int error = fault_ == Fault::NoSpace ? ENOSPC : fault_ == Fault::Eio ? EIO : 0;
    throw EInOutError("injected failure: " + what, error);
  }
  void Strike(Op op, const std::string& what) {
    if (Due(op)) Raise(what);
  }

  class File final : public ForwardingFile {
   public:
    File(FaultyFileSystem& fs, std::unique_ptr<IFile> real)
        : ForwardingFile(std::move(real)), fs_(fs) {}
    void ReadAt(std::int64_t o, void* b, std::size_t n) override {
      fs_.Strike(Op::Read, "read " + Path());
      Real().ReadAt(o, b, n);
    }
    std::size_t ReadSomeAt(std::int64_t o, void* b, std::size_t n) override {
      fs_.Strike(Op::Read, "read " + Path());
      return Real().ReadSomeAt(o, b, n);
    }
    void WriteAt(std::int64_t o, const void* b, std::size_t n) override {
      if (fs_.Due(Op::Write)) {
        if (fs_.fault_ == Fault::ShortWrite && n > 1) Real().WriteAt(o, b, n / 2);
        fs_.Raise("write " + Path());
      }
      Real().WriteAt(o, b, n);
    }
    void Truncate(std::int64_t s) override {
      fs_.Strike(Op::Truncate, "truncate " + Path());
      Real().Truncate(s);
    }

   private:
    FaultyFileSystem& fs_;
  };

  int counts_[kOpKinds] = {};
  Op op_ = Op::Read;
  int k_ = -1;
  Fault fault_ = Fault::Eio;
  bool sticky_ = false;
  bool armed_ = false;
  bool fired_ = false;
};


}  // namespace sv_test
