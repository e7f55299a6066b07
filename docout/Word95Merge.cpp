// The macro-command sequences of the single-object word processor.
#include "docout/Word95Merge.h"

#include <cstdlib>

#include "docout/FileNames.h"
#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/io/File.h"
#include "platform/ole/Automation.h"
#include "platform/shell/MessagePump.h"
#include "platform/shell/ShellApi.h"

namespace {

// Drives the one automation object through a merge: StartServer obtains it and checks its version,
// OpenDocument attaches the data source, RunMerge merges and StopServer lets it go. OpenDocument
// may switch on blank-line suppression in Options and take SourceName from the document. RunMerge
// reads both, so it has to come after. Server failures during RunMerge end as -1, while those in
// OpenDocument reach the caller.
const char* const kProgId = "Word.Basic";
const char* const kInitDocument = "$MergeInit.doc";

// Starts the word processor hidden through the shell, found as the program that opens
// the start-up document; it then outlives the automation object. Any failure of the
// shell is silent.
void StartHidden() {
  const std::string temp = Shell().GetTempPath();
  const std::string init = temp + kInitDocument;
  // The shell's lookup needs a file that exists, so one is created; a file already there is left
  // as it is.
  if (!FileSystem().Exists(init)) FileSystem().Open(init, FileOpenMode::CreateAlways);
  std::string program;
  const std::intptr_t found = Shell().FindExecutable(kInitDocument, temp, program);
  // When another program opens such documents nothing is started here, and StartServer goes on to
  // create the object itself.
  if (program.find("WINWORD.EXE") == std::string::npos) return;
  if (std::abs(found) > 32) {
    Shell().ShellExecute(Application().Handle(), "open", "winword.exe", "", ExtractFilePath(program), SW_HIDE);
  }
}

}  // namespace

int TWord95Merge::StartServer() {
  AlreadyRunning = false;
  WordType = wtWord95;
  if (Options.Contains(moKeepRunning)) StartHidden();
  if (!HasServer()) CreateServer(kProgId);
  // StopServer runs before the raise so that the refused server is released. AlreadyRunning is
  // false at this point, so moKeepRunning alone decides whether that version is shown or closed.
  if (HasServer() && GetWordBasicVersion(Server) != wtWord95) {
    StopServer();
    RaiseMergeError("Word version was not Word 95 as requested");
  }
  return 1;
}

int TWord95Merge::StopServer() {
  if (AlreadyRunning || Options.Contains(moKeepRunning)) {
    if (HasServer()) OleCall(Server, "AppShow");
  } else if (HasServer()) {
    OleCall(Server, "AppClose");
  }
  ProcessMessages();
  Server.Clear();
  ProcessMessages();
  return 1;
}

void TWord95Merge::OpenDocument() {
  if (MergeDestination == umoDataOnly) return;
  // Only the lowest bit of the answer counts: 3 switches suppression on, 2 does not. The option is
  // never removed, so a caller's own choice stays.
  auto adoptSuppression = [this] {
    if ((OleCall(Server, "MailMergeState", {OleArg(2)}).AsInteger() & 1) != 0) {
      Options.Include(moSuppressBlankLines);
    }
  };
  CheckDocumentFiles();
  if (DocType == dtNew) {
    OleCall(Server, "FileNewDefault");
    DocWindowName = OleCall(Server, "WindowName").AsString();
    OleCall(Server, "MailMergeOpenDataSource", {OleByRef(SourceName)});
    ProcessMessages();
    adoptSuppression();
    return;
  }
  OleCall(Server, DocType == dtTemplate ? "FileNew" : "FileOpen", {OleByRef(DocName)});
  DocWindowName = OleCall(Server, "WindowName").AsString();
  // A source file that is missing is not attached; the document then keeps its own, which the
  // comparison below looks at.
  if (FileNameExists(SourceName)) OleCall(Server, "MailMergeOpenDataSource", {OleByRef(SourceName)});
  ProcessMessages();
  adoptSuppression();
  const std::string current = OleCall(Server, "MailMergeDataSource", {OleArg(0)}).AsString();
  // Case is ignored, so "C:\DATA\A.TXT" matches "c:\data\a.txt". An empty SourceName is no
  // mismatch: it takes over the document's source, and must do so before the fields are counted.
  if (!SourceName.empty() && AnsiUpperCase(SourceName) != AnsiUpperCase(current)) {
    RaiseMergeError("Specified data source is different from current document data source");
  }
  if (SourceName.empty()) SourceName = current;
  if (FileNameExists(SourceName)) MergeFieldCount = OleCall(Server, "CountMergeFields").AsInteger();
}

void TWord95Merge::CloseWithoutSaving(const std::string& name) {
  // FileClose is given no document name, so the wanted window has to be active first.
  OleCall(Server, "Activate", {OleByRef(name)});
  ProcessMessages();
  OleCall(Server, "FileClose", {OleArg(2)});
  ProcessMessages();
}

int TWord95Merge::RunMerge() {
  if (!Connected) return -1;
  if (MergeDestination == umoDataOnly) return 1;
  OleVariant destination(MergeDestination == umoPrint ? 1 : 0);
  // The sense is reversed here: the option set gives 0, not set gives 1.
  OleVariant suppression(Options.Contains(moSuppressBlankLines) ? 0 : 1);
  OleVariant restriction(Options.Contains(moRestrictRecords) ? 1 : 0);
  OleVariant first(StartRecord);
  OleVariant last(EndRecord);
  try {
    ProcessMessages();
    const std::int32_t wanted = Options.Contains(moNoPageBreak) ? 3 : 0;
    // A document already of the wanted type keeps its attached source; after a change of type the
    // source is opened again before merging.
    if (OleCall(Server, "MailMergeMainDocumentType").AsInteger() != wanted) {
      OleVariant type(wanted);
      OleCall(Server, "MailMergeMainDocumentType", {OleArg::Ref(type)});
      OleCall(Server, "MailMergeOpenDataSource", {OleByRef(SourceName)});
      ProcessMessages();
    }
    if (DocType == dtOld) {
      OleCall(Server, "MailMerge",
              {OleArg::Missing(), OleArg::Ref(destination), OleArg::Ref(restriction), OleArg::Ref(first),
               OleArg::Ref(last), OleArg::Ref(suppression)});
      ProcessMessages();
      OleCall(Server, MergeDestination == umoPrint ? "MailMergeToPrinter" : "MailMergeToDoc");
      ProcessMessages();
      // Read after the merge, when the active window is the result; CloseDocument uses this name
      // later.
      ResultDocName = OleCall(Server, "WindowName").AsString();
    }
    if (MergeDestination != umoPrint) OleCall(Server, "AppShow");
    ProcessMessages();
  } catch (const std::exception&) {
    // Failures of the word processor are not reported: it is shown and nothing counts
    // as merged.
    try {
      OleCall(Server, "AppShow");
    } catch (const std::exception&) {
    }
    return -1;
  }
  return 1;
}
