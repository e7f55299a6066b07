// What the table object needs from its set of index files, and a provisional
// implementation that works directly on the page and second-level files.
//
// The table object opens and closes its indexes, keeps its table header (free-record
// count, first free record, next AutoInc value) in index 0's page file, checks its
// free-record chain against index 0's entry count, moves records during compaction and
// empties the indexes. It does all of this through TTableIndexSet, so the record base
// and the table object can be built and tested before the full index code (searches,
// inserts, deletes, page compaction) is wired in, and tests can use a double.
//
// PROVISIONAL: TPageFileIndexSet below reads and writes the files without the index
// classes: it finds a record's entry by walking every data page instead of searching by
// key, keeps no page-count list or cursor, does no free-page bookkeeping and no page
// compaction. It is replaced by the index list object once that is built.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/File.h"

// The three words of the table header kept in page 1 of index 0's page file.
struct TTableHeaderWords {
  std::int32_t FreeCount = 0;
  std::int32_t FirstFree = -1;
  std::int32_t NextAutoInc = 0;
};

class TTableIndexSet {
 public:
  virtual ~TTableIndexSet() = default;

  // Opens the page and second-level files of `indexCount` indexes of the table whose
  // definition file is `definitionPath`; versionTimesTen selects the file format (30 and
  // above current). Returns 1, or a value <= 0 when any file cannot be opened (then
  // nothing stays open).
  virtual int Open(const std::string& definitionPath, int indexCount, int versionTimesTen,
                   bool readOnly) = 0;
  // Closes every index file (never raises; files are closed even after a failure).
  virtual void Close() = 0;
  virtual TTableHeaderWords ReadTableHeader() = 0;
  // REQUIRES: opened read-write.
  virtual void WriteTableHeader(const TTableHeaderWords& header) = 0;
  // Number of entries of an index.
  virtual std::int64_t EntryCount(int index) = 0;
  // Changes the record number of `oldRecord`'s entry to `newRecord` in every index;
  // `image` is the record's image (for a search by key). False when an index holds no
  // entry for `oldRecord`. REQUIRES: opened read-write.
  virtual bool ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                                  const std::uint8_t* image) = 0;
  // Empties every index (index 0's table header back to no free records).
  // REQUIRES: opened read-write.
  virtual void EmptyAll() = 0;
};

// PROVISIONAL direct implementation (see the file comment). Failures raise the
// index-file texts as process failures.
class TPageFileIndexSet final : public TTableIndexSet {
 public:
  int Open(const std::string& definitionPath, int indexCount, int versionTimesTen,
           bool readOnly) override;
  void Close() override;
  TTableHeaderWords ReadTableHeader() override;
  void WriteTableHeader(const TTableHeaderWords& header) override;
  std::int64_t EntryCount(int index) override;
  bool ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                          const std::uint8_t* image) override;
  void EmptyAll() override;

 private:
  struct TIndexFiles {
    std::unique_ptr<IFile> Pages;
    std::unique_ptr<IFile> SecondLevel;
  };
  struct TDataPage {
    std::int32_t Page;
    std::int64_t SecondLevelOffset;  // where the page's second-level entry lies
  };
  std::int64_t PageBytes() const { return currentFormat_ ? 4096 : 32; }
  int Capacity() const { return currentFormat_ ? 250 : 7; }
  std::vector<TDataPage> DataPages(TIndexFiles& files);
  std::int32_t PageCount(TIndexFiles& files, std::int32_t page);

  std::vector<TIndexFiles> indexes_;
  bool currentFormat_ = true;
};

// Makes the index set a table object opens (tests install doubles).
using TIndexSetFactory = std::function<std::unique_ptr<TTableIndexSet>()>;
// Installs `factory` (an empty one restores TPageFileIndexSet).
void SetIndexSetFactory(TIndexSetFactory factory);
std::unique_ptr<TTableIndexSet> MakeIndexSet();
