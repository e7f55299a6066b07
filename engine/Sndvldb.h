// The table object that each user handle of the engine owns, and the engine's own
// error classes.
//
// STAND-IN: this is the table object's outside only. It cannot open a table yet (every
// open fails as a table-object failure with "Table files are not supported yet"), so
// every member that reads a table answers for a closed one. The members below are
// exactly those the library frame (dll_src) uses; the real table object keeps them with
// the same meaning and contracts and adds what the record, index, blob and filter work
// needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "component/common/SVcomm.h"
#include "platform/core/Exception.h"
#include "platform/core/ShortString.h"

// Every engine failure whose text the engine keeps as a last error (see RaiseError and
// RaiseProcessError in DLL_Comm.h).
class ESndvlDBError : public Exception {
 public:
  using Exception::Exception;
};

// Blob file failures; their texts are not kept as last errors.
class EBlobError : public Exception {
 public:
  using Exception::Exception;
};

// The numbers that make up the cursor status line of DLL_InternalStatus.
// Record numbers that are absent are -1.
struct TSVCursorStatus {
  std::int32_t CurrentRecord = -1;      // the current record
  std::int32_t FileRecords = 0;         // records in the data file (after the size check)
  std::int32_t IndexCursorRecord = -1;  // the record under the current index's cursor
  std::int32_t CurrentIndex = 0;        // the current index number
  bool Bof = false;                     // begin-of-range flag
  std::int32_t RangeFirst = -1;         // first record of the range
  bool Eof = false;                     // end-of-range flag
  std::int32_t RangeLast = -1;          // last record of the range
  bool Filtered = false;                // filtering switched on
};

class TSVSndvlDB {
 public:
  TSVSndvlDB() = default;
  // Releases memory and operating-system handles WITHOUT writing to any file, so a
  // forked child that frees its copy never changes its parent's tables. Close is the
  // only way that brings a table's files up to date.
  ~TSVSndvlDB() = default;
  TSVSndvlDB(const TSVSndvlDB&) = delete;
  TSVSndvlDB& operator=(const TSVSndvlDB&) = delete;

  // Opens the table whose definition file is `path` with `mode` (34 read-write, 0 or 64
  // read-only). Returns the definition file's handle (> 0) or a negative status; a
  // table-object failure inside the open leaves its text in LastError and becomes the
  // status, it is never raised.
  // REQUIRES: !IsOpen().
  int Open(const ShortString255& path, int mode);

  // Closes the open table, bringing its files up to date. Returns 0; with no table open
  // returns a negative value and does nothing.
  int Close();

  // True while a table is open.
  bool IsOpen() const;

  // The handle's last error: the text of the last table-object failure, at most 255
  // characters. DLL_InternalStatus delivers and clears it.
  ShortString255 LastError;

  // The table-object error routine: keeps `message` (cut to 255 characters) as
  // LastError and raises ESndvlDBError carrying `message`.
  [[noreturn]] void RaiseError(const std::string& message);

  // --- The open table's definition. Each REQUIRES: IsOpen(). ---

  // Size in bytes of a record image.
  int RecordSize() const;
  // The current record buffer: RecordSize() bytes, owned by the table object.
  std::uint8_t* CurrentRecordBuffer();
  // Number of fields, and the descriptor of a field (REQUIRES: 0 <= field < FieldCount()).
  int FieldCount() const;
  const TSVFieldDef& FieldDef(int field) const;
  // Number of indexes, and the name of an index (REQUIRES: 0 <= index < IndexCount()).
  int IndexCount() const;
  std::string_view IndexName(int index) const;
  // Key field numbers of an index in key order (REQUIRES: 0 <= index < IndexCount(),
  // 0 <= k < IndexKeyFieldCount(index)). The numbers come from the definition file and
  // are not checked against FieldCount() here.
  int IndexKeyFieldCount(int index) const;
  int IndexKeyField(int index, int k) const;
  // Number of the current index.
  int CurrentIndex() const;
  // The numbers of the cursor status line. Checks first that the data file's size still
  // matches the record count (a mismatch fails like every data-file failure).
  TSVCursorStatus CursorStatus();
};
