// TParadoxTable: a read-only dataset over a Paradox table (a ".DB" file, its memo and
// graphic blobs in the ".MB" file beside it), read through pxlib.
//
// Opening checks the header by hand first (ParadoxHeader.h) and refuses a file that
// fails with EDatabaseError "Cannot open Paradox table <file>: <reason>"; only then does
// pxlib open it. All records are decoded at open into record images held in memory,
// so the cursor, bookmarks and blob streams work without going back to the file. Blobs
// come from the ".MB" file through the hand reader of ParadoxBlobs.h.
//
// Field types: alpha -> ftString (its size), date -> ftDate, short -> ftSmallint, long
// -> ftInteger, currency -> ftCurrency, number -> ftFloat, logical -> ftBoolean, memo ->
// ftMemo, binary -> ftBlob, formatted memo -> ftFmtMemo, OLE -> ftParadoxOle, graphic
// -> ftGraphic, time -> ftTime, timestamp -> ftDateTime, autoincrement -> ftAutoInc,
// BCD -> ftBCD (read as a float), bytes -> ftBytes (read as a blob).
//
// Indexes: the primary index (empty name, options primary and unique) over the table's
// leading key fields, and each single-field secondary index file "<table>.Xnn" beside
// the table, named after its field. An index file that cannot be read (a composite
// ".XGn" index, or one pxlib refuses) adds a text to IndexWarnings instead.
//
// Record buffers as TRecordImageDataSet lays them out, the value slots sized by type
// (string: size + 1, smallint/integer/autoinc/date/time 4, Boolean 2, float/currency/
// BCD/date-time 8, blobs 0); the record tag is the row number.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/IndexDefs.h"
#include "platform/db/RecordImageDataSet.h"

class TParadoxTable : public TRecordImageDataSet {
 public:
  explicit TParadoxTable(TComponent* owner = nullptr) : TRecordImageDataSet(owner) {}
  ~TParadoxTable() override;

  const std::string& TableName() const { return tableName_; }
  // REQUIRES a closed table.
  void SetTableName(const std::string& path);

  // The table's index definitions, refreshed from the files at open and by
  // UpdateIndexDefs; names of the indexes in order, the primary index's empty name first.
  TIndexDefs& IndexDefs() { return indexDefs_; }
  void RefreshIndexDefs() { UpdateIndexDefs(); }
  std::vector<std::string> IndexNames() const;
  // Texts about index files that could not be read.
  const std::vector<std::string>& IndexWarnings() const { return indexWarnings_; }

  void SetFieldData(TField* field, const void* buffer) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  int GetRecNo() override;
  void SetRecNo(int recNo) override;
  int GetRecordCount() override;
  bool BookmarkValid(TBookmark bookmark) override;
  bool GetCurrentRecord(TRecordBuffer buffer) override;

 protected:
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return open_; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows_.size()); }
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(TBookmark bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  bool GetCanModify() override { return false; }
  void UpdateIndexDefs() override;

 public:
  // One column of the table as read from its header.
  struct Column {
    std::string name;
    int pxType = 0;
    int pxLength = 0;
    TFieldType type = ftUnknown;
    int size = 0;
    std::uint32_t offset = 0;  // of the presence byte in a record image
    std::uint32_t width = 0;   // of the value slot
  };

 private:
  struct Row {
    std::vector<std::uint8_t> image;
    std::map<int, std::string> blobs;  // by field number
  };

  void ReadTable();
  void CreateTableFields();
  TRecordBuffer StateBuffer() override;
  void ColumnSlot(int fieldNo, std::uint32_t& offset, std::uint32_t& width) const override;
  [[noreturn]] void ReadOnlyError() const;

  std::string tableName_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int keyFieldCount_ = 0;
  TIndexDefs indexDefs_;
  std::vector<std::string> indexWarnings_;
  int cursor_ = -1;
  bool open_ = false;
};
