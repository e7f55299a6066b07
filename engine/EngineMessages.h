// The texts of the engine's failures, in one place: what the exports report, what the
// handle's and the process's last error keep, and what callers (the dataset component,
// the application, the tests) may compare against. A text that names a file takes the
// file's path; one that names a check says which value failed it.
//
// Changing a text here changes what users read and what callers that compare texts
// see, so each stays as it stands unless it says too little to act on.
//
// The texts built from values are made out of line and kept apart from the hot code:
// they are made only on the way to a failure, and the functions that raise them (page
// walks, record reads) keep their size and their inlining.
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
inline constexpr const char* kTableReadOnly = "Table is read-only";
inline constexpr const char* kUnknownFailure = "Unknown failure inside the Sandrovel library";
// A pointer argument `what` (the parameter's name) that the caller left null.
[[gnu::cold, gnu::noinline]]
inline std::string MissingArgument(std::string_view what) {
  return "Missing argument: " + std::string(what);
}

// The cursor status line of DLL_InternalStatus: the current record, the data file's
// records, the record under the current index's cursor, the current index, the begin flag
// and the range's first record, the end flag and the range's last record, and whether
// filtering is on.
inline std::string CursorStatusLine(std::int32_t current, std::int32_t fileRecords,
                                    std::int32_t underCursor, std::int32_t index, bool bof,
                                    std::int32_t rangeFirst, bool eof, std::int32_t rangeLast,
                                    bool filtered) {
  auto flag = [](bool value) { return value ? "1" : "0"; };
  return "CR " + std::to_string(current) + ":FS " + std::to_string(fileRecords) + ":CP " +
         std::to_string(underCursor) + "INo" + std::to_string(index) + "BOF " + flag(bof) +
         ":" + std::to_string(rangeFirst) + "EOF " + flag(eof) + ":" +
         std::to_string(rangeLast) + " Filt=" + flag(filtered);
}

// --- Definition file ---
inline constexpr const char* kTooManyFields = "Number of fields in table exceeds maximum";
inline constexpr const char* kTooManyIndexes = "Number of indexes in table exceeds maximum";
inline constexpr const char* kInvalidDefinition = "Invalid table definition";

// --- Open ---
inline constexpr const char* kNoDataFile = "the file does not exist";
// The definition file `path` of a table that cannot be opened, and why.
[[gnu::cold, gnu::noinline]]
inline std::string DefinitionUnavailable(const std::string& path, const std::string& why) {
  return "Definition file " + path + " cannot be opened: " + why;
}
inline constexpr const char* kHeldByAnotherOpen = "the table is in use by another open";
// An open of the table `path` refused with `status` for a reason no step named.
[[gnu::cold, gnu::noinline]]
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
[[gnu::cold, gnu::noinline]]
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
[[gnu::cold, gnu::noinline]]
inline std::string CompactionEntryMissing(const std::string& path, std::int32_t record) {
  return "Data file " + path + ": record " + std::to_string(record) +
         " has no entry in every index. Sandrovel may be corrupted - suggest rebuild";
}
// The compaction at open found no empty record below the new end of the data file
// `path` for record `record`.
[[gnu::cold, gnu::noinline]]
inline std::string CompactionNoRoom(const std::string& path, std::int32_t record) {
  return "Data file " + path + ": record " + std::to_string(record) +
         " found no empty record to move to. Sandrovel may be corrupted - suggest rebuild";
}
// The compaction at open found only `count` empty records in the data file `path`.
[[gnu::cold, gnu::noinline]]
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
[[gnu::cold, gnu::noinline]]
inline std::string IndexMismatch(int index) {
  return "Index " + std::to_string(index) +
         " does not match the data file. Sandrovel may be corrupted - suggest rebuild.";
}
// An entry of index `index` (named `name`, "" for the primary index) that a move reached
// names a record that is not live, holds another key than the record, or stands out of
// order: the index no longer matches the data file.
[[gnu::cold, gnu::noinline]]
inline std::string IndexEntryMismatch(int index, std::string_view name, std::int32_t record) {
  std::string text = "Index " + std::to_string(index);
  if (!name.empty()) text += " (" + std::string(name) + ")";
  return text + " does not match the data file at record " + std::to_string(record) +
         ". Sandrovel may be corrupted - suggest rebuild.";
}
// The data file `path` of a table that cannot be opened, and why.
[[gnu::cold, gnu::noinline]]
inline std::string DataFileUnusable(const std::string& path, const std::string& why) {
  return "Data file " + path + " cannot be opened: " + why;
}
// The index file `path` failed the check `check` at open.
[[gnu::cold, gnu::noinline]]
inline std::string IndexFileDamaged(const std::string& path, const std::string& check) {
  return "Index file " + path + " is damaged: " + check + " - suggest rebuild";
}
// The index file `path` could not be opened or read at open, for the reason `why`.
[[gnu::cold, gnu::noinline]]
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
// Record `record` maps to a cache slot that another record holds locked (for a read, or
// for a write).
[[gnu::cold, gnu::noinline]]
inline std::string CacheCollision(std::int32_t record) {
  return "Cache collision at " + std::to_string(record);
}
[[gnu::cold, gnu::noinline]]
inline std::string CacheWriteCollision(std::int32_t record) {
  return "Cache write collision at " + std::to_string(record);
}
// A purge of `record` whose slot holds `slotRecord` with `locks` locks.
[[gnu::cold, gnu::noinline]]
inline std::string CachePurge(std::int32_t record, std::int32_t slotRecord, int locks) {
  return "Sandrovel base error in cache purge " + std::to_string(record) + "/" +
         std::to_string(slotRecord) + "/" + std::to_string(locks);
}
// A read of `record`, which is an empty record.
[[gnu::cold, gnu::noinline]]
inline std::string ReadOfEmptyRecord(std::int32_t record) {
  return "Error on data file read. Read of empty record at" + std::to_string(record);
}
// A read or write of `record`, outside the data file's `fileRecords` records.
[[gnu::cold, gnu::noinline]]
inline std::string DataRead1(std::int32_t record, std::int64_t fileRecords) {
  return "Error on data file read1. Sandrovel may be corrupted - suggest rebuild (" +
         std::to_string(record) + "/" + std::to_string(fileRecords) + ")";
}
[[gnu::cold, gnu::noinline]]
inline std::string DataWrite1(std::int32_t record, std::int64_t fileRecords) {
  return "Error on data file write1. Sandrovel may be corrupted - suggest rebuild (" +
         std::to_string(record) + "/" + std::to_string(fileRecords) + ")";
}
// The data file `path` no longer has the size of the records the table keeps.
[[gnu::cold, gnu::noinline]]
inline std::string DataFileSizeChanged(const std::string& path, std::int64_t fileRecords,
                                       std::int32_t recordCount) {
  return "Data file " + path + " changed size behind the table: it holds " +
         std::to_string(fileRecords) + " records, the table " + std::to_string(recordCount) +
         ". Sandrovel may be corrupted - suggest rebuild";
}
// The free list of the data file `path` names record `record`, outside its `records`.
[[gnu::cold, gnu::noinline]]
inline std::string FreeRecordOutside(const std::string& path, std::int32_t record,
                                     std::int32_t records) {
  return "Data file " + path + ": the free list names record " + std::to_string(record) +
         " of " + std::to_string(records) + ". Sandrovel may be corrupted - suggest rebuild";
}
// Record `record` of the data file `path` is already on the free list.
[[gnu::cold, gnu::noinline]]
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
inline constexpr const char* kIndexSearch = "Search error in database";
// A write to a page file that failed: `at` is the page written (1 for the second page's
// table header or close witness, 2 for the reset of an emptied index), `held` the page
// held in the page buffer then.
[[gnu::cold, gnu::noinline]]
inline std::string IndexWrite(std::int64_t at, std::int64_t held) {
  return "Error on index1 file write. Sandrovel may be corrupted - suggest rebuild (" +
         std::to_string(at) + "/" + std::to_string(held) + ")";
}
// The growth of a page file by free pages failed at page `page` with error `error`.
[[gnu::cold, gnu::noinline]]
inline std::string IndexAppend(int error, std::int64_t page, std::int64_t held) {
  return "Append error " + std::to_string(error) + "- suggest rebuild (" + std::to_string(page) +
         "/" + std::to_string(held) + ")";
}
// An entry's insertion into, or deletion from, a page file failed; `last` is the number
// of the data file's last record.
[[gnu::cold, gnu::noinline]]
inline std::string IndexInsertion(std::int64_t last) {
  return "Error on index1 record insertion. Sandrovel may be corrupted - suggest rebuild (" +
         std::to_string(last) + ")";
}
[[gnu::cold, gnu::noinline]]
inline std::string IndexDeletion(std::int64_t last) {
  return "Error on index record deletion. Sandrovel may be corrupted - suggest rebuild.(" +
         std::to_string(last) + ")";
}
// The old-format second level holds no entry for page `page`.
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelSearch(std::int32_t page) {
  return "Error in index file search. Sandrovel may be corrupted - suggest rebuild (" +
         std::to_string(page) + ")";
}
// A position of the keyed second level outside its entries (`count`, when given: the
// number of entries); a block whose entry names another page; a search of positions
// outside the entries; a search boundary whose block lost its first entry.
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelIndex(long long position) {
  return "Index 2 Key index error " + std::to_string(position);
}
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelIndex(long long position, long long count) {
  return SecondLevelIndex(position) + " " + std::to_string(count);
}
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelBlock(long long page) {
  return "Index 2 Key block No. error " + std::to_string(page);
}
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelIndexSearch(long long low) {
  return "Index 2 Key index search error " + std::to_string(low);
}
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelKeySearch(long long boundary) {
  return "Index 2 Key search error " + std::to_string(boundary);
}

// What the open's check of an index file found (the `check` of IndexFileDamaged).
namespace IndexCheck {
inline constexpr const char* kUnknownFailure = "unknown failure";
inline constexpr const char* kLostMovedPage = "it lost a page moved by compaction";
[[gnu::cold, gnu::noinline]]
inline std::string FreeChainLoops(std::int64_t page) {
  return "the free-page chain returns to page " + std::to_string(page);
}
[[gnu::cold, gnu::noinline]]
inline std::string TooFewPages(std::int64_t pages) {
  return "the file holds " + std::to_string(pages) + " pages (at least 3)";
}
[[gnu::cold, gnu::noinline]]
inline std::string DataPageCount(std::int64_t listed, std::int64_t held) {
  return "it lists " + std::to_string(listed) + " data pages, the page file holds " +
         std::to_string(held);
}
[[gnu::cold, gnu::noinline]]
inline std::string PageListedBadly(std::int64_t page) {
  return "it names page " + std::to_string(page) + " outside the page file or twice";
}
[[gnu::cold, gnu::noinline]]
inline std::string PageNotWhole(std::int64_t page) {
  return "data page " + std::to_string(page) + " is not whole in the file";
}
[[gnu::cold, gnu::noinline]]
inline std::string PageEntryCount(std::int64_t page, std::int64_t entries, std::int64_t capacity) {
  return "data page " + std::to_string(page) + " holds " + std::to_string(entries) +
         " entries (at most " + std::to_string(capacity) + ")";
}
[[gnu::cold, gnu::noinline]]
inline std::string PageEmpty(std::int64_t page) {
  return "data page " + std::to_string(page) + " is empty";
}
[[gnu::cold, gnu::noinline]]
inline std::string PageEntryDisagrees(std::int64_t page) {
  return "its entry for data page " + std::to_string(page) + " disagrees with the page";
}
[[gnu::cold, gnu::noinline]]
inline std::string EntriesMissing(std::int64_t expected) {
  return "its pages do not hold the " + std::to_string(expected) + " entries of the table's records";
}
}  // namespace IndexCheck
// A write of page `page` (a number below 0) was asked of the page file `path`.
[[gnu::cold, gnu::noinline]]
inline std::string IndexPageNumberInvalid(const std::string& path, std::int32_t page) {
  return "Index file " + path + ": page " + std::to_string(page) +
         " cannot be written (page numbers start at 0). Sandrovel may be corrupted - "
         "suggest rebuild";
}
// The second-level file `path` has a size or count that cannot be right.
[[gnu::cold, gnu::noinline]]
inline std::string SecondLevelDamaged(const std::string& path) {
  return "Second-level index file is damaged (" + path + ")";
}

// --- Record operations, navigation and search ---
inline constexpr const char* kNoIndexFiles = "Record operations need the table's own index files";
inline constexpr const char* kFieldTypeCompare = "Field type compare error in Sandrovel";
inline constexpr const char* kKeyValues = "Unable to convert array to field values";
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
// The consistency checks after the moves and changes: the index's cursor is not on the
// current record after the operation named.
inline constexpr const char* kPositionAfterFirst = "Error in index position after First";
inline constexpr const char* kPositionAfterLast = "Error in index position after Last";
inline constexpr const char* kPositionAfterNext = "Error in index position after Next";
inline constexpr const char* kPositionAfterPrior = "Error in index position after Prior";
inline constexpr const char* kPositionAfterFindKey = "Error in index position after Find Key";
inline constexpr const char* kPositionAfterFindNearest =
    "Error in index position after find nearest";
inline constexpr const char* kPositionAfterRange = "Error in index position after range initialize";
inline constexpr const char* kPositionAfterInsert = "Error in index position";
inline constexpr const char* kPositionAfterEdit = "Error in index position after edit";
inline constexpr const char* kPositionAfterDelete = "Error in index position after deletion";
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
[[gnu::cold, gnu::noinline]]
inline std::string NotAFieldNumber(int field) {
  return std::to_string(field) + " is not a valid field number.";
}
// An edit whose new key index `index` already holds: `sameKey` is the record index 0's
// search found for the new key, `record` the record edited, `current` the current record,
// and the entry searches found `oldEntry` for the old key and `newEntry` for the new one.
[[gnu::cold, gnu::noinline]]
inline std::string EditEntryClash(int index, std::int32_t sameKey, std::int32_t record,
                                  std::int32_t current, std::int32_t oldEntry,
                                  std::int32_t newEntry) {
  return "Error on record edit(2). Sandrovel may be corrupted - suggest rebuild (" +
         std::to_string(index) + "/" + std::to_string(sameKey) + "/" + std::to_string(record) +
         "/" + std::to_string(current) + "/e1 " + std::to_string(oldEntry) + "/e2 " +
         std::to_string(newEntry) + ")";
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
// A filtered walk of the range from `first` to `last` that did not reach its end.
[[gnu::cold, gnu::noinline]]
inline std::string RangeWalk(std::int32_t first, std::int32_t last) {
  return "Internal Error in locating record. (" + std::to_string(first) + "/" +
         std::to_string(last) + ")";
}

// --- Blob file and blob fields ---
inline constexpr const char* kBlobCorrupted = "Blob file corrupted";
inline constexpr const char* kBlobAccess = "File access error";
inline constexpr const char* kBlobUpdate = "Unable to update binary data - file may be corrupt";
inline constexpr const char* kBlobZeroUpdate = "Illlegal update operation (Size = 0)";
inline constexpr const char* kBlobMismatch = "Blob access mismatch";
inline constexpr const char* kBlobParity = "Block parity error";
inline constexpr const char* kInvalidBlobHandle = "Invalid blob handle";
inline constexpr const char* kNoBlobFile = "The table has no blob file";
inline constexpr const char* kBlobNotOpen = "Blob file is not open";
inline constexpr const char* kBlobReadOnly = "Blob file is read-only";
inline constexpr const char* kBlobFull = "Blob file is full";
inline constexpr const char* kBlobSize = "Invalid blob size";
inline constexpr const char* kBlobNoTable = "Blob file has no table to trim for";
inline constexpr const char* kBlobPositionOrCount = "Invalid blob position or count";
inline constexpr const char* kBlobTooLarge = "Blob too large";
// A trim that found `freeBlocks` free blocks where the growth step's number must be.
[[gnu::cold, gnu::noinline]]
inline std::string BlobTrim(std::size_t freeBlocks) {
  return "Fatal error in blob file trim [" + std::to_string(freeBlocks) + "]";
}
// DLL_AccessBlob with an operation number it does not know.
[[gnu::cold, gnu::noinline]]
inline std::string BlobOperation(std::int32_t operation) {
  return "Invalid blob operation " + std::to_string(operation);
}
// The block at byte `offset` of the blob file `path` is already on its free list.
[[gnu::cold, gnu::noinline]]
inline std::string BlobBlockAlreadyFree(const std::string& path, std::int64_t offset) {
  return "Blob file " + path + ": the block at " + std::to_string(offset) +
         " is already on the free list. Sandrovel may be corrupted - suggest rebuild";
}
// The free list of the blob file `path` names the block at `offset`, past the file's
// `end` where new blocks are to go.
[[gnu::cold, gnu::noinline]]
inline std::string BlobFreeBlockPastEnd(const std::string& path, std::int64_t offset,
                                        std::int64_t end) {
  return "Blob file " + path + ": the free list names the block at " + std::to_string(offset) +
         ", at or past the file's end " + std::to_string(end) +
         ". Sandrovel may be corrupted - suggest rebuild";
}

}  // namespace EngineText
