// The macro-command sequences of the other word processor and its data-file writer.
#include "docout/WordPerfectMerge.h"

#include "docout/FileNames.h"
#include "docout/WPDatFile.h"
#include "platform/db/Field.h"
#include "platform/io/File.h"
#include "platform/ole/Automation.h"
#include "platform/shell/MessagePump.h"

namespace {

// Runs merges through the macro commands of one automation object and writes the data file they
// draw on. WriteDataSource passes the dataset's rows to a TWPDatFile, which replaces the old file
// only when closed. OpenDocument and RunMerge remember the window names of the form and the
// result, and CloseDocument finds those documents again by name. Many commands act on the current
// document, so the order of calls matters.
const char* const kProgId = "WordPerfect.PerfectScript";
constexpr int kMaxOpenDocuments = 9;
constexpr std::size_t kMaxValueLength = 255;

}  // namespace

int TWordPerfectMerge::StartServer() {
  WordType = wtWordPerfect;
  try {
    Server = CreateOleObject(kProgId);
  } catch (const std::exception&) {
    Server.Clear();
    RaiseMergeError("Unable to start Word Perfect - check it is installed");
  }
  if (HasServer()) OleCall(Server, "AppMinimize");
  return 1;
}

int TWordPerfectMerge::StopServer() {
  int result = 1;
  try {
    if (HasServer()) OleCall(Server, !AlreadyRunning && !Options.Contains(moKeepRunning) ? "ExitWordPerfect" : "Quit");
  } catch (const std::exception&) {
    // A refused exit only changes the result; the server is still released below.
    result = -1;
  }
  ProcessMessages();
  Server.Clear();
  ProcessMessages();
  return result;
}

void TWordPerfectMerge::OpenDocument() {
  if (MergeDestination == umoDataOnly) return;
  if (DocType == dtNew) {
    if (FileNameExists(DocName)) RaiseMergeError("Word Perfect document already exists");
    OleCall(Server, "FileNew");
    return;
  }
  if (DocType == dtTemplate && DocName.find(".wpt") == std::string::npos) {
    RaiseMergeError("Target Word Perfect document is not a template (*.wpt)");
  }
  if (!FileNameExists(DocName)) RaiseMergeError("Unable to find target Word Perfect file for merge");
  // Checked before opening: with 8 documents open one more is allowed, with 9 it is refused. A new
  // document has returned earlier and does not pass this check.
  if (OleCall(Server, "envNumberOpenDocuments").AsInteger() >= kMaxOpenDocuments) {
    RaiseMergeError("Unable to proceed - maximum number of documents are open already");
  }
  OleCall(Server, DocType == dtTemplate ? "TemplateSelect" : "FileOpen", {OleByRef(DocName)});
  DocWindowName = OleCall(Server, "envName").AsString();
}

bool TWordPerfectMerge::FindOpenDocument(const std::string& Name) {
  const std::int32_t count = OleCall(Server, "envNumberOpenDocuments").AsInteger();
  // With 3 documents open, up to 3 names are compared, stepping on after each miss. A match
  // returns before DocNext, so the found document stays current, and CloseDocument relies on that.
  for (std::int32_t looked = 0; looked < count; ++looked) {
    if (OleCall(Server, "envName").AsString() == Name) return true;
    OleCall(Server, "DocNext");
  }
  return false;
}

void TWordPerfectMerge::CloseDocument() {
  if (Options.Contains(moKeepRunning)) return;
  auto close = [this](const std::string& name) {
    // CloseNoSave takes no name and would close whatever is current, so a document no longer open
    // is skipped.
    if (!FindOpenDocument(name)) return;
    OleCall(Server, "CloseNoSave");
    ProcessMessages();
  };
  if (!ResultDocName.empty()) close(ResultDocName);
  // When the form and the result carry the same window name, the first call has already closed it.
  if (!DocWindowName.empty() && DocWindowName != ResultDocName) close(DocWindowName);
}

int TWordPerfectMerge::RunMerge() {
  if (!Connected) return -1;
  if (MergeDestination == umoDataOnly) return 1;
  try {
    // Only an existing form is merged directly; the dialog path leaves ResultDocName unchanged.
    if (DocType != dtOld) {
      OleCall(Server, "MergeFormDlg");
      ProcessMessages();
    } else {
      OleVariant destination(MergeDestination == umoPrint ? 3 : 1);
      if (Options.Contains(moRestrictRecords)) {
        // The word processor takes record numbers of 16 bits.
        OleCall(Server, "MergeSelect", {OleArg(2), OleArg(StartRecord & 0xFFFF), OleArg(EndRecord & 0xFFFF)});
      }
      OleCall(Server, "MergeBlankField", {OleArg(Options.Contains(moSuppressBlankLines) ? 1 : 0)});
      // Reversed against the line above: moNoPageBreak set passes 0, otherwise 1.
      OleCall(Server, "MergePageBreak", {OleArg(Options.Contains(moNoPageBreak) ? 0 : 1)});
      ProcessMessages();
      OleCall(Server, "MergeRun",
              {OleArg(0), OleByRef(DocName), OleArg(2), OleByRef(SourceName), OleArg::Ref(destination)});
      ProcessMessages();
      ResultDocName = OleCall(Server, "envName").AsString();
    }
    if (MergeDestination != umoPrint) OleCall(Server, "AppRestore");
    ProcessMessages();
  } catch (...) {
    // The user gets the word processor back; the merge's own failure is what is reported.
    try {
      OleCall(Server, "AppRestore");
    } catch (const std::exception&) {
    }
    ProcessMessages();
    throw;
  }
  return 1;
}

int TWordPerfectMerge::WriteDataSource() {
  if (SourceName.empty() || Fields == nullptr || Fields->Count() == 0 || DataSet == nullptr) return 0;
  if (!AnnounceWriting()) return 0;
  const std::string fileName = ChangeFileExt(SourceName, ".dat");
  ControlsDisabled disabled(DataSet);
  Progress progress(DataSet->RecordCount());

  std::vector<TField*> columns;
  std::string names;
  for (int i = 0; i < Fields->Count(); ++i) {
    TField* field = DataSet->FieldByName(Fields->Strings(i));
    // Blob fields are left out of the names and the values alike, so both keep the same columns.
    // Name, Photo (a blob) and City give "Name;City" and a count of 2.
    if (field->IsBlob()) continue;
    if (!columns.empty()) names += ';';
    names += field->DisplayName();
    columns.push_back(field);
  }
  MergeFieldCount = static_cast<std::int32_t>(columns.size());
  // A source without a column would hold nothing a merge could use.
  if (columns.empty()) return 0;

  TWPDatFile file;
  file.CreateDatFile(fileName, 2);
  file.WriteFieldNames(names, static_cast<int>(columns.size()));
  bool Continue = true;
  int result = 0;
  RecordsWritten = 0;
  DataSet->First();
  while (Continue && !DataSet->Eof()) {
    // Without a handler every record is accepted.
    bool accept = true;
    if (OnSelectRecord) OnSelectRecord(DataSet, accept);
    if (accept) {
      for (TField* field : columns) {
        // A null field is written as an empty value, not skipped, so that its field end keeps
        // later values in their columns. Longer texts are cut to their first 255 bytes.
        const std::string value = field->IsNull() ? std::string() : field->AsString().substr(0, kMaxValueLength);
        file.WriteValue(value.c_str());
      }
    }
    // Rejected records are counted too and get their record end: 5 rows with 2 rejected return 5.
    ++RecordsWritten;
    ++result;
    file.WriteRecordEnd();
    DataSet->Next();
    progress.After(RecordsWritten, OnSourceUpdating, Continue);
  }
  // A cancelled writing is abandoned whole: the previous data file stays.
  if (!Continue) return -1;
  file.Close();
  return result;
}
