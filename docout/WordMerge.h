// What the two Word merge engines (TWord95Merge and TWord97Merge) share: creating the
// automation server, the checks of the merge document's files before anything is
// opened, and closing the merge document and its result when the connection ends. Each
// engine says how one document is closed.
#pragma once

#include <string>

#include "docout/cvMrgEng.h"

class TWordMerge : public TwprMerge {
 public:
  // Closes the merge document and then the merge result (both without saving) unless
  // the word processor keeps running. The result is left alone when it is the merge
  // document itself: a merge to the printer leaves that document active, so the result
  // may name it (under its window name).
  void CloseDocument() override;

 protected:
  // Creates the server object progId as Server; when that fails, forgets the word
  // processor's kind (wtUnknown) and raises "Unable to start Word - check it is
  // installed".
  void CreateServer(const char* progId);
  // Raises the document errors found before the word processor is asked anything: a
  // new document that exists already ("Word Document already exists") or has no data
  // source yet ("Unable to create a new merge document until source created"); a
  // template without ".dot" in its name ("Target word document is not a template
  // (*.dot)"); any other document that is missing ("Unable to find target word file for
  // merge").
  void CheckDocumentFiles() const;
  // Makes the document `name` the active one and closes it without saving.
  virtual void CloseWithoutSaving(const std::string& name) = 0;
};
