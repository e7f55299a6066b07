// Writing a file so that it replaces the old one only when it is complete.
//
// The new content goes to a temporary file in the same folder; Commit renames it over
// the target. Until then (and when the writing fails or is given up) the old file stays
// exactly as it was, and the temporary file is removed when the object goes without a
// commit. Writes go through the file-system seam (platform/io/File.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/io/File.h"

class TReplacingFile {
 public:
  // Creates the temporary file beside `target`. Raises EInOutError when it cannot.
  explicit TReplacingFile(std::string target);
  // Removes the temporary file unless it was committed.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // The temporary file, written at any position.
  IFile& File() { return *file_; }
  // Appends `bytes` at the end of what was appended so far.
  void Append(std::string_view bytes);
  std::int64_t Position() const { return position_; }
  // Flushes, closes and renames the temporary file over the target. Raises EInOutError.
  void Commit();

  const std::string& TempName() const { return tempName_; }

 private:
  std::string target_;
  std::string tempName_;
  std::unique_ptr<IFile> file_;
  std::int64_t position_ = 0;
  bool committed_ = false;
};
