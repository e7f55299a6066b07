// The steps the two Word merge engines share.
#include "docout/WordMerge.h"

#include "docout/FileNames.h"
#include "platform/ole/Automation.h"

// Holds what both Word engines need around their own command sequences: creating the server,
// checking files before opening, and closing documents afterwards through the engine's
// CloseWithoutSaving.
void TWordMerge::CreateServer(const char* progId) {
  try {
    Server = CreateOleObject(progId);
  } catch (const std::exception&) {
    Server.Clear();
    WordType = wtUnknown;
    RaiseMergeError("Unable to start Word - check it is installed");
  }
}

void TWordMerge::CloseDocument() {
  if (Options.Contains(moKeepRunning)) return;
  if (!DocName.empty()) CloseWithoutSaving(DocName);
  // The result is checked against both names because DocName may be a full path,
  // "C:\docs\letter.doc", while window names look like "letter.doc"; otherwise the same document
  // would be closed twice.
  if (!ResultDocName.empty() && ResultDocName != DocName && ResultDocName != DocWindowName) {
    CloseWithoutSaving(ResultDocName);
  }
}

void TWordMerge::CheckDocumentFiles() const {
  if (DocType == dtNew) {
    if (FileNameExists(DocName)) RaiseMergeError("Word Document already exists");
    if (SourceName.empty() || !FileNameExists(SourceName)) {
      RaiseMergeError("Unable to create a new merge document until source created");
    }
    return;
  }
  if (DocType == dtTemplate && DocName.find(".dot") == std::string::npos) {
    RaiseMergeError("Target word document is not a template (*.dot)");
  }
  if (!FileNameExists(DocName)) RaiseMergeError("Unable to find target word file for merge");
}
