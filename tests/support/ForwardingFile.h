// The base of the open-file doubles used by tests: every call goes to the real file it
// wraps. A double derives from it and overrides only the calls it makes fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/io/File.h"

namespace sv_test {

// An open file that hands every call to the file it wraps.
class ForwardingFile : public IFile {
 public:
  explicit ForwardingFile(std::unique_ptr<IFile> real) : real_(std::move(real)) {}
  void ReadAt(std::int64_t o, void* b, std::size_t n) override { real_->ReadAt(o, b, n); }
  std::size_t ReadSomeAt(std::int64_t o, void* b, std::size_t n) override {
    return real_->ReadSomeAt(o, b, n);
  }
  void WriteAt(std::int64_t o, const void* b, std::size_t n) override { real_->WriteAt(o, b, n); }
  std::int64_t Size() override { return real_->Size(); }
  void Truncate(std::int64_t s) override { real_->Truncate(s); }
  void Flush() override { real_->Flush(); }
  bool TryLock(std::int64_t o, std::int64_t l, bool e) override {
    return real_->TryLock(o, l, e);
  }
  void Unlock(std::int64_t o, std::int64_t l) override { real_->Unlock(o, l); }
  const std::string& Path() const override { return real_->Path(); }

 protected:
  IFile& Real() { return *real_; }

 private:
  std::unique_ptr<IFile> real_;
};

}  // namespace sv_test
