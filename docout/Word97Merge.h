// The merge engine for the word processor published as "Word.Application", driven
// through its document object model (Documents, ActiveDocument and its MailMerge).
//
// It attaches to a running instance when there is one (and then never quits it), else
// starts one; the data source is the inherited comma-text file.
#pragma once

#include "docout/WordMerge.h"

class TWord97Merge : public TWordMerge {
 public:
  // Attaches to the running word processor (result 1) or starts one (result 2); raises
  // "Unable to start Word - check it is installed" when neither works.
  int StartServer() override;
  // Quits a word processor this engine started unless it is to keep running; otherwise
  // makes it visible. Releases the server; returns 1.
  int StopServer() override;
  // Opens, creates or starts from a template the merge document, attaches the data
  // source and reads the document's merge settings. Raises the document errors.
  void OpenDocument() override;
  // Sets destination and options and executes the merge for an existing document; a
  // new document or template is only shown. 1 when done; a server failure is raised
  // after the word processor was made visible. Data-only mode makes no call: 1 when
  // connected.
  int RunMerge() override;

 protected:
  void CloseWithoutSaving(const std::string& name) override;
};
