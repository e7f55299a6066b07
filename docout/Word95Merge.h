// The merge engine for the word processor published as "Word.Basic", whose macro
// commands are methods of that one object.
//
// With moKeepRunning it first starts the word processor hidden through the shell (found
// as the program for the start-up document "$MergeInit.doc" in the temporary folder) so
// that it outlives the automation object. Only the older version is driven: another
// version is refused after it was started. The data source is the inherited comma-text
// file.
#pragma once

#include "docout/WordMerge.h"

class TWord95Merge : public TWordMerge {
 public:
  // Creates the "Word.Basic" object (after the hidden start with moKeepRunning) and
  // checks its version. Raises "Unable to start Word - check it is installed" or "Word
  // version was not Word 95 as requested" (the server stopped first). Returns 1.
  int StartServer() override;
  // Shows the word processor when it must keep running or was running before, else
  // closes it; releases the server; returns 1.
  int StopServer() override;
  // Opens, creates or starts from a template the merge document, attaches the data
  // source and reads the document's merge settings. Raises the document errors, among
  // them a data source other than the document's own.
  void OpenDocument() override;
  // Merges an existing document to a new document or the printer; a new document or
  // template is only shown. 1 when done; a server failure shows the word processor and
  // gives -1. Data-only mode makes no call: 1 when connected.
  int RunMerge() override;

 protected:
  void CloseWithoutSaving(const std::string& name) override;
};
