// Blob field data through the dataset's blob streams.
#include "platform/db/BlobField.h"

#include <memory>

#include "platform/core/Cp1252.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

namespace {

// The caller owns the stream and ends the access by destroying it. The cast lets const readers use
// CreateBlobStream, which takes a non-const field.
std::unique_ptr<TStream> OpenBlob(const TField* field, TBlobStreamMode mode) {
  TDataSet* ds = field->DataSet();
  if (ds == nullptr) DatabaseErrorFmt(SDataSetMissing, {field->DisplayName()});
  return ds->CreateBlobStream(const_cast<TField*>(field), mode);
}

}  // namespace

void TBlobField::CheckTypeSize(int size) const {
  if (size < 0) DatabaseError(SInvalidFieldSize);
}

std::int64_t TBlobField::BlobSize() const { return OpenBlob(this, bmRead)->Size(); }

void TBlobField::LoadFromStream(TStream& stream) {
  auto blob = OpenBlob(this, bmWrite);
  // The count 0 stands for the whole source stream, not for no bytes.
  blob->CopyFrom(stream, 0);
}

void TBlobField::SaveToStream(TStream& stream) const {
  auto blob = OpenBlob(this, bmRead);
  stream.CopyFrom(*blob, 0);
}

// The write stream is destroyed at once with nothing written, which leaves the data empty.
void TBlobField::Clear() { OpenBlob(this, bmWrite); }

std::string TBlobField::GetAsString() const {
  auto blob = OpenBlob(this, bmRead);
  const std::int64_t size = blob->Size();
  std::string text(static_cast<std::size_t>(size), '\0');
  blob->SetPosition(0);
  // Cuts the text to the bytes actually read, in case the stream delivers fewer than its size.
  text.resize(static_cast<std::size_t>(blob->Read(text.data(), size)));
  return text;
}

void TBlobField::SetAsStringValue(const std::string& text) {
  auto blob = OpenBlob(this, bmWrite);
  blob->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

std::string TBlobField::GetText(bool) const {
  const std::string label = std::string("(") + Label() + ")";
  return IsNull() ? label : AnsiUpperCase(label);
}

// The qualified call bypasses virtual dispatch; an unqualified one would call this method again
// without end.
std::string TMemoField::GetText(bool displayText) const {
  return displayText ? TBlobField::GetText(true) : GetAsString();
}
