// The table object that each user handle of the engine owns, and the engine's own
// error classes.
//
// TSVSndvlDB is the coordinator of an open table's parts; each part has its own header
// and contract:
//   - the record base (SVRecBase.h): the data file, its record cache and free list;
//   - the index set (TableIndexSet.h): the index files and the key code;
//   - the cursor (TableCursor.h): the current index, the range on it and the position in
//     it, with the moves, key search and the checks of what they read; it sees the table
//     through TTableCursorHost, which the table object implements (Sndvldb.cpp);
//   - the filtered view (FilteredView.h): the filter map and callbacks, the filtered
//     moves, the count of visible records, the re-read, locate and the bookmarks; it moves
//     the cursor and sees the table through TFilteredViewHost (Sndvldb.cpp), and the
//     exports reach it through View();
//   - the record change log (RecordChangeLog.h): what an insert, edit or delete changed,
//     so that a change that fails half-way is taken back;
//   - the blob glue (TableBlobs.h): the blob file and the blob steps of record changes.
// The table object itself holds the definition read from the definition file, the open
// mode and the handle's last error, and runs the operations that need several parts:
// open and close, the moves as the filter switch says, the record changes and the
// rebuild's reload. The definition file stays open while a table is open: it carries the table
// lock (FileOps.h), so a second writer is refused while readers may come and go.
//
// Everything read from the definition file is checked before it is used; an unusable
// definition gives open status -2 with its text kept as the handle's last error, and a
// data or index file that cannot be used gives its status with a text naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/BlobFile.h"
#include "engine/FilteredView.h"
#include "engine/Ind1.h"
#include "engine/SVRecBase.h"
#include "engine/TableBlobs.h"
#include "engine/TableCursor.h"
#include "engine/TableDescriptors.h"
#include "engine/TableIndexSet.h"
#include "engine/common/SVcomm.h"
#include "platform/core/Exception.h"
#include "platform/core/ShortString.h"
#include "platform/io/DeferredFile.h"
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
 private:
  // ===== The parts =====
  // The record base is the class this one derives from; the record change log is made
  // for each change (SndvldbRecords.cpp). The rest are held here.

  // What the definition file said (TableDescriptors.h), the open mode, and the next
  // AutoInc value of the table header.
  std::unique_ptr<IFile> definitionFile_;  // held open: it carries the table lock
  // The writes held of a table opened with kDeferredWritesMode; null otherwise.
  std::shared_ptr<TDeferredWriteSet> deferredWrites_;
  TTableDescriptors descriptors_;
  bool readOnlyMode_ = false;
  std::int32_t nextAutoInc_ = 0;

  // The index set (TableIndexSet.h).
  std::unique_ptr<TTableIndexSet> indexSet_;

  // The table as its cursor and its filtered view see it (Sndvldb.cpp), the cursor
  // (TableCursor.h) and the filtered view (FilteredView.h).
  class THost;
  std::unique_ptr<THost> host_;
  TTableCursor cursor_;
  TFilteredView view_;

  // The blob glue (TableBlobs.h).
  TTableBlobs blobs_{*this};

 public:
  // ===== The operations at the library boundary =====
  // What the exports (DLL_*.cpp) and the rebuild (Rebuild.cpp) call on a handle's table.

  // Open statuses (the success status is positive).
  static constexpr int kOpenDefinitionUnavailable = -1;
  static constexpr int kOpenBadDefinition = -2;
  static constexpr int kOpenNoDataFile = -3;
  static constexpr int kOpenNoIndexFiles = -4;
  static constexpr int kOpenBadChain = -5;
  static constexpr int kOpenNotCompleted = -6;

  TSVSndvlDB();
  // Releases memory and operating-system handles WITHOUT writing to any file, so a
  // forked child that frees its copy never changes its parent's tables. Close is the
  // only way that brings a table's files up to date.
  ~TSVSndvlDB() override;
  TSVSndvlDB(const TSVSndvlDB&) = delete;
  TSVSndvlDB& operator=(const TSVSndvlDB&) = delete;

  // The open-mode bit of a read-write open whose writes are held in memory until Close
  // (DeferredTableFiles.h): for a table that only this open fills and that nobody needs
  // whole before it is closed (a restructure's temporary copy), never for a user's table,
  // whose records a crash would lose. Close writes everything (data and blob files, then
  // index pages, then index headers) and raises the write failure when that fails; a
  // table object freed without Close, or a process that dies, leaves the files as they
  // were at the open or the last flush (the set flushes whenever it holds its limit).
  // A read-only open ignores the bit, and so does every mode from 512 on or negative.
  static constexpr int kDeferredWritesMode = 0x100;

  // Opens the table whose definition file is `path` with `mode` (34 read-write, 0 or 64
  // read-only; a mode whose low 4 bits are 0 counts as 64; kDeferredWritesMode may be
  // added). Returns a positive value or a negative status: -1 definition file missing
  // or held (or not a regular file), -2 unusable definition, -3 data file missing, -4
  // index files (also, read-write, an index whose entries do not match the live
  // records), -5 blob file, table header or free chain, -6 compaction not completed. A
  // refused open leaves the text of what it found wrong (naming the file where it can)
  // in LastError, replacing any earlier one, and takes over a process's last error its
  // failure kept; it is never raised. An open that succeeds leaves both texts as they
  // were.
  // REQUIRES: !IsOpen().
  int Open(const ShortString255& path, int mode);

  // Closes the open table: writes the table header and the free chain (read-write
  // tables), closes the index and data files, writes what a deferred-write open held
  // (kDeferredWritesMode) and releases the table lock last. Every step runs even after
  // an earlier one failed; the first failure is raised after all steps. Returns 0; with
  // no table open returns a negative value and does nothing.
  int Close();

  // True while a table is open.
  bool IsOpen() const { return definitionFile_ != nullptr; }

  // The handle's last error: the text of the last table-object failure, at most 255
  // characters. DLL_InternalStatus delivers and clears it.
  ShortString255 LastError;

  // The table-object error routine: keeps `message` (cut to 255 characters) as
  // LastError and raises ESndvlDBError carrying `message`.
  [[noreturn]] void RaiseError(const std::string& message);
  // RaiseError with the text of a table object that has no table open.
  [[noreturn, gnu::cold]] void RaiseNotOpen();

  // ===== The open table's definition. Each REQUIRES: IsOpen(). =====

  // Size in bytes of a record image.
  int RecordSize() const { return DataRecordSize(); }
  // The current record buffer: RecordSize() bytes, owned by the table object.
  // (Inline: every record a caller reads is copied from it.)
  std::uint8_t* CurrentRecordBuffer() {
    if (!IsOpen()) [[unlikely]] RaiseNotOpen();
    return Buffer(rbCurrent);
  }
  // The field and index descriptors, the version, the blob flag and the AutoInc field
  // the definition file gave (TableDescriptors.h; key field numbers were checked at open
  // against the field count).
  const TTableDescriptors& Descriptors() const { return descriptors_; }
  // The next AutoInc value of the table header.
  std::int32_t NextAutoInc() const { return nextAutoInc_; }
  // The position state of the cursor: the current index and record, the flags, the
  // range's bounds and count and the position in it (TableCursorState.h).
  const TTableCursorState& Position() const { return cursor_; }
  // The numbers of the cursor status line. Checks first that the data file's size still
  // matches the record count (a mismatch fails like every data-file failure).
  TSVCursorStatus CursorStatus();

  // ===== Exports answered by the table object (Sndvldb.cpp) =====
  // DLL_TotalRecords: records of the data file less the empty ones.
  std::int32_t TotalRecords();
  // DLL_SetFieldToNull: presence byte of `field` in the current record buffer := 0.
  // Fails for a field number outside the table.
  void SetFieldToNull(int field);
  // DLL_EmptyTable: deletes every record. Refused on a read-only table. A failure on
  // the way leaves every record in the data file and its text suggests a rebuild (the
  // table does not open again until it is rebuilt, unless nothing was changed yet).
  void EmptyTable();
  // The index set of the open table (REQUIRES: IsOpen()).
  TTableIndexSet& Indexes() { return *indexSet_; }

  // ===== Cursor: position, navigation, key search and ranges =====
  // The cursor's work (TableCursor.h) as the exports ask for it (SndvldbCursor.cpp), with
  // the filtered view's where filtering is on. Each REQUIRES: IsOpen() (a table-object
  // failure otherwise). The moves and range changes return the record number under the
  // current index's cursor (-1 for none).

  // Makes index `index` current and the whole index the range, on its first record.
  // REQUIRES: 0 <= index < the index count.
  std::int32_t ChangeIndex(int index);
  // Limits the current index to the records from the start key values to the end key
  // values (Keys.h: FillSearchImage; end fields not given stand above every value) and
  // moves to the range's first record. An empty range leaves no current record.
  // REQUIRES: `start` has startHigh + 1 elements, `end` endHigh + 1 (none read when < 0).
  std::int32_t ApplyRange(const ShortString255* start, int startHigh, const ShortString255* end,
                          int endHigh);
  // The whole current index becomes the range again, on its first record.
  std::int32_t CancelRange();
  // The moves: the table check, then while filtering the filtered view's, else the
  // cursor's.
  std::int32_t First() {
    RequireTable();
    return view_.Filtered() ? view_.First() : cursor_.First();
  }
  std::int32_t Last() {
    RequireTable();
    return view_.Filtered() ? view_.Last() : cursor_.Last();
  }
  // (Inline: a walk's every step comes here. A cursor with an index selected since the
  // table opened stands for the open index set: the cursor is cleared whenever that goes.)
  std::int32_t Next() {
    if (!IsOpen() || !cursor_.IndexBound()) RequireTable();
    return view_.Filtered() ? view_.Next() : cursor_.Next();
  }
  std::int32_t Prior() {
    RequireTable();
    return view_.Filtered() ? view_.Prior() : cursor_.Prior();
  }
  // Moves to the 1-based position `position` of the range (as far as the range goes);
  // -1 does nothing. Returns the steps moved (negative backwards).
  std::int32_t MoveTo(std::int32_t position);
  // Moves to the record whose current-index key fields equal the key values, when there
  // is one inside the range; true when found (else the current record stays). With fewer
  // values than key fields only the given leading fields must be equal: the first such
  // record of the range is the one found. Fails with "Unable to search. Range is empty."
  // without a current record.
  bool FindKey(const ShortString255* values, int high);
  // Moves to the first record at or after the key values, held inside the range.
  void FindNearest(const ShortString255* values, int high);

  // ===== Record changes (SndvldbRecords.cpp, RecordChangeLog.h) =====
  // Each REQUIRES: IsOpen(), read-write.
  // Each either completes or leaves the data, index and header files as they were (an
  // insert may leave the data file grown by empty records): the steps that can fail are
  // checked first, and index entries already changed are put back when a later step
  // fails. Only when that undo fails too does the failure suggest a rebuild.

  // Inserts the current record buffer as a new record (AutoInc field numbered, key
  // checked on every index) and makes it current when it lies in the range. Returns 0.
  std::int32_t PostNewRecord();
  // Keeps a copy of the current record buffer as the pre-edit image.
  void EditRecord();
  // Writes the current record buffer over the current record.
  void PostEditedRecord();
  // Deletes the current record; the next record of the range becomes current (the one
  // before when it was the last). Returns the record number under the cursor.
  std::int32_t DeleteRecord();

  // ===== The filtered view (FilteredView.h) =====
  // The filter switch and callbacks, the count of visible records, the re-read of the
  // current record, locate and the bookmarks, as the exports ask for them.
  TFilteredView& View() { return view_; }

  // ===== Blob fields (TableBlobs.h) =====
  // DLL_AccessBlob (TTableBlobs::Access); a failure of the table object keeps its text.
  // REQUIRES: IsOpen(); buffer holds RecordSize() bytes (operation 0) or count bytes.
  std::int32_t AccessBlob(std::int32_t operation, std::int32_t field, std::int32_t position,
                          std::int32_t count, std::int32_t handle, std::uint8_t* buffer);
  // DLL_InitNewRecord: RecordSize() zeros into `buffer`, every blob object reset.
  // REQUIRES: IsOpen(); buffer holds RecordSize() bytes.
  void InitNewRecord(std::uint8_t* buffer);
  // True when the table has blob fields (and so a blob file).
  bool HasBlobFields() const { return blobs_.HasBlobFields(); }
  // The open table's blob file, for the rebuild's reload, which writes the blobs it
  // copies itself. Raises a table-object failure when the table has none.
  TBlobFile& OpenBlobFile();
  // Inserts the current record buffer as PostNewRecord does, but keeps the blob
  // presence bytes and references the buffer holds: the rebuild's reload, whose blobs
  // were written with the record number the insert takes (the first free record).
  std::int32_t PostReloadedRecord();

  // ===== Bulk reload of a rebuild (SndvldbRebuild.cpp) =====
  // The records a reload took (good) and the ones it left out (bad).
  struct TReloadCounts {
    std::int32_t Good = 0;
    std::int32_t Bad = 0;
  };
  // Inserts every readable record of the old data file `oldDataPath` into this open,
  // read-write table, which must be empty. Empty records are skipped; a record that is
  // short, has a presence byte other than 0 and 1, holds a value that does not read as
  // its type, or repeats a key of a record taken before is counted bad and left out.
  // AutoInc values are kept as stored; a missing or repeated one is replaced by a new
  // value above the largest stored, and the next AutoInc becomes the largest + 1. With
  // blob fields, each record's blobs are copied from the old blob file beside the old
  // data file (same name, ".blb") into the table's own, owned by the record's new number;
  // a blob that cannot be read makes the record bad (its copies are freed again).
  // Returns false when the reload stopped early: the old file (or old blob file) could
  // not be read or the table could not take a record (a file failure, not the record's
  // fault); the table must then be treated as incomplete.
  bool ReloadFrom(const std::string& oldDataPath, TReloadCounts& counts);

 protected:
  void TableFailure(const std::string& text) override;
  void MoveRecordOwners(const std::uint8_t* image, std::int32_t newRecord) override;

 private:
  // ===== Private coordination: the steps of the operations above =====

  // --- Open and close (Sndvldb.cpp) ---
  int OpenDefinition(const std::string& definitionPath, int mode);
  int OpenDataAndIndexes(const std::string& definitionPath);
  int LoadChain();
  // The compaction of the data file when the open found more than 20 empty records.
  int CompactIfDue();
  void WriteCloseWitness(const TTableHeaderWords& header);
  void ReleaseDefinition();
  // Opens the blob glue with the table; its failures keep their text as LastError.
  void OpenBlobs(const std::string& definitionPath);

  // --- The table behind the cursor (SndvldbCursor.cpp) ---
  // A table-object failure unless a table with its index set is open.
  void RequireTable();
  // The index set's list and key code; a table-object failure without an index set.
  TSandrovelIndex& IndexList();
  const TTableKeys& Keys();
  // After a change of index or range: the range's first record current, the view told.
  void RangeInitialize();

  // --- Record changes (SndvldbRecords.cpp) ---
  std::int32_t PrepareInsert(std::vector<std::uint8_t>& image,
                             std::vector<std::uint8_t>& emptyBefore);
  void ApplyInsert(std::int32_t record, std::vector<std::uint8_t>& image,
                   const std::vector<std::uint8_t>& emptyBefore);
  void WriteHeaderWords();
  [[noreturn]] void FailAfterUndo(bool undone, const std::string& undoneText,
                                  const std::string& rebuildText, const ShortString255& processText);
  void EditSoleRecord(std::int32_t c, const std::vector<std::uint8_t>& stored,
                      const std::vector<std::uint8_t>& image);
  void EditAnyRecord(std::int32_t c, const std::vector<std::uint8_t>& stored,
                     const std::vector<std::uint8_t>& image);
  void DeleteSoleRecord(std::int32_t c, const std::vector<std::uint8_t>& stored);
  void DeleteAnyRecord(std::int32_t c, const std::vector<std::uint8_t>& stored);

  // --- Reload (SndvldbRebuild.cpp) ---
  // One run of ReloadFrom: each record of the old data file tested and inserted.
  class TReload;
};
