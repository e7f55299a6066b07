// TRecordImageDataSet: the record buffers of a dataset that holds its records in memory
// as fixed-size record images, the part the Paradox table reader and the in-memory test
// dataset have in common.
//
// Record buffer layout: the record image (for each field a presence byte and its value
// slot, RecordSize() bytes in all), then the calculated-fields part, then a 32-bit
// record tag and the bookmark flag. The tag is what a bookmark holds (a row number or a
// row identity, as the derived dataset chooses); bookmarks compare by it.
#pragma once

#include <cstdint>

#include "platform/db/DataSet.h"

class TRecordImageDataSet : public TDataSet {
 public:
  explicit TRecordImageDataSet(TComponent* owner = nullptr) : TDataSet(owner) {}

  // The value of field in the buffer of the current state: false when there is no such
  // buffer or the value is null; otherwise its slot is copied to buffer (when given).
  bool GetFieldData(TField* field, void* buffer) override;
  // Orders bookmarks by their tags; a null bookmark comes first.
  int CompareBookmarks(TBookmark a, TBookmark b) override;

 protected:
  // REQUIRES a closed dataset; fixes the size of the record image.
  void SetRecordSize(std::uint32_t size) { recordSize_ = size; }
  std::uint32_t RecordSize() const { return recordSize_; }
  // Lays out the buffers once the fields are bound (the calculated-fields part is
  // known): call while opening, before the first buffer is allocated.
  void LayOutBuffers();
  std::uint32_t BufferSize() const { return bufferSize_; }
  // The width of the value slot of a field of type (a string of size characters keeps
  // its terminating null); 0 for blobs, whose data is kept beside the record image.
  static std::uint32_t ValueSlotWidth(TFieldType type, int size);

  // The buffer field values are read from and written to in the current state; nullptr
  // when the state has none.
  virtual TRecordBuffer StateBuffer() = 0;
  // Where data field fieldNo (1-based) stands in a record image: the offset of its
  // presence byte and the width of its value slot.
  virtual void ColumnSlot(int fieldNo, std::uint32_t& offset, std::uint32_t& width) const = 0;
  // The presence byte of field's slot in buffer b (a data field in the record image, a
  // calculated or lookup field in the calculated-fields part); width receives the size
  // of the value slot after it.
  std::uint8_t* FieldSlot(TRecordBuffer b, TField* field, std::uint32_t& width) const;

  std::int32_t RecordTag(TRecordBuffer buffer) const;
  void SetRecordTag(TRecordBuffer buffer, std::int32_t tag) const;
  // The tag a bookmark holds.
  static std::int32_t BookmarkTag(TBookmark bookmark);

  std::uint32_t GetRecordSize() override { return recordSize_; }
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void ClearCalcFields(TRecordBuffer buffer) override;

 private:
  std::uint32_t recordSize_ = 0;
  std::uint32_t infoOffset_ = 0;
  std::uint32_t bufferSize_ = 0;
};
