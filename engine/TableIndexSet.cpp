// The provisional index set: direct reads and writes of the page and second-level files
// (see TableIndexSet.h for what it leaves out). Every number read from the files is
// checked before it is used as a position.
#include "engine/TableIndexSet.h"

#include "engine/DLL_Comm.h"
#include "engine/FileOps.h"

namespace {

const char* const kIndexReadText =
    "Error on index1 file read. Sandrovel may be corrupted - suggest rebuild.";
const char* const kIndexWriteText =
    "Error on index1 file write. Sandrovel may be corrupted - suggest rebuild.";

constexpr std::int64_t kBlock = 4096;
constexpr int kEntriesPerBlock = 200;
constexpr int kEntrySize = 20;

std::int32_t Read32(IFile& file, std::int64_t offset) {
  std::uint8_t b[4];
  try {
    file.ReadAt(offset, b, 4);
  } catch (const EInOutError&) {
    RaiseProcessError(kIndexReadText);
  }
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

void Write32(IFile& file, std::int64_t offset, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  try {
    file.WriteAt(offset, b, 4);
  } catch (const EInOutError&) {
    RaiseProcessError(kIndexWriteText);
  }
}

std::vector<std::uint8_t> OldFormatEmptyPages() {
  std::vector<std::uint8_t> image(3 * 32, 0);
  for (int p = 0; p < 3; ++p)
    for (int i = 4; i < 8; ++i) image[p * 32 + i] = 0xFF;
  return image;
}

std::vector<std::uint8_t> OldFormatEmptySecondLevel() {
  return {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
}

void ReplaceContent(IFile& file, const std::vector<std::uint8_t>& content) {
  try {
    file.Truncate(0);
    file.WriteAt(0, content.data(), content.size());
  } catch (const EInOutError&) {
    RaiseProcessError(kIndexWriteText);
  }
}

TIndexSetFactory& Factory() {
  static TIndexSetFactory factory;
  return factory;
}

}  // namespace

int TPageFileIndexSet::Open(const std::string& definitionPath, int indexCount,
                            int versionTimesTen, bool readOnly) {
  Close();
  currentFormat_ = versionTimesTen > 29;
  const FileOpenMode mode = readOnly ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite;
  IFileSystem& fs = FileSystem();
  try {
    for (int i = 0; i < indexCount; ++i) {
      TIndexFiles files;
      files.Pages = fs.Open(
          fs.ResolveCaseInsensitive(ChangeFileExt(definitionPath, IndexFileExt(i, 1))), mode);
      files.SecondLevel = fs.Open(
          fs.ResolveCaseInsensitive(ChangeFileExt(definitionPath, IndexFileExt(i, 2))), mode);
      indexes_.push_back(std::move(files));
    }
  } catch (const EInOutError&) {
    Close();
    return -1;
  }
  return 1;
}

void TPageFileIndexSet::Close() { indexes_.clear(); }

TTableHeaderWords TPageFileIndexSet::ReadTableHeader() {
  if (indexes_.empty()) RaiseProcessError(kIndexReadText);
  IFile& pages = *indexes_[0].Pages;
  const std::int64_t at = PageBytes();
  return {Read32(pages, at), Read32(pages, at + 4), Read32(pages, at + 8)};
}

void TPageFileIndexSet::WriteTableHeader(const TTableHeaderWords& header) {
  if (indexes_.empty()) RaiseProcessError(kIndexWriteText);
  IFile& pages = *indexes_[0].Pages;
  const std::int64_t at = PageBytes();
  Write32(pages, at, header.FreeCount);
  Write32(pages, at + 4, header.FirstFree);
  Write32(pages, at + 8, header.NextAutoInc);
}

std::vector<TPageFileIndexSet::TDataPage> TPageFileIndexSet::DataPages(TIndexFiles& files) {
  IFile& second = *files.SecondLevel;
  std::int64_t count;
  if (currentFormat_) {
    count = Read32(second, 0);
    const std::int64_t blocks = second.Size() / kBlock - 1;
    if (count < 0 || count > blocks * kEntriesPerBlock) RaiseProcessError(kIndexReadText);
  } else {
    count = second.Size() / 8;
  }
  std::vector<TDataPage> pages;
  for (std::int64_t n = 0; n < count; ++n) {
    const std::int64_t at = currentFormat_ ? kBlock * (n / kEntriesPerBlock + 1) +
                                                 kEntrySize * (n % kEntriesPerBlock)
                                           : 8 * n;
    pages.push_back({Read32(second, at), at});
  }
  return pages;
}

std::int32_t TPageFileIndexSet::PageCount(TIndexFiles& files, std::int32_t page) {
  const std::int64_t pagesInFile = files.Pages->Size() / PageBytes();
  if (page < 2 || page >= pagesInFile) RaiseProcessError(kIndexReadText);
  const std::int32_t count = Read32(*files.Pages, page * PageBytes());
  if (count < 0 || count > Capacity()) RaiseProcessError(kIndexReadText);
  return count;
}

std::int64_t TPageFileIndexSet::EntryCount(int index) {
  if (index < 0 || index >= static_cast<int>(indexes_.size())) RaiseProcessError(kIndexReadText);
  TIndexFiles& files = indexes_[static_cast<std::size_t>(index)];
  std::int64_t total = 0;
  for (const TDataPage& p : DataPages(files)) total += PageCount(files, p.Page);
  return total;
}

bool TPageFileIndexSet::ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                                           const std::uint8_t* /*image*/) {
  for (TIndexFiles& files : indexes_) {
    bool found = false;
    for (const TDataPage& p : DataPages(files)) {
      const std::int32_t count = PageCount(files, p.Page);
      for (std::int32_t i = 1; i <= count && !found; ++i) {
        const std::int64_t at = p.Page * PageBytes() + 4 * i;
        if (Read32(*files.Pages, at) != oldRecord) continue;
        Write32(*files.Pages, at, newRecord);
        if (i == 1) Write32(*files.SecondLevel, p.SecondLevelOffset + 4, newRecord);
        found = true;
      }
      if (found) break;
    }
    if (!found) return false;
  }
  return true;
}

void TPageFileIndexSet::EmptyAll() {
  for (TIndexFiles& files : indexes_) {
    ReplaceContent(*files.Pages, currentFormat_ ? EmptyPageFileImage() : OldFormatEmptyPages());
    ReplaceContent(*files.SecondLevel,
                   currentFormat_ ? EmptySecondLevelFileImage() : OldFormatEmptySecondLevel());
  }
}

void SetIndexSetFactory(TIndexSetFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TTableIndexSet> MakeIndexSet() {
  if (Factory()) return Factory()();
  return std::make_unique<TPageFileIndexSet>();
}
