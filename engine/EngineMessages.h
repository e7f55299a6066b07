// The texts of the engine's failures, in one place: what the exports report, what the
// handle's and the process's last error keep, and what callers (the dataset component,
// the application, the tests) may compare against. A text that names a file takes the
// file's path; one that names a check says which value failed it.
//
// Changing a text here changes what users read and what callers that compare texts
// see, so each stays as it stands unless it says too little to act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace EngineText {

// --- The frame: handles and arguments ---
inline constexpr const char* kInvalidHandle = "Invalid user handle for Sandrovel access";
inline constexpr const char* kNoHandleLeft =
    "No Sandrovel user handle left: all 65535 handles have been handed out";
inline constexpr const char* kInvalidField = "Invalid field number used.";
inline constexpr const char* kInvalidIndex = "Invalid index number used.";
inline constexpr const char* kInvalidBookmark = "Invalid bookmark number used.";
inline constexpr const char* kNoCurrentIndex = "No current index";
inline constexpr const char* kNotOpen = "Table is not open";
inline constexpr const char* kTableInUse = "Table is in use";

// --- Definition file ---
inline constexpr const char* kTooManyFields = "Number of fields in table exceeds maximum";
inline constexpr const char* kTooManyIndexes = "Number of indexes in table exceeds maximum";
inline constexpr const char* kInvalidDefinition = "Invalid table definition";

// --- Open ---
// The definition file `path` of a table that cannot be opened, and why.
inline std::string DefinitionUnavailable(const std::string& path, const std::string& why) {
  return "Definition file " + path + " cannot be opened: " + why;
}
inline constexpr const char* kHeldByAnotherOpen = "the table is in use by another open";
// An open of the table `path` refused with `status` for a reason no step named.
inline std::string OpenRefused(const std::string& path, int status) {
  return "Table " + path + " cannot be opened (status " + std::to_string(status) +
         "). Sandrovel may be corrupted - suggest rebuild";
}
inline constexpr const char* kIndexFilesUnusable = "The index files cannot be opened";
inline constexpr const char* kFirstRecordUnusable =
    "The first record of the primary index cannot be read. Sandrovel may be corrupted - "
    "suggest rebuild";
// The compaction at open found `live` records of the data file `path` not marked empty
// where index 0 holds `entries`; `marked` is a record marked empty outside the free
// chain (-1 when there is none).
inline std::string CompactionCountMismatch(const std::string& path, std::int64_t live,
                                           std::int64_t entries, std::int32_t marked) {
  std::string text = "Data file " + path + " does not match index 0: " + std::to_string(live) +
                     " records are not marked empty, index 0 holds " + std::to_string(entries);
  if (marked >= 0) {
    text += "; record " + std::to_string(marked) + " is marked empty but is not in the free chain";
  }
  return text + ". Sandrovel may be corrupted - suggest rebuild";
}
// The compaction at open found record `record` of the data file `path` missing from an
// index.
inline std::string CompactionEntryMissing(const std::string& path, std::int32_t record) {
  return "Data file " + path + ": record " + std::to_string(record) +
         " has no entry in every index. Sandrovel may be corrupted - suggest rebuild";
}
// The compaction at open found no empty record below the new end of the data file
// `path` for record `record`.
inline std::string CompactionNoRoom(const std::string& path, std::int32_t record) {
  return "Data file " + path + ": record " + std::to_string(record) +
         " found no empty record to move to. Sandrovel may be corrupted - suggest rebuild";
}
// The compaction at open found only `count` empty records in the data file `path`.
inline std::string CompactionTooFewEmpty(const std::string& path, std::size_t count) {
  return "Data file " + path + " holds only " + std::to_string(count) +
         " empty records where its free chain lists more. Sandrovel may be corrupted - suggest "
         "rebuild";
}
inline constexpr const char* kBadChain =
    "Free record chain is inconsistent. Sandrovel may be corrupted - suggest rebuild";
inline constexpr const char* kBlobFlagMissing =
    "The table has blob fields but no blob file. Sandrovel may be corrupted";
// An index whose entries do not match the live records of the data file.
inline std::string IndexMismatch(int index) {
  return "Index " + std::to_string(index) +
         " does not match the data file. Sandrovel may be corrupted - suggest rebuild.";
}
// An entry of index `index` (named `name`, "" for the primary index) that a move reached
// names a record that is not live, holds another key than the record, or stands out of
// order: the index no longer matches the data file.
inline std::string IndexEntryMismatch(int index, std::string_view name, std::int32_t record) {
  std::string text = "Index " + std::to_string(index);
  if (!name.empty()) text += " (" + std::string(name) + ")";
  return text + " does not match the data file at record " + std::to_string(record) +
         ". Sandrovel may be corrupted - suggest rebuild.";
}
// The data file `path` of a table that cannot be opened, and why.
inline std::string DataFileUnusable(const std::string& path, const std::string& why) {
  return "Data file " + path + " cannot be opened: " + why;
}
// The index file `path` failed the check `check` at open.
inline std::string IndexFileDamaged(const std::string& path, const std::string& check) {
  return "Index file " + path + " is damaged: " + check + " - suggest rebuild";
}
// The index file `path` could not be opened or read at open, for the reason `why`.
inline std::string IndexFileUnusable(const std::string& path, const std::string& why) {
  return "Index file " + path + " cannot be opened: " + why;
}

// --- Record cache and data file ---
inline constexpr const char* kCacheOpen = "Error on opening internal table cache";
inline constexpr const char* kCacheRelease = "Cache release error";
inline constexpr const char* kDataRead2 =
    "Error on data file read2. Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kDataWrite2 =
    "Error on data file write2. Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kDataSize = "SndvlDB error";
inline constexpr const char* kDataTooLarge = "Data file cannot grow beyond 2147483647 records";
// The data file `path` no longer has the size of the records the table keeps.
inline std::string DataFileSizeChanged(const std::string& path, std::int64_t fileRecords,
                                       std::int32_t recordCount) {
  return "Data file " + path + " changed size behind the table: it holds " +
         std::to_string(fileRecords) + " records, the table " + std::to_string(recordCount) +
         ". Sandrovel may be corrupted - suggest rebuild";
}
// The free list of the data file `path` names record `record`, outside its `records`.
inline std::string FreeRecordOutside(const std::string& path, std::int32_t record,
                                     std::int32_t records) {
  return "Data file " + path + ": the free list names record " + std::to_string(record) +
         " of " + std::to_string(records) + ". Sandrovel may be corrupted - suggest rebuild";
}
// Record `record` of the data file `path` is already on the free list.
inline std::string RecordAlreadyFree(const std::string& path, std::int32_t record) {
  return "Data file " + path + ": record " + std::to_string(record) +
         " is already on the free list. Sandrovel may be corrupted - suggest rebuild";
}

// --- Index files ---
inline constexpr const char* kIndexRead =
    "Error on index1 file read. Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kIndexUpdate =
    "Error on index1 record update. Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kIndexListAppend = "Error on index1 file list append.";
inline constexpr const char* kSecondLevelReadAccess = "Invalid Second index file read access";
inline constexpr const char* kSecondLevelWriteAccess = "Invalid Second index file write access";
// A write of page `page` (a number below 0) was asked of the page file `path`.
inline std::string IndexPageNumberInvalid(const std::string& path, std::int32_t page) {
  return "Index file " + path + ": page " + std::to_string(page) +
         " cannot be written (page numbers start at 0). Sandrovel may be corrupted - "
         "suggest rebuild";
}
// The second-level file `path` has a size or count that cannot be right.
inline std::string SecondLevelDamaged(const std::string& path) {
  return "Second-level index file is damaged (" + path + ")";
}

// --- Record operations, navigation and search ---
inline constexpr const char* kNoIndexFiles = "Record operations need the table's own index files";
inline constexpr const char* kInvalidImage = "Invalid record image";
inline constexpr const char* kKeyViolation = "Insertion Error. Key violation in Sandrovel.";
inline constexpr const char* kAutoIncLimit =
    "Insertion Error. The AutoInc field has reached 2147483647; no further record can be "
    "numbered.";
inline constexpr const char* kEditKeyViolation =
    "Error. Edit changes will create a key violation in Sandrovel.";
inline constexpr const char* kEditEmpty = "Edit error. Sandrovel range is empty.";
inline constexpr const char* kEditMissing =
    "Error on record edit(1). Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kDeleteEmpty = "Unable to delete. Range is empty.";
inline constexpr const char* kDeleteMissing =
    "Error on record deletion (1). Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kSearchEmpty = "Unable to search. Range is empty.";
inline constexpr const char* kMoveBy = "Error in MoveBy function. Filter probably corrupt.";
inline constexpr const char* kInsertUndone =
    "Insertion Error. The record was not inserted: a table file could not be written.";
inline constexpr const char* kEditUndone =
    "Edit error. The changes were not written: a table file could not be written.";
inline constexpr const char* kDeleteUndone =
    "Unable to delete. The record was not deleted: a table file could not be written.";
inline constexpr const char* kInsertNotUndone =
    "Insertion Error. The insertion could not be undone. Sandrovel may be corrupted - "
    "suggest rebuild.";
inline constexpr const char* kEditNotUndone =
    "Edit error. The edit could not be undone. Sandrovel may be corrupted - suggest rebuild.";
inline constexpr const char* kDeleteNotUndone =
    "Unable to delete. The deletion could not be undone. Sandrovel may be corrupted - "
    "suggest rebuild.";
inline constexpr const char* kEmptyFailed =
    "Error on emptying table. Sandrovel may be corrupted - suggest rebuild.";
// SetFieldToNull with a field number outside the table.
inline std::string NotAFieldNumber(int field) {
  return std::to_string(field) + " is not a valid field number.";
}

// --- Filter, locate and bookmarks ---
inline constexpr const char* kFilterInit = "Error in Filter procedure initialization";
inline constexpr const char* kFilterCorrupt =
    "Error - filter list corrupted.Turn off filter to correct";
inline constexpr const char* kFilterReentry =
    "A filter procedure may not call Sandrovel on the handle it filters";
inline constexpr const char* kFilterFailed =
    "Error in Filter procedure: the filter procedure failed";
inline constexpr const char* kLocateScan = "Error in locate without an index";
inline constexpr const char* kLocateIndex = "Error in index position";

// --- Blob file and blob fields ---
inline constexpr const char* kBlobCorrupted = "Blob file corrupted";
inline constexpr const char* kBlobAccess = "File access error";
inline constexpr const char* kBlobUpdate = "Unable to update binary data - file may be corrupt";
inline constexpr const char* kBlobZeroUpdate = "Illlegal update operation (Size = 0)";
inline constexpr const char* kBlobMismatch = "Blob access mismatch";
inline constexpr const char* kBlobParity = "Block parity error";
inline constexpr const char* kInvalidBlobHandle = "Invalid blob handle";
inline constexpr const char* kNoBlobFile = "The table has no blob file";
// The block at byte `offset` of the blob file `path` is already on its free list.
inline std::string BlobBlockAlreadyFree(const std::string& path, std::int64_t offset) {
  return "Blob file " + path + ": the block at " + std::to_string(offset) +
         " is already on the free list. Sandrovel may be corrupted - suggest rebuild";
}
// The free list of the blob file `path` names the block at `offset`, past the file's
// `end` where new blocks are to go.
inline std::string BlobFreeBlockPastEnd(const std::string& path, std::int64_t offset,
                                        std::int64_t end) {
  return "Blob file " + path + ": the free list names the block at " + std::to_string(offset) +
         ", at or past the file's end " + std::to_string(end) +
         ". Sandrovel may be corrupted - suggest rebuild";
}

}  // namespace EngineText
