// Record buffers of in-memory record images (see RecordImageDataSet.h).
#include "platform/db/RecordImageDataSet.h"

#include <cstring>

#include "platform/db/Field.h"

// Manages flat record buffers, splitting each into image, calculated part and trailer.
// LayOutBuffers fixes the offsets that the other methods rely on, so it has to run before
// AllocRecordBuffer. The record tag and the bookmark data are the same four trailer bytes, so
// setting one sets the other. Field reads go from StateBuffer through FieldSlot to a presence byte
// and the value behind it.
void TRecordImageDataSet::LayOutBuffers() {
  infoOffset_ = recordSize_ + CalcFieldsSize();
  // The trailer takes 8 bytes: four for the tag, one for the flag, the rest spare. A 20-byte image
  // with 10 calculated bytes puts the trailer at 30 and makes the buffer 38 long.
  bufferSize_ = infoOffset_ + 8;
  SetBookmarkSize(4);
}

std::uint32_t TRecordImageDataSet::ValueSlotWidth(TFieldType type, int size) {
  switch (type) {
    // A string of size 10 needs 11 bytes; the presence byte is not counted in any of these widths.
    case ftString: return static_cast<std::uint32_t>(size) + 1;
    case ftBoolean: return 2;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime: return 8;
    default: return 0;
  }
}

// The empty parentheses zero the buffer, so its presence bytes start out as null.
TRecordBuffer TRecordImageDataSet::AllocRecordBuffer() { return new std::uint8_t[bufferSize_](); }

void TRecordImageDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

std::int32_t TRecordImageDataSet::RecordTag(TRecordBuffer buffer) const {
  std::int32_t tag;
  // Copied bytewise because the trailer's offset need not be aligned for a 32-bit read.
  std::memcpy(&tag, buffer + infoOffset_, 4);
  return tag;
}

void TRecordImageDataSet::SetRecordTag(TRecordBuffer buffer, std::int32_t tag) const {
  std::memcpy(buffer + infoOffset_, &tag, 4);
}

std::int32_t TRecordImageDataSet::BookmarkTag(TBookmark bookmark) {
  std::int32_t tag;
  std::memcpy(&tag, bookmark, 4);
  return tag;
}

void TRecordImageDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + infoOffset_, 4);
}

void TRecordImageDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + infoOffset_, data, 4);
}

TBookmarkFlag TRecordImageDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[infoOffset_ + 4]);
}

void TRecordImageDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[infoOffset_ + 4] = static_cast<std::uint8_t>(flag);
}

void TRecordImageDataSet::ClearCalcFields(TRecordBuffer buffer) {
  // Zeroing also resets the presence bytes, so calculated values read as null until set again.
  std::memset(buffer + recordSize_, 0, CalcFieldsSize());
}

int TRecordImageDataSet::CompareBookmarks(TBookmark a, TBookmark b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  const std::int32_t x = BookmarkTag(a);
  const std::int32_t y = BookmarkTag(b);
  // Compared rather than subtracted, as the difference of two far-apart tags could overflow.
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::uint8_t* TRecordImageDataSet::FieldSlot(TRecordBuffer b, TField* field, std::uint32_t& width) const {
  // Positive numbers are stored columns, located by ColumnSlot; other fields lie after the image
  // at their own offset.
  if (field->FieldNo() > 0) {
    std::uint32_t offset = 0;
    ColumnSlot(field->FieldNo(), offset, width);
    return b + offset;
  }
  width = static_cast<std::uint32_t>(field->DataSize());
  return b + recordSize_ + field->Offset();
}

bool TRecordImageDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer b = StateBuffer();
  if (b == nullptr) return false;
  std::uint32_t width = 0;
  const std::uint8_t* at = FieldSlot(b, field, width);
  if (at[0] == 0) return false;
  // The caller's buffer must hold width bytes; passing null merely asks whether a value is
  // present.
  if (buffer != nullptr) std::memcpy(buffer, at + 1, width);
  return true;
}
