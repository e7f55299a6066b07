// The merge engine base: errors, detection, connecting and the comma-text data source.
#include "docout/cvMrgEng.h"

#include <algorithm>
#include <memory>

#include "docout/FileNames.h"
#include "docout/ReplacingFile.h"
#include "platform/db/Field.h"
#include "platform/gui/DialogService.h"
#include "platform/io/File.h"
#include "platform/machine/MachineFolder.h"
#include "platform/ole/Automation.h"

namespace {

// Holds what the merge engines share: the text of the last error, the probing of automation
// servers, the connect and disconnect sequence and a writer for comma-text data sources. Connect
// calls the virtual server and document steps, whose versions here do next to nothing, so a
// derived engine supplies them. UpdateSource passes to WriteDataSource, which turns the dataset
// into lines; SourceWriter collects these in a replacing file that takes the target's place on
// Commit. The error text is one static string, shared by all engines.
std::string& LastErrorText() {
  static std::string text;
  return text;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative, compare below the
// blank and be quoted for no reason. An empty item needs no quotes.
bool NeedsQuotes(std::string_view item) {
  return std::any_of(item.begin(), item.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || c == '"' || c == ',';
  });
}

// The first line of a file (without its line end), read only as far as needed.
// Raises EInOutError when the file cannot be opened or read.
bool ReadFirstLine(const std::string& fileName, std::string& line) {
  std::unique_ptr<IFile> file = FileSystem().Open(fileName, FileOpenMode::ReadOnly);
  line.clear();
  char buffer[4096];
  std::int64_t offset = 0;
  for (;;) {
    const std::size_t n = file->ReadSomeAt(offset, buffer, sizeof buffer);
    // End of file without a line end: whatever was gathered counts as the line, while a file of no
    // bytes gives false. A file that starts with a line break gives true and an empty line.
    if (n == 0) return offset > 0;
    const std::string_view chunk(buffer, n);
    const std::size_t end = chunk.find_first_of("\r\n");
    line.append(chunk.substr(0, end));
    if (end != std::string_view::npos) return true;
    offset += static_cast<std::int64_t>(n);
  }
}

// The lines of a comma-text source on their way to a temporary file beside the target.
// A failure to create or write it is remembered, not raised: the writer still visits
// every record (progress and counts stay as they are) and then reports it.
class SourceWriter {
 public:
  explicit SourceWriter(const std::string& target) {
    // If creation fails, file_ stays null; failed_ then makes Try skip the later steps, so the
    // null pointer is not used.
    Try([&] { file_ = std::make_unique<TReplacingFile>(HostFileName(target)); });
  }
  // Adds one line and its CR LF.
  void Line(const std::string& line) {
    if (failed_) return;
    pending_ += line;
    pending_ += "\r\n";
    if (pending_.size() >= kChunk) Flush();
  }
  // Replaces the target with what was written; false when anything failed.
  bool Commit() {
    // The last partial chunk must be written before the exchange; if that fails, Try skips the
    // commit.
    Flush();
    Try([&] { file_->Commit(); });
    return !failed_;
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  void Flush() {
    Try([&] { file_->Append(pending_); });
    pending_.clear();
  }
  template <typename F>
  void Try(F step) {
    if (failed_) return;
    try {
      step();
    } catch (const std::exception&) {
      failed_ = true;
    }
  }

  std::unique_ptr<TReplacingFile> file_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace

const std::string& LastError() { return LastErrorText(); }

void RaiseMergeError(const std::string& Msg) {
  LastErrorText() = Msg;
  throw Exception(Msg);
}

TWprType GetWordBasicVersion(const OleVariant& Server) {
  std::string version;
  try {
    version = OleCall(Server, "AppInfo", {OleArg(2)}).AsString();
  } catch (const std::exception&) {
    version.clear();
  }
  if (version.empty() || version[0] < '0' || version[0] > '9') return wtUnknown;
  int major = 0;
  for (std::size_t i = 0; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i) {
    // The cap keeps a long run of digits from overflowing int. "7.0" gives 7 and wtWord95, "8.0b"
    // gives 8 and wtWord97.
    major = std::min(major * 10 + (version[i] - '0'), 1000);
  }
  return major < 8 ? wtWord95 : wtWord97;
}

TWprType DetectWordProcessor() {
  OleVariant server;
  try {
    server = CreateOleObject("Word.Basic");
  } catch (const std::exception&) {
    server.Clear();
  }
  if (server.IsObject()) {
    const TWprType type = GetWordBasicVersion(server);
    server.Clear();
    // A Word server settles the answer even when its version is wtUnknown; WordPerfect is tried
    // when no Word object was obtained.
    return type;
  }
  try {
    server = CreateOleObject("WordPerfect.PerfectScript");
  } catch (const std::exception&) {
    server.Clear();
  }
  const TWprType type = server.IsObject() ? wtWordPerfect : wtUnknown;
  server.Clear();
  return type;
}

std::string MergeCommaText(const std::vector<std::string>& items) {
  // A lone empty item would otherwise give an empty line. With more items the commas mark the
  // empty ones: the items a b, x"y and an empty one give "a b","x""y", with a trailing comma.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) line += ',';
    const std::string& item = items[i];
    if (!NeedsQuotes(item)) {
      line += item;
      continue;
    }
    line += '"';
    for (char c : item) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

void ReadTextFieldNames(const std::string& FileName, TStringList& Fields) {
  std::string first;
  bool hasLine = false;
  try {
    hasLine = ReadFirstLine(HostFileName(FileName), first);
  } catch (const EMachinePath&) {
    RaiseMergeError("The data Source " + FileName + " cannot be found");
  } catch (const EInOutError&) {
    // The existence test follows the failed open to tell a missing file, which raises, from one
    // that is there but unreadable, which just informs the user.
    if (!FileNameExists(FileName)) RaiseMergeError("The data Source " + FileName + " cannot be found");
    MessageDlg("The data Source " + ExtractFileName(FileName) +
                   " cannot be opened for examination. It may be in use by Word",
               mtInformation, {mbOK});
    return;
  }
  if (hasLine) Fields.SetCommaText(first);
}

// ---- TwprMerge ----

TwprMerge::~TwprMerge() { Server.Clear(); }

int TwprMerge::StartServer() { return -1; }

int TwprMerge::StopServer() {
  Server.Clear();
  return 1;
}

void TwprMerge::OpenDocument() {}

void TwprMerge::CloseDocument() {}

int TwprMerge::RunMerge() { return -1; }

void TwprMerge::Connect(bool Value) {
  LastErrorText().clear();
  if (Value) {
    if (HasServer()) {
      // A server object put in beforehand stands for a word processor already running; StartServer
      // and OpenDocument are both skipped.
      AlreadyRunning = true;
      Connected = true;
      return;
    }
    Connected = MergeDestination == umoDataOnly || StartServer() >= 0;
    if (Connected) {
      OpenDocument();
    } else {
      RaiseMergeError(LastError());
    }
    return;
  }
  // Cleared before the closing steps, so the engine counts as disconnected even if one of them
  // throws.
  Connected = false;
  if (!HasServer()) return;
  try {
    CloseDocument();
  } catch (...) {
    // The word processor is let go even when closing its documents failed.
    StopServer();
    throw;
  }
  StopServer();
}

void TwprMerge::SetOptions(TWprMergeOptions Value) {
  Options = Value;
  if (!Value.Contains(moRestrictRecords)) {
    StartRecord = 0;
    EndRecord = 0;
  }
}

int TwprMerge::UpdateSource() {
  if (MergeDestination != umoDataOnly && SourceType == stStatic) return 0;
  RecordsWritten = WriteDataSource();
  return RecordsWritten;
}

bool TwprMerge::AnnounceWriting() {
  bool Continue = true;
  if (OnSourceUpdating) OnSourceUpdating(DataSet->RecordCount() > 50 ? -1 : -2, Continue);
  return Continue;
}

void TwprMerge::Progress::After(int written, const TSourceUpdateEvent& handler, bool& Continue) {
  // At most one report per call. With 200 records the threshold starts at 20: the 21st written
  // record reports 0 and moves it to 40, the 41st reports 10.
  if (written <= step_) return;
  if (handler) handler(percent_, Continue);
  percent_ += 10;
  step_ += increment_;
}

int TwprMerge::WriteDataSource() {
  if (SourceName.empty() || Fields == nullptr || Fields->Count() == 0 || DataSet == nullptr) return 0;
  if (!AnnounceWriting()) return 0;
  // Its destructor enables the controls again on each later exit, exceptions included.
  ControlsDisabled disabled(DataSet);
  Progress progress(DataSet->RecordCount());

  std::vector<TField*> columns;
  std::vector<std::string> line;
  for (int i = 0; i < Fields->Count(); ++i) {
    TField* field = DataSet->FieldByName(Fields->Strings(i));
    if (field->IsBlob()) continue;
    columns.push_back(field);
    // The same vector carries the header now and the records later, so its size must match that of
    // columns.
    line.push_back(field->DisplayName());
  }
  MergeFieldCount = static_cast<std::int32_t>(columns.size());
  // A source without a column would hold nothing a merge could use.
  if (columns.empty()) return 0;
  SourceWriter out(SourceName);
  out.Line(MergeCommaText(line));

  bool Continue = true;
  int result = 0;
  DataSet->First();
  RecordsWritten = 0;
  while (Continue && !DataSet->Eof()) {
    bool accept = true;
    if (OnSelectRecord) OnSelectRecord(DataSet, accept);
    if (accept) {
      for (std::size_t c = 0; c < columns.size(); ++c) {
        line[c] = columns[c]->IsNull() ? std::string() : columns[c]->AsString();
      }
      out.Line(MergeCommaText(line));
      ++RecordsWritten;
      ++result;
    }
    DataSet->Next();
    progress.After(RecordsWritten, OnSourceUpdating, Continue);
  }
  // A cancel leaves without Commit, so the old source stays. UpdateSource copies this -1, or the
  // -2 below, into RecordsWritten, over the count kept during the loop.
  if (!Continue) return -1;
  return out.Commit() ? result : -2;
}
