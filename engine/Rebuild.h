// The table rebuild (DLL_RebuildTable): the recovery path for a damaged table and the
// upgrade of tables written in the old index formats.
//
// The rebuild keeps the definition, moves the old data file (and blob file) aside into
// the process's current directory as "__temp.svd" ("__temp.blb"), creates fresh data,
// index and blob files in the current format and reloads every readable record through
// the table object's bulk reload. A trace of the steps reached is kept in "test.txt" in
// the current directory.
//
// Because the rebuild is what every damaged table is sent to, it never gives up data it
// was asked to save: the definition and the table's own files are checked before any
// leftover temporary is deleted, a failure while moving the files aside moves back what
// was moved, and a failure after that puts the old data back in place (keeping the
// temporaries), so the table can be rebuilt again. A rebuild whose process was killed
// between the move and the end of the reload cannot put anything back; its temporaries
// then hold the only full copy, so the next rebuild refuses to start rather than delete
// them (its trace shows the moved files but no "rebuild OK", or is empty or unreadable,
// and a temporary differs from the table's file). The trace is rewritten without being
// emptied first, so a run killed inside a rewrite still leaves the lines before it.
#pragma once

#include <cstdint>
#include <string>

class TSVSndvlDB;

class TTableRebuild {
 public:
  // Names of the temporaries and the trace file, in the current directory.
  static constexpr const char* kTempData = "__temp.svd";
  static constexpr const char* kTempBlob = "__temp.blb";
  static constexpr const char* kTraceFile = "test.txt";

  // Rebuilds the table whose definition file is `definitionPath` using `table` (the
  // handle's table object) for the reload. Sets `good` and `bad` to the records reloaded
  // and left out, both -1 when the reload did not run. Returns the positive open status
  // of the rebuilt table, or a negative status: -1 when the rebuild could not start
  // (touching no file: among others when a killed rebuild's temporaries still hold the
  // data) or did not complete, else the negative status of the table's open. With
  // `deleteTemporaries`, a successful rebuild deletes the temporaries. Never raises.
  // REQUIRES: nothing (a table open on `table` gives -1 and touches no file).
  static std::int32_t Run(TSVSndvlDB& table, const std::string& definitionPath,
                          bool deleteTemporaries, std::int32_t& good, std::int32_t& bad) noexcept;
};
