// The table rebuild: the steps of DLL_RebuildTable (see the header).
//
// The steps run in an order that keeps the table whole whenever one fails: everything
// is checked while the definition file is held exclusively, before the first file
// changes; the version upgrade is written only once the fresh current-format files
// exist; and the definition is released only just before the table is opened for the
// reload (the open takes its own lock on it).
#include "engine/Rebuild.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/FileOps.h"
#include "engine/Sndvldb.h"
#include "platform/io/File.h"

namespace {

constexpr int kReadWriteMode = 34;
constexpr std::int32_t kStopped = -1;

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// One rebuild: the table's names, what has been moved, and the trace.
class TRebuildRun {
 public:
  TRebuildRun(TSVSndvlDB& table, const std::string& definitionPath, bool deleteTemporaries)
      : table_(table),
        fs_(FileSystem()),
        definitionPath_(fs_.ResolveCaseInsensitive(definitionPath)),
        deleteTemporaries_(deleteTemporaries) {}

  std::int32_t Run(std::int32_t& good, std::int32_t& bad);

 private:
  bool CheckTable();
  bool KilledRunLeftData();
  bool TraceShowsUnfinishedMove();
  bool SameContents(const std::string& a, const std::string& b);
  bool ClearTemporaries();
  bool MoveAside();
  bool CreateFreshFiles();
  void UpgradeVersion();
  std::int32_t OpenAndReload(std::int32_t& good, std::int32_t& bad);
  void DeleteTemporaries();
  void PutOldFilesBack() noexcept;
  void Trace(const std::string& line) noexcept;

  TSVSndvlDB& table_;
  IFileSystem& fs_;
  const std::string definitionPath_;
  const bool deleteTemporaries_;
  std::unique_ptr<IFile> definition_;  // held exclusively until the reload's open
  TTableDefinition def_;
  bool blobStep_ = false;
  std::string dataPath_;
  std::string blobPath_;
  bool blobMoved_ = false;
  bool dataMoved_ = false;
  bool createStarted_ = false;
  std::vector<std::string> trace_;
};

std::int32_t TRebuildRun::Run(std::int32_t& good, std::int32_t& bad) {
  good = bad = -1;
  if (table_.IsOpen() || !CheckTable() || KilledRunLeftData() || !ClearTemporaries())
    return kStopped;
  Trace("1-");
  if (!MoveAside()) return kStopped;
  if (!CreateFreshFiles()) {
    PutOldFilesBack();
    return kStopped;
  }
  Trace("new OK");
  definition_.reset();  // the open below locks the table itself
  const std::int32_t status = OpenAndReload(good, bad);
  if (status < 0) {
    PutOldFilesBack();
    return status;
  }
  if (deleteTemporaries_) DeleteTemporaries();
  return status;
}

// Holds the definition exclusively, reads and checks it whole, and requires the table's
// own data file (and blob file), which must not be the temporaries themselves.
bool TRebuildRun::CheckTable() {
  definition_ = OpenTableExclusive(definitionPath_);
  if (!definition_) return false;
  std::string error;
  try {
    def_ = ReadDefinition(*definition_, error);
  } catch (const std::exception&) {
    return false;
  }
  if (!error.empty()) return false;
  blobStep_ = def_.Header.BlobFlag != 0;
  dataPath_ = fs_.ResolveCaseInsensitive(ChangeFileExt(definitionPath_, kDataExt));
  if (!fs_.Exists(dataPath_) || SameFile(dataPath_, TTableRebuild::kTempData)) return false;
  if (blobStep_) {
    blobPath_ = fs_.ResolveCaseInsensitive(ChangeFileExt(definitionPath_, kBlobExt));
    if (!fs_.Exists(blobPath_) || SameFile(blobPath_, TTableRebuild::kTempBlob)) return false;
  }
  return true;
}

// True when a leftover temporary may hold the only full copy of the table's data: a
// former rebuild was killed (its process died) after moving the files aside and before
// the reload finished, so the table's file under its own name is the fresh, partly
// filled one. Its trace then shows the move ("1") but not "rebuild OK", and the
// temporary differs from the table's file. A rebuild that reported a failure copied the
// old files back, so they match their temporaries and those may go. Reads nothing
// unless a temporary is there; the trace is read before this run rewrites it.
bool TRebuildRun::KilledRunLeftData() {
  const bool dataLeft = fs_.Exists(TTableRebuild::kTempData);
  const bool blobLeft = blobStep_ && fs_.Exists(TTableRebuild::kTempBlob);
  if ((!dataLeft && !blobLeft) || !TraceShowsUnfinishedMove()) return false;
  return (dataLeft && !SameContents(TTableRebuild::kTempData, dataPath_)) ||
         (blobLeft && !SameContents(TTableRebuild::kTempBlob, blobPath_));
}

// True when the trace file holds a line "1" (the files were moved aside) and no line
// "rebuild OK", and also when it holds nothing at all or cannot be read: then what the
// last run did is unknown. A trace rewrite never empties the file first (Trace), so an
// empty trace is one whose creation was cut short or one that was emptied by something
// else; either way the temporaries are kept unless they are copies. Only a missing trace
// (or a name that is not a regular file, which no run could have written) shows no run.
bool TRebuildRun::TraceShowsUnfinishedMove() {
  // The trace holds a few short lines; a longer file is read only this far.
  constexpr std::size_t kMaxTrace = 64 * 1024;
  if (!fs_.Exists(TTableRebuild::kTraceFile)) return false;
  std::string text;
  try {
    auto file = fs_.Open(TTableRebuild::kTraceFile, FileOpenMode::ReadOnly);
    text.resize(kMaxTrace);
    text.resize(file->ReadSomeAt(0, text.data(), text.size()));
  } catch (const std::exception&) {
    return true;
  }
  if (text.empty()) return true;
  bool moved = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "rebuild OK") return false;
    if (line == "1") moved = true;
    start = end + 1;
  }
  return moved;
}

// True when files `a` and `b` hold the same bytes; false also when either cannot be read.
bool TRebuildRun::SameContents(const std::string& a, const std::string& b) {
  try {
    auto first = fs_.Open(a, FileOpenMode::ReadOnly);
    auto second = fs_.Open(b, FileOpenMode::ReadOnly);
    const std::int64_t size = first->Size();
    if (second->Size() != size) return false;
    constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> x(kChunk), y(kChunk);
    for (std::int64_t at = 0; at < size; at += static_cast<std::int64_t>(kChunk)) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), size - at));
      first->ReadAt(at, x.data(), n);
      second->ReadAt(at, y.data(), n);
      if (!std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin()))
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Deletes temporaries a former rebuild left behind, both before this run's first trace
// line replaces the former run's trace: from then on every temporary is this run's own.
bool TRebuildRun::ClearTemporaries() {
  try {
    if (fs_.Exists(TTableRebuild::kTempData)) fs_.Remove(TTableRebuild::kTempData);
    if (blobStep_ && fs_.Exists(TTableRebuild::kTempBlob)) fs_.Remove(TTableRebuild::kTempBlob);
  } catch (const std::exception&) {
    return false;
  }
  Trace("1-");
  return true;
}

// Moves the blob file, then the data file, aside; a failure moves the blob file back.
bool TRebuildRun::MoveAside() {
  try {
    if (blobStep_) {
      fs_.RenameNoReplace(blobPath_, TTableRebuild::kTempBlob);
      blobMoved_ = true;
    }
    fs_.RenameNoReplace(dataPath_, TTableRebuild::kTempData);
    dataMoved_ = true;
  } catch (const std::exception&) {
    if (blobMoved_) {
      try {
        fs_.RenameNoReplace(TTableRebuild::kTempBlob, blobPath_);
        blobMoved_ = false;
      } catch (const std::exception&) {
        // The blob file stays under its temporary name; the next rebuild refuses to
        // start without it, so it is not lost.
      }
    }
    return false;
  }
  Trace("1");
  if (!fs_.Exists(TTableRebuild::kTempData)) return false;
  Trace("1");
  return true;
}

// Writes the fresh empty data, index and blob files in the current format, and then
// the current version into a definition of an older one.
bool TRebuildRun::CreateFreshFiles() {
  createStarted_ = true;
  if (TMiscFileOps::FileSetOperation(fsCreate, def_.Header.IndexCount, def_.Header.RecordSize,
                                     blobStep_, false, true, false, true, "",
                                     definitionPath_) < 0)
    return false;
  try {
    UpgradeVersion();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TRebuildRun::UpgradeVersion() {
  if (VersionTimesTen(def_.Header.Version) >= 30) return;
  TDefHeader header = def_.Header;
  header.Version = CurrentDefinitionVersion();
  const TDefRecord record = EncodeHeader(header);
  definition_->WriteAt(0, record.data(), record.size());
  definition_->Flush();
}

// Opens the fresh table and reloads the old records into it. Returns the open's status,
// or -1 when the reload or the close failed.
std::int32_t TRebuildRun::OpenAndReload(std::int32_t& good, std::int32_t& bad) {
  ShortString255 path;
  if (!path.TryAssign(definitionPath_)) return kStopped;
  const std::int32_t status = table_.Open(path, kReadWriteMode);
  if (status < 0) return status;
  bool reloaded = false;
  try {
    Trace("Open OK");
    Trace("Rec size=" + std::to_string(table_.RecordSize()));
    TSVSndvlDB::TReloadCounts counts;
    reloaded = table_.ReloadFrom(TTableRebuild::kTempData, counts);
    good = counts.Good;
    bad = counts.Bad;
    if (reloaded) Trace("rebuild OK");
  } catch (const std::exception&) {
    reloaded = false;
  }
  try {
    table_.Close();
  } catch (const std::exception&) {
    reloaded = false;
  }
  return reloaded ? status : kStopped;
}

void TRebuildRun::DeleteTemporaries() {
  if (!fs_.Exists(TTableRebuild::kTempData)) return;
  TMiscFileOps::FileSetOperation(fsDelete, 0, def_.Header.RecordSize, blobStep_, false, false,
                                 false, true, "", TTableRebuild::kTempData);
}

// After a failure once the old files were moved aside: copies them back under the
// table's names (the temporaries stay) and removes the fresh index files, so the table
// opens refused until it is rebuilt again, and that rebuild finds every old record.
// Whatever cannot be put back stays in the temporaries, which a later rebuild does not
// delete while the table lacks its data file.
void TRebuildRun::PutOldFilesBack() noexcept {
  auto putBack = [this](const char* temporary, const std::string& name, const char* ext) {
    const std::string fresh = fs_.ResolveCaseInsensitive(ChangeFileExt(definitionPath_, ext));
    try {
      if (fs_.Exists(fresh)) fs_.Remove(fresh);
      fs_.CopyNoReplace(temporary, name);
    } catch (const std::exception&) {
      // The table is left without the file, so a later rebuild refuses to start and the
      // temporary keeps the data.
    }
  };
  if (!dataMoved_) return;
  if (blobMoved_) putBack(TTableRebuild::kTempBlob, blobPath_, kBlobExt);
  putBack(TTableRebuild::kTempData, dataPath_, kDataExt);
  if (!createStarted_) return;
  for (int i = 0; i < def_.Header.IndexCount; ++i) {
    for (int digit : {1, 2}) {
      try {
        const std::string name =
            fs_.ResolveCaseInsensitive(ChangeFileExt(definitionPath_, IndexFileExt(i, digit)));
        if (fs_.Exists(name)) fs_.Remove(name);
      } catch (const std::exception&) {
        // An index file left behind fails the open's checks just the same.
      }
    }
  }
}

// Adds a line to the trace and rewrites the trace file whole. The file is not emptied
// first: the whole text is written over it from the start and the file is then cut to
// its length. Within a run each text extends the one before, so the file holds at least
// the lines written before at every moment, also when the process is killed inside the
// rewrite; the next rebuild's check for a killed run relies on that. A trace file that
// cannot be written does not stop the rebuild.
void TRebuildRun::Trace(const std::string& line) noexcept {
  try {
    trace_.push_back(line);
    std::string text;
    for (const std::string& l : trace_) text += l + "\r\n";
    auto file = fs_.Open(TTableRebuild::kTraceFile, FileOpenMode::OpenOrCreate);
    file->WriteAt(0, text.data(), text.size());
    file->Truncate(static_cast<std::int64_t>(text.size()));
    file->Flush();
  } catch (...) {
    // Tracing is a diagnostic only.
  }
}

}  // namespace

std::int32_t TTableRebuild::Run(TSVSndvlDB& table, const std::string& definitionPath,
                                bool deleteTemporaries, std::int32_t& good,
                                std::int32_t& bad) noexcept {
  good = bad = -1;
  try {
    TRebuildRun run(table, definitionPath, deleteTemporaries);
    return run.Run(good, bad);
  } catch (...) {
    return kStopped;
  }
}
