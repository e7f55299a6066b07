// What the dataset's master link (SandrovelLink.h) needs from the detail dataset.
//
// The link turns the master's current record into a range of the detail's current index
// and fills new detail records from the master; the range, the index fields and the
// engine stay the detail's. TSandrovel implements this interface; tests implement it
// with an in-memory dataset and a log of the ranges asked for.
#pragma once

#include <string>
#include <vector>

class TField;

class TSandrovelLinkHost {
 public:
  virtual ~TSandrovelLinkHost() = default;

  // Posts or cancels the detail's pending edit.
  virtual void CheckBrowseMode() = 0;
  // Limits the detail to the records whose leading index fields equal `values` (key
  // texts, one per field) and moves to the first of them.
  virtual void SetKeyRange(const std::vector<std::string>& values) = 0;
  // Returns to the current index's whole range and moves to its first record.
  virtual void CancelKeyRange() = 0;
  // The same range handed to the engine only, before the first fetch of an open.
  virtual void ApplyEngineRange(const std::vector<std::string>& values) = 0;
  // The detail's fields of its current index, in key order; `refreshDefs` also fills
  // the detail's index definitions anew first.
  virtual std::vector<TField*> IndexFields(bool refreshDefs) = 0;
};
