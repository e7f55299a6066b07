// An in-memory dataset for tests of the dataset layer: rows of record images held in a
// vector, a cursor that is a row position, bookmarks that are row identities, blobs kept
// beside each row, and OnFilterRecord filtering. It implements the whole buffer-
// management contract the way a storage-backed dataset does (Lookup computes the found
// record's calculated fields), so the layer's navigation,
// editing, calculated fields, links and blob streams can be tested on it.
//
// Record buffers as TRecordImageDataSet lays them out, the value slots sized by type
// (string: size + 1, integer 4, Boolean 2, float/currency/date-time 8, date/time 4,
// blob 0); the record tag is the row identity.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RecordImageDataSet.h"

class MemDataSet : public TRecordImageDataSet {
 public:
  explicit MemDataSet(TComponent* owner = nullptr) : TRecordImageDataSet(owner) {}
  ~MemDataSet() override;

  // Declares a column; REQUIRES a closed dataset.
  void AddColumn(const std::string& name, TFieldType type, int size = 0, bool required = false);
  bool ReadOnly = false;
  // The next this-many posts fail in the storage with EDatabaseError "Key violation".
  int failingPosts = 0;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The stored blob of a row for a column (tests check what was posted).
  std::string StoredBlob(int row, int fieldNo) const;
  // Counts of the contract calls, for tests that check what the layer asked for.
  int getRecordCalls = 0;
  int setToRecordCalls = 0;

  void SetFieldData(TField* field, const void* buffer) override;
  Variant GetStateFieldValue(TDataSetState state, TField* field) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  int GetRecNo() override;
  void SetRecNo(int recNo) override;
  int GetRecordCount() override;
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) override;
  Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                 std::string_view resultFields) override;
  bool BookmarkValid(TBookmark bookmark) override;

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
  void InternalEdit() override { pendingBlobs_.clear(); }
  void InternalCancel() override { pendingBlobs_.clear(); }
  bool GetCanModify() override { return !ReadOnly; }
  bool FindRecord(bool restart, bool goForward) override;
  void ColumnSlot(int fieldNo, std::uint32_t& offset, std::uint32_t& width) const override;

 private:
  friend class MemBlobStream;

  struct Column {
    std::string name;
    TFieldType type;
    int size;
    bool required;
    std::uint32_t offset = 0;  // of the presence byte
    std::uint32_t width = 0;   // of the value slot
  };
  struct Row {
    std::int32_t id;
    std::vector<std::uint8_t> image;
    std::map<int, std::string> blobs;
  };

  TRecordBuffer StateBuffer() override;
  int IndexOfId(std::int32_t id) const;
  bool Visible(int index);
  bool Matches(int index, const std::vector<TField*>& keys, const Variant& values, TLocateOptions options);
  int FindRow(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
  void StoreNewRow(TRecordBuffer buffer, bool append);
  void LoadFilterBuffer(int index);

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  std::int32_t nextId_ = 1;
  int cursor_ = -1;
  bool open_ = false;
  TRecordBuffer filterBuffer_ = nullptr;
  TRecordBuffer oldBuffer_ = nullptr;
  std::map<int, std::string> pendingBlobs_;  // written during the current edit or insert
};

// Adds a persistent field of class F named `name` to ds (with that size when one is
// given); ds owns it.
template <typename F>
F* AddField(TDataSet& ds, const char* name, int size = -1) {
  auto* f = new F(&ds);
  if (size >= 0) f->SetSize(size);
  f->SetFieldName(name);
  f->SetDataSet(&ds);
  return f;
}
