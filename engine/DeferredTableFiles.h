// The file system a table opened with deferred writes opens its files through.
//
// A table opened with TSVSndvlDB::kDeferredWritesMode (a restructure's temporary copy,
// which only the process that fills it sees and which is deleted when the run does not
// complete) keeps its writes in memory until it is closed: its data, blob and index
// files are used through one TDeferredWriteSet (platform/io/DeferredFile.h). This file
// system puts each file the table opens for writing into that set, ranked so that a
// flush writes the data and blob files first, then the index pages, then the index
// files' headers (the free-page chain head and the table header with the close witness
// in the first two pages of a page file, the entry count in the first block of a
// second-level file). Everything else passes to the file system it decorates.
#pragma once

#include <memory>
#include <string>

#include "platform/io/DeferredFile.h"
#include "platform/io/File.h"

class TDeferredTableFiles final : public IFileSystem {
 public:
  // REQUIRES: `base` outlives this object; set != nullptr.
  TDeferredTableFiles(IFileSystem& base, std::shared_ptr<TDeferredWriteSet> set)
      : base_(base), set_(std::move(set)) {}

  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override;
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  void Remove(const std::string& path) override { base_.Remove(path); }
  void RenameNoReplace(const std::string& from, const std::string& to) override { base_.RenameNoReplace(from, to); }
  void CopyNoReplace(const std::string& from, const std::string& to) override { base_.CopyNoReplace(from, to); }
  std::string ResolveCaseInsensitive(const std::string& path) override { return base_.ResolveCaseInsensitive(path); }

  // A table file's place in a flush: its rank (0 data and blob files, 1 index files) and
  // its header bytes, by the file's extension.
  struct TPlace {
    int Rank;
    std::int64_t HeaderBytes;
  };
  static TPlace PlaceOf(const std::string& path);

 private:
  IFileSystem& base_;
  std::shared_ptr<TDeferredWriteSet> set_;
};
