// The temporary file beside the target and the rename that replaces the target.
#include "docout/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

TReplacingFile::TReplacingFile(std::string target) : target_(std::move(target)) {
  // A name that no other writer uses: the target's name with a numbered suffix.
  for (int n = 0;; ++n) {
    tempName_ = target_ + ".~" + std::to_string(n);
    try {
      file_ = FileSystem().Open(tempName_, FileOpenMode::CreateNew);
      return;
    } catch (const EInOutError& e) {
      if (e.ErrorNumber() != EEXIST || n >= 99) throw;
    }
  }
}

TReplacingFile::~TReplacingFile() {
  if (committed_) return;
  file_.reset();
  try {
    FileSystem().Remove(tempName_);
  } catch (const EInOutError&) {
    // Nothing more can be done about a temporary file that will not go.
  }
}

void TReplacingFile::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  file_->WriteAt(position_, bytes.data(), bytes.size());
  position_ += static_cast<std::int64_t>(bytes.size());
}

void TReplacingFile::Commit() {
  file_->Flush();
  file_.reset();
  if (std::rename(tempName_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    throw EInOutError("Cannot replace " + target_ + ": " + std::strerror(error), error);
  }
  committed_ = true;
}
