// The blob glue of a table (see TableBlobs.h).
#include "engine/TableBlobs.h"

#include <utility>

#include "engine/EngineMessages.h"
#include "engine/FileOps.h"
#include "platform/core/LittleEndian.h"
#include "engine/SVRecBase.h"
#include "engine/Sndvldb.h"

namespace {

enum TBlobOperation : std::int32_t { boLoad = 0, boRead = 1, boWrite = 2, boClear = 3, boSize = 4 };

}  // namespace

// ---------------------------------------------------------------------------------------
// Open and close

void TTableBlobs::Open(const std::string& definitionPath, const std::vector<TSVFieldDef>& fields,
                       bool hasBlobFile, bool readOnly) {
  Release();
  std::vector<std::int32_t> blobFields;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (!IsBlobFieldType(fields[f].FieldType)) continue;
    const auto field = static_cast<std::int32_t>(f);
    const std::int32_t offset = fields[f].Offset;  // read out of the packed descriptor
    blobFields.push_back(field);
    blobs_.emplace_back(field, offset);
    offsets_.push_back(offset);
  }
  if (!hasBlobFile) {
    if (!blobs_.empty()) throw ESndvlDBError(EngineText::kBlobFlagMissing);
    return;
  }
  const std::string path =
      FileSystem().ResolveCaseInsensitive(ChangeFileExt(definitionPath, kBlobExt));
  file_ = std::make_unique<TBlobFile>(path, readOnly, blobFields, &references_);
}

void TTableBlobs::Close() noexcept {
  if (file_) file_->Close();
  Release();
}

void TTableBlobs::Release() noexcept {
  file_.reset();
  blobs_.clear();
  offsets_.clear();
  emptied_.clear();
  rollback_ = {};
  rollbackKept_ = false;
}

// ---------------------------------------------------------------------------------------
// The records as the trim sees them

std::vector<TBlobReference> TTableBlobs::TRecordReferences::References() {
  TSVRecBase& records = blobs_.records_;
  const std::int32_t count = records.RecordCount();
  std::vector<bool> isFree(static_cast<std::size_t>(count), false);
  for (const std::int32_t r : records.FreeList()) {
    if (r >= 0 && r < count) isFree[static_cast<std::size_t>(r)] = true;
  }
  std::vector<TBlobReference> references;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(records.DataRecordSize()));
  for (std::int32_t r = 0; r < count; ++r) {
    if (isFree[static_cast<std::size_t>(r)]) continue;
    records.ReadDataRecordRaw(r, image.data());
    for (const TBlob& blob : blobs_.blobs_) {
      if (blob.HasBlob(image.data())) {
        references.push_back({r, blob.Field(), blob.Reference(image.data())});
      }
    }
  }
  return references;
}

void TTableBlobs::TRecordReferences::ChangeReference(std::int32_t record, std::int32_t field,
                                                     std::int32_t reference) {
  TSVRecBase& records = blobs_.records_;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(records.DataRecordSize()));
  records.ReadRecordInto(record, image.data());
  for (std::size_t b = 0; b < blobs_.blobs_.size(); ++b) {
    if (blobs_.blobs_[b].Field() != field) continue;
    LittleEndian::Put32(image.data() + blobs_.offsets_[b], reference);
    records.PutRecord(record, image.data());
    return;
  }
}

// ---------------------------------------------------------------------------------------
// The blob access export

TBlob* TTableBlobs::BlobOfHandle(std::int32_t handle) {
  for (TBlob& blob : blobs_) {
    if (blob.Token() == handle) return &blob;
  }
  return nullptr;
}

TBlob* TTableBlobs::BlobOfField(std::int32_t field) {
  for (TBlob& blob : blobs_) {
    if (blob.Field() == field) return &blob;
  }
  return nullptr;
}

std::int32_t TTableBlobs::Access(std::int32_t operation, std::int32_t field,
                                 std::int32_t position, std::int32_t count, std::int32_t handle,
                                 std::uint8_t* buffer) {
  if (blobs_.empty() || !file_) return 0;
  if (operation == boLoad) {
    TBlob* blob = BlobOfField(field);
    if (blob == nullptr) return 0;
    blob->Load(*file_, position, buffer);
    return blob->Token();
  }
  if (operation < boRead || operation > boSize) {
    throw ESndvlDBError(EngineText::BlobOperation(operation));
  }
  // Handles are checked against this table's own blob objects: one kept from a table
  // closed since, or made up, matches none of them.
  TBlob* blob = BlobOfHandle(handle);
  if (blob == nullptr) throw ESndvlDBError(EngineText::kInvalidBlobHandle);
  switch (operation) {
    case boRead:
      return blob->Read(position, count, buffer);
    case boWrite:
      return blob->Write(position, count, buffer);
    case boClear:
      blob->Clear();
      return 0;
    default:
      return blob->Size();
  }
}

void TTableBlobs::ResetStates() {
  // Every move of the cursor comes here: a blob object that holds nothing (not loaded,
  // no record, no contents) is what Reset would leave, so it is passed over.
  for (TBlob& blob : blobs_) {
    if (blob.State() != TBlob::bsNotLoaded || blob.Record() != -1 || blob.Size() != 0) {
      blob.Reset();
    }
  }
}

// ---------------------------------------------------------------------------------------
// The blob steps of the record changes

// A record being inserted is still on the free list here (it leaves the list once written).
int TTableBlobs::StoreChanged(std::int32_t record, std::uint8_t* image) {
  emptied_.clear();
  rollbackKept_ = false;
  rollback_ = {};
  if (!file_) return 0;
  if (records_.IsFree(record)) {
    if (!keepReferences_) {
      for (const TBlob& blob : blobs_) blob.ClearReference(image);
    }
  } else {
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(records_.DataRecordSize()));
    records_.ReadRecordInto(record, stored.data());
    for (const TBlob& blob : blobs_) blob.CopyReference(image, stored.data());
  }
  bool storing = false;
  for (const TBlob& blob : blobs_) storing = storing || blob.State() == TBlob::bsChanged;
  if (!storing) return 0;
  // Only fresh blocks are written here: the free list as it was is all a change that
  // fails after this step needs to give them back.
  rollback_ = file_->KeepForRollback({});
  rollbackKept_ = true;
  int changes = 0;
  for (TBlob& blob : blobs_) {
    if (blob.Store(*file_, record, image, &emptied_)) ++changes;
  }
  return changes;
}

bool TTableBlobs::TakeBack() noexcept {
  emptied_.clear();
  if (!rollbackKept_ || !file_) return true;
  rollbackKept_ = false;
  try {
    file_->TakeBack(rollback_);
    rollback_ = {};
    return true;
  } catch (...) {
    rollback_ = {};
    return false;
  }
}

void TTableBlobs::FreeEmptied() noexcept {
  rollbackKept_ = false;
  rollback_ = {};
  const std::vector<std::int32_t> emptied = std::move(emptied_);
  emptied_.clear();
  if (!file_) return;
  for (const std::int32_t reference : emptied) {
    try {
      file_->FreeBlob(reference);
    } catch (...) {
      // Left for the close: no record names it any more (the file knows it lost blocks).
    }
  }
}

void TTableBlobs::ListOwnBlobs(std::int32_t record, const std::uint8_t* image) {
  emptied_.clear();
  rollbackKept_ = false;
  rollback_ = {};
  if (!file_) return;
  for (const TBlob& blob : blobs_) {
    const std::int32_t reference = blob.OwnStoredReference(*file_, record, image);
    if (reference >= 0) emptied_.push_back(reference);
  }
}

void TTableBlobs::EmptyFile() {
  ResetStates();
  if (!file_ || file_->IsReadOnly()) return;
  try {
    file_->Empty();
  } catch (...) {
    // No record is left to name a blob: whatever stays is reclaimed by the trim.
  }
}

void TTableBlobs::MoveOwners(const std::uint8_t* image, std::int32_t newRecord) {
  if (!file_) return;
  for (const TBlob& blob : blobs_) {
    const std::int64_t failures = file_->FileFailures();
    try {
      blob.MoveOwner(*file_, image, newRecord);
    } catch (const EBlobError&) {
      if (file_->FileFailures() != failures) throw;
    }
  }
}
