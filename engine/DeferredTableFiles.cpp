// The file system of a table opened with deferred writes (see DeferredTableFiles.h).
#include "engine/DeferredTableFiles.h"

#include "engine/FileOps.h"
#include "engine/Ind1.h"
#include "engine/Ind2.h"
#include "platform/core/SysUtils.h"

namespace {

// The extension of the last component of `path`, lower case ("" without one).
std::string LowerExt(const std::string& path) {
  return LowerCase(std::string_view(path).substr(ChangeFileExt(path, "").size()));
}

}  // namespace

TDeferredTableFiles::TPlace TDeferredTableFiles::PlaceOf(const std::string& path) {
  const std::string ext = LowerExt(path);
  if (ext == kDataExt || ext == kBlobExt) return {0, 0};
  // ".ma1", ".mb1", ...: page files; ".ma2", ...: second-level files.
  if (ext.size() == 4 && ext[1] == 'm' && ext[3] == '1') return {1, 2 * TInd1FOps::kPageSize};
  if (ext.size() == 4 && ext[1] == 'm' && ext[3] == '2') return {1, TKeyBufSecondIndex::kBlockSize};
  return {1, 0};
}

std::unique_ptr<IFile> TDeferredTableFiles::Open(const std::string& path, FileOpenMode mode) {
  std::unique_ptr<IFile> file = base_.Open(path, mode);
  if (mode == FileOpenMode::ReadOnly) return file;
  const TPlace place = PlaceOf(path);
  return set_->Wrap(std::move(file), place.Rank, place.HeaderBytes);
}
