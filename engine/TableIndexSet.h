// What the table object needs from its set of index files, and the index set it uses.
//
// The table object opens and closes its indexes, keeps its table header (free-record
// count, first free record, next AutoInc value) in index 0's page file, checks its
// free-record chain against index 0's entry count, moves records during compaction,
// empties the indexes, and navigates and changes records through the index list and
// key code. It does all of this through TTableIndexSet, so that a test can put a set of
// its own in front of the table's index files (SetIndexSetFactory): a double that keeps
// the header and entry counts in memory and forwards the rest.
//
// The close witness (see Ind1.h) lets an open skip reading every index page: when the
// last close completed since the table's last change, each index holds one entry per
// live record, so the open checks only the first data page of each index and the rest
// when first read. A set without a witness (the default) always has its pages checked
// whole at open.
//
// TTableIndexes is the set a table object opens: the key maps and record comparisons of
// the table's definition (TTableKeys) and the list of its indexes (TSandrovelIndex),
// which reads candidate records through the table's record cache and reports failures
// through the table's error routines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class TSVSndvlDB;
class TSandrovelIndex;
class TTableIndexes;
class TTableKeys;

// The three words of the table header kept in page 1 of index 0's page file.
struct TTableHeaderWords {
  std::int32_t FreeCount = 0;
  std::int32_t FirstFree = -1;
  std::int32_t NextAutoInc = 0;
};

// What a close that completed left behind the table header.
struct TTableCloseWitness {
  std::int32_t RecordCount = 0;  // records of the data file then
  TTableHeaderWords Header;      // the header written then
};

class TTableIndexSet {
 public:
  virtual ~TTableIndexSet() = default;

  // Opens the page and second-level files of `indexCount` indexes of the table whose
  // definition file is `definitionPath`; versionTimesTen selects the file format (30 and
  // above current). Returns 1, or a value <= 0 when any file cannot be opened or is
  // damaged (then nothing stays open and OpenFailure() names the file and the check).
  virtual int Open(const std::string& definitionPath, int indexCount, int versionTimesTen,
                   bool readOnly) = 0;
  // Why the last Open failed; "" after one that succeeded.
  virtual std::string OpenFailure() const = 0;
  // Closes every index file (never raises; files are closed even after a failure).
  virtual void Close() = 0;
  virtual TTableHeaderWords ReadTableHeader() = 0;
  // REQUIRES: opened read-write.
  virtual void WriteTableHeader(const TTableHeaderWords& header) = 0;
  // Number of entries of an index.
  virtual std::int64_t EntryCount(int index) = 0;
  // The close witness: true with `witness` filled when one is there.
  virtual bool ReadCloseWitness(TTableCloseWitness& witness) {
    (void)witness;
    return false;
  }
  // Writes the witness (the last step of a close that completed; a set may decline when
  // its files failed while open) or takes it off (before a read-write open changes
  // anything). REQUIRES: opened read-write.
  virtual void WriteCloseWitness(const TTableCloseWitness& witness) { (void)witness; }
  virtual void ClearCloseWitness() {}
  // Every index holds `entries` entries, as the witness says; false when an index's
  // pages read so far already contradict it.
  virtual bool AssumeEntryCount(std::int64_t entries) {
    (void)entries;
    return false;
  }
  // Checks every index page the open left unchecked; false when one is damaged
  // (OpenFailure() then names the file and the check).
  virtual bool CompletePageChecks() { return true; }
  // Changes the record number of `oldRecord`'s entry to `newRecord` in every index;
  // `image` is the record's image (for a search by key). False when an index holds no
  // entry for `oldRecord`. REQUIRES: opened read-write.
  virtual bool ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                                  const std::uint8_t* image) = 0;
  // ChangeRecordNumber for a group of records: olds[k] becomes news[k] (images[k] its
  // image) for the leading records whose entries every index holds. Returns how many
  // that is; the records after it keep their entries. This default changes one record
  // after the other; a set may find every entry first and write each index page once.
  // REQUIRES: olds ascending without repeats; the spans equally long; opened read-write.
  virtual std::size_t ChangeRecordNumbers(std::span<const std::int32_t> olds,
                                          std::span<const std::int32_t> news,
                                          std::span<const std::uint8_t* const> images) {
    for (std::size_t k = 0; k < olds.size(); ++k) {
      if (!ChangeRecordNumber(olds[k], news[k], images[k])) return k;
    }
    return olds.size();
  }
  // Empties every index (index 0's table header back to no free records).
  // REQUIRES: opened read-write.
  virtual void EmptyAll() = 0;
  // The indexes and the key code, for navigation and record changes. Each raises the
  // index read failure when the set is not open.
  virtual TSandrovelIndex& List() = 0;
  virtual const TTableKeys& Keys() const = 0;
};

// The index set of an open table (see the file comment). Failures of the index files
// set the process's last error; failures of the key code set the table's.
class TTableIndexes final : public TTableIndexSet {
 public:
  // `table` supplies the definition (read at Open), record reads and error routines.
  // REQUIRES: `table` outlives this object.
  explicit TTableIndexes(TSVSndvlDB& table);
  ~TTableIndexes() override;
  TTableIndexes(const TTableIndexes&) = delete;
  TTableIndexes& operator=(const TTableIndexes&) = delete;

  // Builds the key maps from the table's definition, then opens every index (checking
  // each one's first data page; CompletePageChecks or the witness settle the rest) and
  // makes index 0 current. Returns 1, or -1 (nothing stays open; OpenFailure() says why).
  // REQUIRES: the table's definition and data file are loaded.
  int Open(const std::string& definitionPath, int indexCount, int versionTimesTen,
           bool readOnly) override;
  std::string OpenFailure() const override { return openFailure_; }
  void Close() override;
  TTableHeaderWords ReadTableHeader() override;
  void WriteTableHeader(const TTableHeaderWords& header) override;
  std::int64_t EntryCount(int index) override;
  bool ReadCloseWitness(TTableCloseWitness& witness) override;
  void WriteCloseWitness(const TTableCloseWitness& witness) override;
  void ClearCloseWitness() override;
  bool AssumeEntryCount(std::int64_t entries) override;
  bool CompletePageChecks() override;
  bool ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                          const std::uint8_t* image) override;
  std::size_t ChangeRecordNumbers(std::span<const std::int32_t> olds, std::span<const std::int32_t> news,
                                  std::span<const std::uint8_t* const> images) override;
  void EmptyAll() override;
  TSandrovelIndex& List() override;
  const TTableKeys& Keys() const override;

 private:
  class THost;
  std::unique_ptr<THost> host_;
  std::unique_ptr<TSandrovelIndex> list_;
  std::string openFailure_;
};

// Makes the index set a table object opens (a test installs a factory of its own).
using TIndexSetFactory = std::function<std::unique_ptr<TTableIndexSet>(TSVSndvlDB&)>;
// Installs `factory` (an empty one restores TTableIndexes).
void SetIndexSetFactory(TIndexSetFactory factory);
std::unique_ptr<TTableIndexSet> MakeIndexSet(TSVSndvlDB& table);
