// The merge engine for the word processor published as "WordPerfect.PerfectScript",
// whose macro commands are methods of that one object.
//
// The merge document is a form file (".FRM") or a template (".wpt"); the data source is
// the word processor's own merge data file (TWPDatFile), written beside the named source
// with the extension ".dat". The engine always starts its own instance, minimised while
// it works.
#pragma once

#include "docout/cvMrgEng.h"

class TWordPerfectMerge : public TwprMerge {
 public:
  // Starts the word processor and minimises it; raises "Unable to start Word Perfect -
  // check it is installed". Returns 1.
  int StartServer() override;
  // Tells the word processor to exit, or only to quit the macro session when it keeps
  // running; releases the server. 1, or -1 when the word processor refused.
  int StopServer() override;
  // Opens, creates or starts from a template the form document. Raises the document
  // errors, among them the limit of 9 open documents.
  void OpenDocument() override;
  // Closes the result and form documents without saving unless the word processor keeps
  // running.
  void CloseDocument() override;
  // Writes the merge data file "<SourceName without extension>.dat": records visited
  // (rejected ones stand as records without values), 0 when nothing was written, -1
  // when cancelled (the previous file stays). File errors raise EInOutError.
  int WriteDataSource() override;
  // Merges an existing form to a new document or the printer; for a new document or a
  // template opens the word processor's merge dialog. 1 when done; a server failure is
  // raised after the word processor was restored. Data-only mode makes no call: 1 when
  // connected.
  int RunMerge() override;

  // True when a document named `Name` is open; it is then the current one.
  bool FindOpenDocument(const std::string& Name);
};
