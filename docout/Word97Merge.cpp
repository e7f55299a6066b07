// The call sequences of the document-object-model word processor.
#include "docout/Word97Merge.h"

#include <cstdio>

#include "docout/FileNames.h"
#include "platform/core/Cp1252.h"
#include "platform/gui/DialogService.h"
#include "platform/ole/Automation.h"
#include "platform/shell/MessagePump.h"

namespace {

// Drives the word processor through its object model, mostly by way of the active document and its
// MailMerge object. StartServer notes in AlreadyRunning whether the instance was there before, and
// StopServer decides by it whether to quit. OpenDocument attaches the source and may extend
// Options and SourceName, which RunMerge then applies. Failures in RunMerge are raised again to
// the caller.
const char* const kProgId = "Word.Application";

// Looks up the active document afresh at each call, so it follows a change of active document.
// Settings for the merge document must therefore be made before Execute, which can bring the
// result to the front.
OleVariant MailMerge(const OleVariant& server) { return OleGet(OleGet(server, "ActiveDocument"), "MailMerge"); }

}  // namespace

int TWord97Merge::StartServer() {
  int result = 1;
  WordType = wtWord97;
  AlreadyRunning = false;
  try {
    Server = GetActiveOleObject(kProgId);
    // Set only once attaching has succeeded; if it throws, the flag stays false and StopServer may
    // quit the instance created below.
    AlreadyRunning = true;
  } catch (const std::exception&) {
    result = 2;
    CreateServer(kProgId);
  }
  return result;
}

int TWord97Merge::StopServer() {
  if (!AlreadyRunning && !Options.Contains(moKeepRunning)) {
    if (HasServer()) OleCall(Server, "Quit", {OleArg(-2)});
  } else if (HasServer() && !OleGet(Server, "Visible").AsBoolean()) {
    OlePut(Server, "Visible", OleArg(true));
  }
  ProcessMessages();
  Server.Clear();
  ProcessMessages();
  return 1;
}

void TWord97Merge::OpenDocument() {
  if (MergeDestination == umoDataOnly) return;
  CheckDocumentFiles();
  if (DocType == dtNew) {
    OleCall(OleGet(Server, "Documents"), "Add", {OleArg::Missing()});
  } else if (DocType == dtTemplate) {
    OleCall(OleGet(Server, "Documents"), "Add", {OleByRef(DocName), OleArg(true)});
  } else {
    OleCall(OleGet(Server, "Documents"), "Open", {OleByRef(DocName)});
  }
  DocWindowName = OleGet(OleGet(Server, "ActiveDocument"), "Name").AsString();
  OleCall(MailMerge(Server), "OpenDataSource", {OleByRef(SourceName)});
  ProcessMessages();
  // Automation's True is -1: any non-zero answer means the document suppresses blank lines.
  if (OleGet(MailMerge(Server), "SuppressBlankLines").AsInteger() != 0) Options.Include(moSuppressBlankLines);
  // A new document has no earlier source to compare with, so it leaves here and MergeFieldCount
  // keeps its value.
  if (DocType == dtNew) return;

  const std::string current = OleGet(OleGet(MailMerge(Server), "DataSource"), "Name").AsString();
  // The names are compared without regard to case. A difference only warns: the merge goes on, and
  // SourceName stays as the caller gave it.
  if (!SourceName.empty() && AnsiUpperCase(SourceName) != AnsiUpperCase(current)) {
    MessageDlg("The specified data source (" + SourceName + ") is different from the current document data source (" +
                   current + ") - this may cause a problem with the merge",
               mtWarning, {mbOK});
  }
  if (SourceName.empty()) SourceName = current;
  if (FileNameExists(SourceName)) {
    MergeFieldCount = OleGet(OleGet(MailMerge(Server), "Fields"), "Count").AsInteger();
  }
}

void TWord97Merge::CloseWithoutSaving(const std::string& name) {
  OleCall(OleCall(OleGet(Server, "Documents"), "Item", {OleByRef(name)}), "Activate");
  ProcessMessages();
  // Close acts on the active document, which is why the named one is activated first.
  OleCall(OleGet(Server, "ActiveDocument"), "Close", {OleArg(0)});
  ProcessMessages();
}

int TWord97Merge::RunMerge() {
  if (!Connected) return -1;
  if (MergeDestination == umoDataOnly) return 1;
  OleVariant destination(MergeDestination == umoPrint ? 1 : 0);
  try {
    OlePut(MailMerge(Server), "Destination", OleArg::Ref(destination));
    OlePut(MailMerge(Server), "SuppressBlankLines", OleArg(Options.Contains(moSuppressBlankLines)));
    // Without the option the record range is not touched, so whatever the document holds stays in
    // force.
    if (Options.Contains(moRestrictRecords)) {
      OleVariant first(StartRecord);
      OleVariant last(EndRecord);
      OlePut(OleGet(MailMerge(Server), "DataSource"), "FirstRecord", OleArg::Ref(first));
      OlePut(OleGet(MailMerge(Server), "DataSource"), "LastRecord", OleArg::Ref(last));
    }
    ProcessMessages();
    const std::int32_t wanted = Options.Contains(moNoPageBreak) ? 3 : 0;
    // The source is opened again only when the type had to change; a document already of the
    // wanted type goes straight on.
    if (OleGet(MailMerge(Server), "MainDocumentType").AsInteger() != wanted) {
      OleVariant type(wanted);
      OlePut(MailMerge(Server), "MainDocumentType", OleArg::Ref(type));
      OleCall(MailMerge(Server), "OpenDataSource", {OleByRef(SourceName)});
      ProcessMessages();
    }
    if (DocType == dtOld) {
      OleCall(MailMerge(Server), "Execute");
      ProcessMessages();
      ResultDocName = OleGet(OleGet(Server, "ActiveDocument"), "Name").AsString();
    }
    if (MergeDestination != umoPrint) {
      OlePut(Server, "Visible", OleArg(true));
      OleCall(Server, "Activate");
    }
    ProcessMessages();
  } catch (...) {
    // The user gets to see the word processor; the merge's own failure is what is reported.
    try {
      OlePut(Server, "Visible", OleArg(true));
    } catch (const std::exception&) {
    }
    ProcessMessages();
    // The inner handler has ended by now, so this passes on the merge's original exception, even
    // when showing the window failed too.
    throw;
  }
  return 1;
}
