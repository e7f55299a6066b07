// The blob stream of TSandrovel's blob fields over the engine's blob objects, and the
// dataset's CreateBlobStream that makes it.
#include "component/BlobStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "component/Sandrovel.h"
#include "platform/core/Application.h"
#include "platform/db/BlobField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

namespace {

constexpr std::int64_t kMaxBlobPosition = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::unique_ptr<TStream> TSandrovel::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return std::make_unique<TBlobStream>(field, mode);
}

TBlobStream::TBlobStream(TField* field, TBlobStreamMode mode) : field_(field), mode_(mode) {
  if (field == nullptr || !field->IsBlob()) {
    DatabaseErrorFmt(SNotBlobField, {field != nullptr ? field->DisplayName() : std::string()});
  }
  dataSet_ = dynamic_cast<TSandrovel*>(field->DataSet());
  if (dataSet_ == nullptr) DatabaseErrorFmt(SDataSetMissing, {field->DisplayName()});
  fieldNo_ = field->FieldNo() - 1;
  buffer_ = dataSet_->CurrentStateBuffer();
  if (buffer_ == nullptr) return;
  // A record tested for a filter is no record of the table yet: its image is not the
  // one the engine's blob would be loaded for.
  if (dataSet_->State() == dsFilter) DatabaseError(SSVBlobInFilter, dataSet_);
  if (dataSet_->State() == dsOldValue) DatabaseError(SSVBlobOldValue, dataSet_);

  const std::int32_t record = dataSet_->EngineRecordOf(buffer_);
  blob_ = dataSet_->AccessBlob(boLoad, fieldNo_, record, 0, 0, buffer_);
  if (blob_ == 0) DatabaseError(SSVBlobAccess, dataSet_);

  if (mode_ != bmRead) CheckWritable();
  if (mode_ == bmWrite) {
    Access(boClear, 0, buffer_);
    modified_ = true;
  }
}

void TBlobStream::CheckWritable() const {
  // The checks run for every writing stream, whether or not the field's modified mark
  // is set: a stream kept beyond the edit it wrote in sets the mark again outside an
  // edit, and contents written then would stay with the engine and be stored with the
  // next post of some other change.
  if (field_->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {field_->DisplayName()});
  const TDataSetState state = dataSet_->State();
  if (state != dsEdit && state != dsInsert) DatabaseError(SNotEditing, dataSet_);
}

TBlobStream::~TBlobStream() {
  if (blob_ == 0 || !modified_) return;
  if (auto* blobField = dynamic_cast<TBlobField*>(field_); blobField != nullptr) {
    blobField->SetModified(true);
  }
  try {
    dataSet_->DataEvent(deFieldChange, field_);
  } catch (...) {
    Application().HandleException(dataSet_);
  }
}

std::int32_t TBlobStream::Access(TBlobOperation operation, std::int32_t count,
                                 std::uint8_t* data) const {
  return dataSet_->AccessBlob(operation, fieldNo_, position_, count, blob_, data);
}

std::int64_t TBlobStream::Read(void* buffer, std::int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  if (blob_ == 0 || count == 0) return 0;
  // The contents never pass 2^31 - 1 bytes, so a larger count reads what there is.
  const auto wanted = static_cast<std::int32_t>(std::min(count, kMaxBlobPosition));
  const std::int32_t n = Access(boRead, wanted, static_cast<std::uint8_t*>(buffer));
  if (n < 0 || n > wanted || n > kMaxBlobPosition - position_) throw EReadError("Stream read error");
  position_ += n;
  return n;
}

std::int64_t TBlobStream::Write(const void* buffer, std::int64_t count) {
  if (count < 0) throw EWriteError("Stream write error");
  if (blob_ == 0 || count == 0) return 0;
  if (mode_ == bmRead) throw EWriteError(SSVBlobReadOnlyStream);
  if (count > kMaxBlobPosition - position_) throw EWriteError(SSVBlobTooLarge);
  // The engine only reads the data it is given to write.
  auto* data = static_cast<std::uint8_t*>(const_cast<void*>(buffer));
  const std::int32_t n = Access(boWrite, static_cast<std::int32_t>(count), data);
  modified_ = true;
  if (n < 0 || n > count) throw EWriteError("Stream write error");
  position_ += n;
  return n;
}

std::int64_t TBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  switch (origin) {
    case soFromBeginning: base = 0; break;
    case soFromCurrent: base = position_; break;
    case soFromEnd: base = Size(); break;
    default: throw EStreamError("Invalid stream position");
  }
  const std::int64_t target = SeekTarget(base, offset);
  if (target > kMaxBlobPosition) throw EStreamError("Invalid stream position");
  if (blob_ == 0) return 0;
  position_ = static_cast<std::int32_t>(target);
  return target;
}

std::int64_t TBlobStream::Size() {
  if (blob_ == 0) return 0;
  return Access(boSize, 0, buffer_);
}
