// TBlobStream: the stream through which a blob field (untyped blob, graphic, memo,
// formatted memo) of a TSandrovel's current record is read and written.
//
// The contents live in the engine's blob object of that field (its blob handle): the
// stream loads it for the record of the dataset's current buffer when it is made, and
// every read, write and seek goes to it through DLL_AccessBlob with the stream's own
// position. Written contents stay with the engine until the record is posted (they are
// stored then) or the record is re-read (they are dropped: a cancel). A stream made
// while the dataset has no current buffer has no blob handle: it reads, writes and seeks
// nothing.
//
// The engine keeps a blob's size and positions in 32 bits, so the stream refuses
// positions and counts that do not fit before they reach the engine: a seek before the
// start or past 2^31 - 1 raises EStreamError, a negative count EReadError/EWriteError, and
// a write that would carry the data past 2^31 - 1 bytes EWriteError. A write past the
// end fills the gap with zero bytes. A stream opened for reading refuses writes.
#pragma once

#include <cstdint>

#include "platform/core/Stream.h"
#include "platform/db/DBTypes.h"
#include "platform/db/DataSet.h"

class TField;
class TSandrovel;

inline constexpr const char* SSVBlobAccess = "Unable to access blob data";
inline constexpr const char* SSVBlobInFilter = "Unable to access blob fields in filter mode";
inline constexpr const char* SSVBlobOldValue = "Unable to access the old value of a blob field";
inline constexpr const char* SSVBlobTooLarge = "Blob data cannot exceed 2147483647 bytes";
inline constexpr const char* SSVBlobReadOnlyStream = "Cannot write to a blob opened for reading";

class TBlobStream : public TStream {
 public:
  // Opens the blob of `field` in the current record of its dataset.
  // REQUIRES field to be a blob field (EDatabaseError SNotBlobField) of an open
  // TSandrovel. Raises EDatabaseError SSVBlobAccess when the engine has no blob for the
  // field, SSVBlobInFilter while the dataset tests a record for a filter, SSVBlobOldValue
  // while it reads old values (the engine holds one set of contents per field: an edit's
  // changed contents and the stored ones cannot both be had), and for the
  // write modes SFieldReadOnly for a read-only field and SNotEditing outside the edit
  // and insert states. bmWrite starts from empty contents.
  TBlobStream(TField* field, TBlobStreamMode mode);
  // A stream that wrote marks its field modified and tells the dataset's data sources;
  // a failure there goes to the application's exception handler.
  ~TBlobStream() override;
  TBlobStream(const TBlobStream&) = delete;
  TBlobStream& operator=(const TBlobStream&) = delete;

  // REQUIRES count >= 0 (EReadError). Returns the bytes read (0 at or past the end).
  std::int64_t Read(void* buffer, std::int64_t count) override;
  // REQUIRES count >= 0 (EWriteError), a stream not opened for reading (EWriteError
  // SSVBlobReadOnlyStream) and position + count <= 2^31 - 1 (EWriteError
  // SSVBlobTooLarge). Returns count.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // REQUIRES a target from 0 to 2^31 - 1 (EStreamError; the position stays).
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // The size of the contents, in one engine call.
  std::int64_t Size() override;

  bool HasBlob() const { return blob_ != 0; }

 private:
  enum TBlobOperation : std::int32_t { boLoad = 0, boRead = 1, boWrite = 2, boClear = 3, boSize = 4 };

  std::int32_t Access(TBlobOperation operation, std::int32_t count, std::uint8_t* data) const;
  void CheckWritable() const;

  TField* field_ = nullptr;
  TSandrovel* dataSet_ = nullptr;
  TBlobStreamMode mode_ = bmRead;
  std::int32_t fieldNo_ = 0;  // the engine's field number
  TRecordBuffer buffer_ = nullptr;
  std::int32_t blob_ = 0;
  std::int32_t position_ = 0;
  bool modified_ = false;
};
