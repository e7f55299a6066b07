// The dataset's indexes: the engine's current index, its names and fields, key searches
// and ranges.
//
// Indexes, keys and ranges live in the engine: the part chooses the engine's current
// index, hands key values over as short-string arrays and lets the dataset re-read its
// window of record buffers around the record the engine then stands on. Key value
// arrays: element k is the text of the current index's k-th key field; "Nil", "Null",
// "NIL", "NULL" and "" mean null; missing trailing elements leave those fields out of the
// search; a value longer than 255 characters is refused (EDatabaseError SSVKeyTooLong).
//
// Each operation is refused while a filter test runs (EDatabaseError SSVFilterReentry).
// The part sees the dataset and its engine handle through TSandrovelIndexHost only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "component/SandrovelIndexHost.h"
#include "platform/db/IndexDefs.h"

class TStringList;

inline constexpr const char* SSVIndexNotFound = "Index name %s not found.";
inline constexpr const char* SSVKeyTooLong = "A key value is longer than 255 characters";

class TSandrovelIndexes {
 public:
  // REQUIRES: `host` outlives the part.
  explicit TSandrovelIndexes(TSandrovelIndexHost& host) : host_(host) {}
  TSandrovelIndexes(const TSandrovelIndexes&) = delete;
  TSandrovelIndexes& operator=(const TSandrovelIndexes&) = delete;

  // ---- the current index ----
  // Its name; empty while closed.
  std::string IndexName();
  // Makes the named index (exact name) current and moves to its first record. While the
  // component is being loaded the name is kept for Loaded or the open. REQUIRES an open
  // dataset; posts or cancels a pending edit. Raises EDatabaseError "Index name <name>
  // not found."; in the designer a failure goes to the exception sink instead.
  void SetIndexName(std::string_view name);
  // After loading: applies a kept name when the dataset is open (else the open does).
  void Loaded();
  // At open, before the first fetch: makes a kept name current (not-found error when the
  // table has no such index; the name is dropped either way).
  void ApplyDeferredAtOpen();

  // ---- the table's indexes ----
  // The names by number; empty while closed.
  void ListIndexNames(TStringList& list);
  // REQUIRE an open dataset.
  int IndexCount();
  int IndexFieldCount();
  // The current index's field names in key order, each followed by ";" (at most 255
  // characters).
  std::string IndexFields();
  // Fills Defs from the table's indexes (index 0 primary); empties it while closed.
  void UpdateIndexDefs();
  TIndexDefs& Defs() { return defs_; }

  // ---- key search and ranges (each REQUIRES an open dataset in browse mode) ----
  // Moves to the record whose key equals `values`; false leaves the position unchanged.
  bool FindKey(const std::vector<std::string>& values);
  // Moves to the first record whose key is not below `values`.
  void FindNearest(const std::vector<std::string>& values);
  // Limits the dataset to the keys from `start` to `end` and moves to the first.
  void SetRange(const std::vector<std::string>& start, const std::vector<std::string>& end);
  // Returns to the current index's whole range and moves to its first record.
  void CancelRange();
  // True when the range holds no record.
  bool RangeEmpty();

 private:
  // Makes the index named `name` current in the engine; not-found error otherwise.
  void ChangeIndex(std::string_view name);

  TSandrovelIndexHost& host_;
  TIndexDefs defs_;
  std::string deferredName_;
};
