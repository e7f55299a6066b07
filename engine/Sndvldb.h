// The table object that each user handle of the engine owns, and the engine's own
// error classes.
//
// TSVSndvlDB adds to the record base (SVRecBase.h) the definition read from the
// definition file, the index set, the open mode, the position state and the handle's
// last error. The definition file stays open while a table is open: it carries the
// table lock (FileOps.h), so a second writer is refused while readers may come and go.
//
// Everything read from the definition file is checked before it is used; an unusable
// definition gives open status -2 with its text kept as the handle's last error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "component/common/SVcomm.h"
#include "engine/SVRecBase.h"
#include "engine/TableIndexSet.h"
#include "platform/core/Exception.h"
#include "platform/core/ShortString.h"
#include "platform/io/File.h"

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

class TSVSndvlDB : public TSVRecBase {
 public:
  // Open statuses (the success status is positive).
  static constexpr int kOpenDefinitionUnavailable = -1;
  static constexpr int kOpenBadDefinition = -2;
  static constexpr int kOpenNoDataFile = -3;
  static constexpr int kOpenNoIndexFiles = -4;
  static constexpr int kOpenBadChain = -5;
  static constexpr int kOpenNotCompleted = -6;

  TSVSndvlDB() = default;
  // Releases memory and operating-system handles WITHOUT writing to any file, so a
  // forked child that frees its copy never changes its parent's tables. Close is the
  // only way that brings a table's files up to date.
  ~TSVSndvlDB() override = default;
  TSVSndvlDB(const TSVSndvlDB&) = delete;
  TSVSndvlDB& operator=(const TSVSndvlDB&) = delete;

  // Opens the table whose definition file is `path` with `mode` (34 read-write, 0 or 64
  // read-only; a mode whose low 4 bits are 0 counts as 64). Returns a positive value
  // or a negative status: -1 definition file missing or held, -2 unusable definition,
  // -3 data file missing, -4 index files, -5 blob file, table header or free chain,
  // -6 compaction not completed. A failure inside the open leaves its text in
  // LastError (or the process's last error); it is never raised.
  // REQUIRES: !IsOpen().
  int Open(const ShortString255& path, int mode);

  // Closes the open table: writes the table header and the free chain (read-write
  // tables), closes the index and data files and releases the table lock last. Every
  // step runs even after an earlier one failed; the first failure is raised after all
  // steps. Returns 0; with no table open returns a negative value and does nothing.
  int Close();

  // True while a table is open.
  bool IsOpen() const { return definitionFile_ != nullptr; }

  // The handle's last error: the text of the last table-object failure, at most 255
  // characters. DLL_InternalStatus delivers and clears it.
  ShortString255 LastError;

  // The table-object error routine: keeps `message` (cut to 255 characters) as
  // LastError and raises ESndvlDBError carrying `message`.
  [[noreturn]] void RaiseError(const std::string& message);

  // --- The open table's definition. Each REQUIRES: IsOpen(). ---

  // Size in bytes of a record image.
  int RecordSize() const { return DataRecordSize(); }
  // The current record buffer: RecordSize() bytes, owned by the table object.
  std::uint8_t* CurrentRecordBuffer();
  // Number of fields, and the descriptor of a field (REQUIRES: 0 <= field < FieldCount();
  // EListError otherwise).
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const TSVFieldDef& FieldDef(int field) const;
  // Number of indexes, and the name of an index (REQUIRES: 0 <= index < IndexCount()).
  int IndexCount() const { return static_cast<int>(indexes_.size()); }
  std::string_view IndexName(int index) const;
  // Key field numbers of an index in key order (REQUIRES: 0 <= index < IndexCount(),
  // 0 <= k < IndexKeyFieldCount(index)). Checked at open against FieldCount().
  int IndexKeyFieldCount(int index) const;
  int IndexKeyField(int index, int k) const;
  // Number of the current index.
  int CurrentIndex() const { return currentIndex_; }
  // The numbers of the cursor status line. Checks first that the data file's size still
  // matches the record count (a mismatch fails like every data-file failure).
  TSVCursorStatus CursorStatus();

  // True when the definition's blob flag is set.
  bool HasBlobFile() const { return blobFlag_; }
  // Truncate(definition version × 10): 40 for the current version.
  std::int32_t VersionTimesTen() const { return versionTimesTen_; }
  // The field of type A (-1 when none) and the next AutoInc value of the table header.
  std::int32_t AutoIncField() const { return autoIncField_; }
  std::int32_t NextAutoInc() const { return nextAutoInc_; }

  // --- Exports answered by the table object ---
  // DLL_TotalRecords: records of the data file less the empty ones.
  std::int32_t TotalRecords();
  // DLL_SetFieldToNull: presence byte of `field` in the current record buffer := 0.
  // Fails for a field number outside the table.
  void SetFieldToNull(int field);
  // DLL_EmptyTable: deletes every record. Refused on a read-only table.
  void EmptyTable();
  // The index set of the open table (REQUIRES: IsOpen()).
  TTableIndexSet& Indexes() { return *indexSet_; }

 protected:
  void TableFailure(const std::string& text) override;

 private:
  struct TIndexDescriptor {
    std::string Name;
    std::vector<std::int32_t> KeyFields;
  };

  int OpenDefinition(const std::string& definitionPath, int mode);
  int OpenDataAndIndexes(const std::string& definitionPath);
  int LoadChain();
  void ReleaseDefinition();

  std::unique_ptr<IFile> definitionFile_;
  std::vector<TSVFieldDef> fields_;
  std::vector<TIndexDescriptor> indexes_;
  std::unique_ptr<TTableIndexSet> indexSet_;
  bool readOnlyMode_ = false;
  std::int32_t recordSizeFromDefinition_ = 0;
  bool blobFlag_ = false;
  int blobFieldCount_ = 0;
  std::int32_t versionTimesTen_ = 0;
  std::int32_t autoIncField_ = -1;
  std::int32_t nextAutoInc_ = 0;
  int currentIndex_ = 0;
  bool filtered_ = false;
  std::int32_t currentRecord_ = -1;
  std::int32_t rangeFirst_ = -1;
  std::int32_t rangeLast_ = -1;
  bool bof_ = false;
  bool eof_ = false;
};
