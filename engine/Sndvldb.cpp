// The table object: open, close and the exports it answers itself (see the header).
//
// Open takes its steps in order and turns each failure into its status; a table whose
// open fails is released without writing anything, so a damaged chain or header is
// never written back over the stored one. Close runs every step even after a failure
// and releases the table lock last.
#include "engine/Sndvldb.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "engine/DLL_Comm.h"
#include "engine/DeferredTableFiles.h"
#include "engine/EngineMessages.h"
#include "engine/FileOps.h"

namespace {

constexpr int kReadOnlyMode = 64;
constexpr std::size_t kCompactAbove = 20;

// The text of the failure `e` inside an open, or `fallback` when it has none. A data-file
// or index-file failure kept the same text as the process's last error: that text is
// cleared, since the open delivers it once, as the handle's text.
std::string TakeOpenFailureText(const std::exception& e, const char* fallback) {
  const std::string text = e.what();
  if (text.empty()) return fallback;
  if (ProcessLastError().View() == ShortString255::Cut(text).View()) SetProcessLastError("");
  return text;
}

// The positive result of a successful open: a number that stands for the definition file.
int NextOpenNumber() {
  static std::atomic<int> counter{0};
  int n = counter.fetch_add(1) % 0x3FFFFFFF;
  return n + 3;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The table as its cursor and its filtered view see it

class TSVSndvlDB::THost final : public TFilteredViewHost {
 public:
  explicit THost(TSVSndvlDB& table) : table_(table) {}

  // --- TTableCursorHost ---

  TSandrovelIndex& Indexes() override { return table_.IndexList(); }
  const TTableKeys& Keys() override { return table_.Keys(); }
  std::string_view IndexName(int index) override {
    return table_.descriptors_.IndexName(index);
  }
  int FieldCount() override { return table_.descriptors_.FieldCount(); }
  std::int32_t RecordSize() override { return table_.RecordSize(); }
  bool IsLiveRecord(std::int32_t record) override {
    // Without free records no mark needs a look (walks ask this for every entry).
    return record >= 0 && record < table_.RecordCount() &&
           (table_.FreeList().empty() || !table_.IsFree(record));
  }
  void ReadRecord(std::int32_t record, std::uint8_t* image) override {
    table_.ReadRecordInto(record, image);
  }
  void PrefetchRecord(std::int32_t record) override { table_.PrefetchRecord(record); }
  std::uint8_t* CurrentImage() override { return table_.Buffer(rbCurrent); }
  void LoadCurrent(std::int32_t record) override {
    std::uint8_t* buffer = table_.Buffer(rbCurrent);
    if (record == -1) {
      std::memset(buffer, 0, static_cast<std::size_t>(table_.RecordSize()));
    } else {
      table_.ReadRecordInto(record, buffer);
    }
    table_.blobs_.ResetStates();
  }
  void ReRead() override { table_.view_.ReRead(); }
  bool Shows(std::int32_t record, const std::uint8_t* image) override {
    return table_.view_.VisibleForSearch(record, image);
  }
  TKeptTexts KeptTexts() noexcept override { return {table_.LastError, ProcessLastError()}; }
  void RestoreKeptTexts(const TKeptTexts& texts) noexcept override {
    table_.LastError = texts.Table;
    SetProcessLastError(texts.Process.View());
  }
  void TableFailure(const std::string& text) override { table_.RaiseError(text); }
  void ProcessFailure(const std::string& text) override { RaiseProcessError(text); }

  // --- TFilteredViewHost ---
  void RequireOpen() override {
    if (!table_.IsOpen()) table_.RaiseNotOpen();
  }
  void RequireTable() override { table_.RequireTable(); }
  std::int32_t RecordCount() override { return table_.RecordCount(); }
  bool HasFreeRecords() override { return !table_.FreeList().empty(); }
  const TSVFieldDef& FieldDef(int field) override {
    return table_.descriptors_.FieldDef(field);
  }
  int IndexCount() override { return table_.descriptors_.IndexCount(); }
  int IndexKeyFieldCount(int index) override {
    return table_.descriptors_.IndexKeyFieldCount(index);
  }
  int IndexKeyField(int index, int k) override {
    return table_.descriptors_.IndexKeyField(index, k);
  }

 private:
  TSVSndvlDB& table_;
};

TSVSndvlDB::TSVSndvlDB()
    : host_(std::make_unique<THost>(*this)), cursor_(*host_), view_(*host_, cursor_) {}

TSVSndvlDB::~TSVSndvlDB() = default;

// ---------------------------------------------------------------------------------------
// Errors, open and close

void TSVSndvlDB::RaiseError(const std::string& message) {
  LastError.AssignCut(message);
  throw ESndvlDBError(message);
}

void TSVSndvlDB::TableFailure(const std::string& text) { RaiseError(text); }

int TSVSndvlDB::Open(const ShortString255& path, int mode) {
  if (IsOpen()) return 0;
  // The bit counts in modes below 512 only: any other mode means what it always did.
  const bool deferWrites = (mode & ~0x1FF) == 0 && (mode & kDeferredWritesMode) != 0;
  if (deferWrites) mode &= ~kDeferredWritesMode;
  if ((mode & 15) == 0) mode = kReadOnlyMode;
  // A refused open leaves its own reason as the handle's text, never one left over from
  // an earlier failure; an open that succeeds leaves the texts as they were.
  const ShortString255 earlier = LastError;
  LastError.Clear();
  const std::string definitionPath = FileSystem().ResolveCaseInsensitive(path.Str());
  int status = OpenDefinition(definitionPath, mode);
  if (status >= 0) {
    if (deferWrites && !readOnlyMode_) {
      // The files this open makes go through the set (and stay in it until Close).
      deferredWrites_ = TDeferredWriteSet::Make();
      TDeferredTableFiles files(FileSystem(), deferredWrites_);
      const TFileSystemScope scope(files);
      status = OpenDataAndIndexes(definitionPath);
    } else {
      status = OpenDataAndIndexes(definitionPath);
    }
    if (status < 0) {
      // Release what was opened without writing anything back.
      try {
        if (indexSet_) indexSet_->Close();
      } catch (const std::exception&) {
        // The status already says the open failed.
      }
      indexSet_.reset();
      CloseDataFile();
      ReleaseDefinition();
      deferredWrites_.reset();
    }
  }
  if (status < 0) {
    if (LastError.Empty()) LastError.AssignCut(EngineText::OpenRefused(definitionPath, status));
    return status;
  }
  LastError = earlier;
  return NextOpenNumber();
}

int TSVSndvlDB::OpenDefinition(const std::string& definitionPath, int mode) {
  const bool readOnly = mode == kReadOnlyMode;
  try {
    definitionFile_ = FileSystem().Open(
        definitionPath, readOnly ? FileOpenMode::ReadOnly : FileOpenMode::ReadWrite);
    if (!TryLockTable(*definitionFile_,
                      readOnly ? TTableLockKind::Reader : TTableLockKind::Writer)) {
      definitionFile_.reset();
      LastError.AssignCut(EngineText::DefinitionUnavailable(definitionPath, EngineText::kHeldByAnotherOpen));
      return kOpenDefinitionUnavailable;
    }
  } catch (const EInOutError& e) {
    definitionFile_.reset();
    LastError.AssignCut(EngineText::DefinitionUnavailable(
        definitionPath, FileSystem().Exists(definitionPath) ? e.Message() : "the file does not exist"));
    return kOpenDefinitionUnavailable;
  }

  std::string error;
  TTableDefinition def;
  try {
    def = ReadDefinition(*definitionFile_, error);
  } catch (const EInOutError&) {
    error = kInvalidDefinitionText;
  }
  if (!error.empty()) {
    LastError.AssignCut(error);
    definitionFile_.reset();
    return kOpenBadDefinition;
  }

  descriptors_.Assign(def);
  readOnlyMode_ = readOnly;
  return 0;
}

int TSVSndvlDB::OpenDataAndIndexes(const std::string& definitionPath) {
  IFileSystem& fs = FileSystem();
  const std::string dataPath = fs.ResolveCaseInsensitive(ChangeFileExt(definitionPath, ".SVD"));
  if (!fs.Exists(dataPath)) {
    LastError.AssignCut(EngineText::DataFileUnusable(ChangeFileExt(definitionPath, kDataExt),
                                                     EngineText::kNoDataFile));
    return kOpenNoDataFile;
  }
  try {
    OpenDataFile(dataPath, descriptors_.RecordSize(), readOnlyMode_);
    if (deferredWrites_) HoldNoImage();
  } catch (const std::exception& e) {
    LastError.AssignCut(EngineText::DataFileUnusable(dataPath, TakeOpenFailureText(e, "")));
    return kOpenNoDataFile;
  }

  try {
    indexSet_ = MakeIndexSet(*this);
    const int opened = indexSet_->Open(definitionPath, descriptors_.IndexCount(),
                                       descriptors_.VersionTimesTen(), readOnlyMode_);
    if (opened <= 0) {
      LastError.AssignCut(indexSet_->OpenFailure());
      return kOpenNoIndexFiles;
    }
  } catch (const std::exception& e) {
    LastError.AssignCut(TakeOpenFailureText(e, EngineText::kIndexFilesUnusable));
    return kOpenNoIndexFiles;
  }

  try {
    OpenBlobs(definitionPath);
    const int status = LoadChain();
    if (status < 0) return status;
  } catch (const std::exception& e) {
    LastError.AssignCut(TakeOpenFailureText(e, EngineText::kBadChain));
    return kOpenBadChain;
  }

  cursor_.Clear();
  view_.Reset();
  // Index 0 becomes current, its first record the current record.
  try {
    ChangeIndex(0);
  } catch (const std::exception& e) {
    LastError.AssignCut(TakeOpenFailureText(e, EngineText::kFirstRecordUnusable));
    return kOpenNotCompleted;
  }
  return 0;
}

// Loads the free list and checks it against the indexes, each of which holds one entry
// per live record. A stored chain that does not load cleanly cannot be trusted, nor, on
// a read-write open, one that leaves a number of live records other than index 0's (a
// process that ended without closing wrote it last): the empty records are then taken
// from the data file, but only when they agree with index 0, so no live record is ever
// handed out again. On a read-write open another index that disagrees lost or kept
// entries in a change cut short (an emptying that failed half-way, a process killed
// inside an insert): the table is refused until rebuilt. A read-only open may share the
// table with a writer whose change is half made at that moment, so it does not judge
// the counts: it only reads, and the writer's own next open does.
//
// All of this needs every index's entry count, which costs a read of every index page,
// unless the close witness vouches for the counts: a close that completed wrote it
// after the header and the chain, and no read-write open has been made since (each
// takes it off before it changes anything). With the data file's size and the header as
// the witness recorded them and the chain loading whole, every index holds one entry
// per live record; its pages are then checked as they are first read.
int TSVSndvlDB::LoadChain() {
  const TTableHeaderWords header = indexSet_->ReadTableHeader();
  nextAutoInc_ = header.NextAutoInc;
  auto live = [this] {
    return std::int64_t{RecordCount()} - static_cast<std::int64_t>(FreeList().size());
  };
  const bool writable = !IsReadOnly();
  TTableCloseWitness witness;
  const bool witnessed = indexSet_->ReadCloseWitness(witness);
  if (witnessed && writable) indexSet_->ClearCloseWitness();
  const TTableHeaderWords& w = witness.Header;
  // A chain long enough to be compacted: the compaction reads the whole data file, so
  // the chain is walked over that one read.
  const bool compacting = writable && header.FreeCount > static_cast<std::int32_t>(kCompactAbove);
  if (witnessed && witness.RecordCount == RecordCount() && w.FreeCount == header.FreeCount &&
      w.FirstFree == header.FirstFree && w.NextAutoInc == header.NextAutoInc &&
      LoadFreeList(header.FreeCount, header.FirstFree, compacting) && indexSet_->AssumeEntryCount(live())) {
    return CompactIfDue();
  }
  if (!indexSet_->CompletePageChecks()) {
    LastError.AssignCut(indexSet_->OpenFailure());
    return kOpenNoIndexFiles;
  }
  if (!LoadFreeList(header.FreeCount, header.FirstFree, compacting) ||
      (writable && indexSet_->EntryCount(0) != live())) {
    RescanFreeList();
    if (indexSet_->EntryCount(0) != live()) RaiseError(EngineText::kBadChain);
  }
  for (int i = 1; writable && i < descriptors_.IndexCount(); ++i) {
    if (indexSet_->EntryCount(i) != live()) {
      LastError.AssignCut(EngineText::IndexMismatch(i));
      return kOpenNoIndexFiles;
    }
  }
  return CompactIfDue();
}

int TSVSndvlDB::CompactIfDue() {
  if (FreeList().size() > kCompactAbove && !IsReadOnly()) {
    std::string whyNotDone;
    if (Compact(*indexSet_, &whyNotDone) < 0) {
      LastError.AssignCut(whyNotDone);
      return kOpenNotCompleted;
    }
  }
  return 0;
}

void TSVSndvlDB::ReleaseDefinition() {
  descriptors_.Clear();
  view_.Reset();
  cursor_.Clear();
  blobs_.Release();  // a failed open writes nothing back; Close trims before this
  definitionFile_.reset();  // releases the table lock
}

int TSVSndvlDB::Close() {
  if (!IsOpen()) return -1;
  std::exception_ptr first;
  auto step = [&first](auto&& action) {
    try {
      action();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  };
  if (!IsReadOnly() && DataFileOpen() && indexSet_) {
    TTableHeaderWords header;
    step([&] {
      std::vector<std::int32_t> sorted = FreeList();
      std::sort(sorted.begin(), sorted.end());
      header = {static_cast<std::int32_t>(sorted.size()), sorted.empty() ? -1 : sorted.front(),
                nextAutoInc_};
      indexSet_->WriteTableHeader(header);
    });
    step([&] { WriteBackFreeList(); });
    if (!first) WriteCloseWitness(header);
  }
  step([&] {
    if (indexSet_) indexSet_->Close();
  });
  indexSet_.reset();
  step([&] { blobs_.Close(); });
  step([&] { CloseDataFile(); });
  // Writes held by a table opened with deferred writes, its parts' last ones included,
  // reach the files now, in order; what a failed flush leaves is dropped with the set.
  step([&] {
    if (deferredWrites_) deferredWrites_->Flush();
  });
  deferredWrites_.reset();
  ReleaseDefinition();
  if (first) std::rethrow_exception(first);
  return 0;
}

// The last step of a close whose header and chain were written whole: the witness, when
// every index holds one entry per live record. A witness that cannot be written costs
// the next open its full check, nothing else, so its failure is not reported.
void TSVSndvlDB::WriteCloseWitness(const TTableHeaderWords& header) {
  try {
    const std::int64_t live = std::int64_t{RecordCount()} - static_cast<std::int64_t>(FreeList().size());
    for (int i = 0; i < descriptors_.IndexCount(); ++i) {
      if (indexSet_->EntryCount(i) != live) return;
    }
    indexSet_->WriteCloseWitness({RecordCount(), header});
  } catch (const std::exception&) {
    // The next open checks every page.
  }
}

void TSVSndvlDB::RaiseNotOpen() { RaiseError(EngineText::kNotOpen); }

TSVCursorStatus TSVSndvlDB::CursorStatus() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  TSVCursorStatus status;
  status.FileRecords = SizeCheck();
  status.CurrentRecord = cursor_.Record;
  status.CurrentIndex = cursor_.Index;
  status.IndexCursorRecord = cursor_.CursorRecord();
  status.Bof = cursor_.Bof;
  status.RangeFirst = cursor_.RangeFirst;
  status.Eof = cursor_.Eof;
  status.RangeLast = cursor_.RangeLast;
  status.Filtered = view_.Filtered();
  return status;
}

std::int32_t TSVSndvlDB::TotalRecords() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  return SizeCheck() - static_cast<std::int32_t>(FreeList().size());
}

void TSVSndvlDB::SetFieldToNull(int field) {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  if (field < 0 || field >= descriptors_.FieldCount())
    RaiseError(EngineText::NotAFieldNumber(field));
  Buffer(rbCurrent)[field] = 0;
}

// The indexes are emptied before the data file is cut, so an emptying that fails on the
// way leaves every record in the data file: the failure asks for a rebuild, which brings
// them all back, and until then the next open refuses the table, whose indexes no longer
// agree with its data file (LoadChain).
void TSVSndvlDB::EmptyTable() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  RequireWritable();
  try {
    indexSet_->EmptyAll();
    ResetCache();
    TruncateRecords(-1);
  } catch (const std::exception&) {
    cursor_.Reset();
    RaiseError(EngineText::kEmptyFailed);
  }
  ClearFreeList();
  nextAutoInc_ = 0;
  blobs_.EmptyFile();
  view_.TableEmptied();
  cursor_.Clear();
  ChangeIndex(0);
}
