// The layout of the dataset's record buffers around the engine's record image, and the
// record info and bookmark each buffer carries:
//
//   record image   R bytes (DLL_RecordSize): presence bytes, then the fields
//   spare          1 byte
//   calc fields    C bytes: calculated and lookup values, each a presence byte + value
//   record info    8 bytes: record position (int32, 1-based in the range), record
//                  status (byte), bookmark flag (byte), 2 spare bytes
//   bookmark       8 bytes: engine record number, then the record number again (in a
//                  record buffer) or the engine bookmark slot (in a handed-out bookmark)
//
// Sizes and offsets are 32-bit and computed without wrapping. The record info is read
// and written byte-wise: a buffer need not be aligned. Plain data with no engine or
// dataset behind it.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

// The status of a record buffer.
enum TRecordStatus : std::uint8_t { rsBrowse, rsEdit, rsInvalid };

inline constexpr const char* SSVBufferTooLarge = "The record buffer would exceed 4 GB";

class TSVBufferLayout {
 public:
  // The record image's size (set at open, before LayOut).
  std::uint32_t RecordSize() const { return recordSize_; }
  void SetRecordSize(std::uint32_t size) { recordSize_ = size; }
  // Places the calculated fields (`calcSize` bytes), the record info and the bookmark
  // behind the record image. A buffer past 4 GB raises EDatabaseError SSVBufferTooLarge
  // and changes nothing.
  void LayOut(std::uint32_t calcSize) {
    const std::uint64_t calcOffset = std::uint64_t{recordSize_} + 1;
    const std::uint64_t infoOffset = calcOffset + calcSize;
    const std::uint64_t bookmarkOffset = infoOffset + 8;
    const std::uint64_t bufferSize = bookmarkOffset + 8;
    if (bufferSize > std::numeric_limits<std::uint32_t>::max()) DatabaseError(SSVBufferTooLarge);
    calcOffset_ = static_cast<std::uint32_t>(calcOffset);
    infoOffset_ = static_cast<std::uint32_t>(infoOffset);
    bookmarkOffset_ = static_cast<std::uint32_t>(bookmarkOffset);
    bufferSize_ = static_cast<std::uint32_t>(bufferSize);
  }
  std::uint32_t CalcOffset() const { return calcOffset_; }
  std::uint32_t BufferSize() const { return bufferSize_; }

  // A new zeroed buffer of BufferSize bytes; the caller deletes it with delete[].
  TRecordBuffer Alloc() const { return new std::uint8_t[bufferSize_](); }

  // ---- the record info of a buffer ----
  std::int32_t Position(TRecordBuffer buffer) const { return Word(buffer + infoOffset_, 0); }
  void SetPosition(TRecordBuffer buffer, std::int32_t position) const {
    SetWord(buffer + infoOffset_, 0, position);
  }
  TRecordStatus Status(TRecordBuffer buffer) const {
    return static_cast<TRecordStatus>(buffer[infoOffset_ + 4]);
  }
  void SetStatus(TRecordBuffer buffer, TRecordStatus status) const {
    buffer[infoOffset_ + 4] = static_cast<std::uint8_t>(status);
  }
  TBookmarkFlag Flag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(buffer[infoOffset_ + 5]);
  }
  void SetFlag(TRecordBuffer buffer, TBookmarkFlag flag) const {
    buffer[infoOffset_ + 5] = static_cast<std::uint8_t>(flag);
  }

  // ---- the bookmark of a buffer ----
  void GetBookmark(TRecordBuffer buffer, void* data) const {
    std::memcpy(data, buffer + bookmarkOffset_, 8);
  }
  void SetBookmark(TRecordBuffer buffer, const void* data) const {
    std::memcpy(buffer + bookmarkOffset_, data, 8);
  }
  // The engine record number the buffer was read from; setting it fills both words.
  std::int32_t EngineRecord(TRecordBuffer buffer) const { return Word(buffer + bookmarkOffset_, 0); }
  void SetEngineRecord(TRecordBuffer buffer, std::int32_t record) const {
    SetWord(buffer + bookmarkOffset_, 0, record);
    SetWord(buffer + bookmarkOffset_, 1, record);
  }
  // Zeroes the calculated fields of a buffer.
  void ClearCalc(TRecordBuffer buffer, std::uint32_t calcSize) const {
    std::memset(buffer + calcOffset_, 0, calcSize);
  }

  // Word `word` (0 or 1) of eight bytes of record info or bookmark: in a bookmark the
  // record number and the second word (the slot).
  static std::int32_t Word(const std::uint8_t* data, int word) {
    std::int32_t value = 0;
    std::memcpy(&value, data + 4 * word, 4);
    return value;
  }
  static void SetWord(std::uint8_t* data, int word, std::int32_t value) {
    std::memcpy(data + 4 * word, &value, 4);
  }

 private:
  std::uint32_t recordSize_ = 0;
  std::uint32_t calcOffset_ = 0;
  std::uint32_t infoOffset_ = 0;
  std::uint32_t bookmarkOffset_ = 0;
  std::uint32_t bufferSize_ = 0;
};
