// The table object's blob work: opening and closing the blob file with the table, the
// blob access export, new record images, and the blob steps of insert, edit, delete,
// compaction and emptying (see "Blob fields" in Sndvldb.h and BlobFile.h).
//
// The engine owns the blob presence bytes and references of every record it writes: an
// insert starts every blob field empty and an edit starts from the references stored in
// the record, whatever the caller's image holds there; only contents written through the
// blob access export change them. So a caller can never make a record point into the
// blob file at blocks that are not its own.
//
// A record's blobs are never changed while the record names them: insert and edit write
// new contents into fresh blocks before the record is written, and the blobs an edit
// replaced or emptied, or a delete gave up, are freed only after the record write. So a
// failure or a killed process at any step leaves each record with whole blobs, old or
// new together with the record itself. The blob steps keep the free list as it was, so
// that a change whose record or index step fails afterwards gives its fresh blocks back.
// Steps that run after a record change has been written (freeing what it released,
// emptying the file) never fail the change: a blob left behind belongs to no live
// record, and the close reclaims it.
#include <cstring>

#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "engine/LittleEndian.h"
#include "engine/Sndvldb.h"

namespace {

enum TBlobOperation : std::int32_t { boLoad = 0, boRead = 1, boWrite = 2, boClear = 3, boSize = 4 };

using LittleEndian::Put32;

}  // namespace

// ---------------------------------------------------------------------------------------
// Open and close

void TSVSndvlDB::OpenBlobs(const std::string& definitionPath) {
  blobFile_.reset();
  blobs_.clear();
  std::vector<std::int32_t> blobFields;
  for (int f = 0; f < FieldCount(); ++f) {
    const TSVFieldDef& field = FieldDef(f);
    if (!IsBlobFieldType(field.FieldType)) continue;
    blobFields.push_back(f);
    const std::int32_t offset = field.Offset;  // read out of the packed descriptor
    blobs_.emplace_back(f, offset);
  }
  if (!blobFlag_) {
    if (!blobs_.empty()) RaiseError(EngineText::kBlobFlagMissing);
    return;
  }
  IFileSystem& fs = FileSystem();
  const std::string path = fs.ResolveCaseInsensitive(ChangeFileExt(definitionPath, ".blb"));
  try {
    blobFile_ = std::make_unique<TBlobFile>(path, IsReadOnly(), blobFields, &blobReferences_);
  } catch (const EBlobError& e) {
    // The open's status says only "-5"; the text tells which file and why.
    LastError.AssignCut(e.Message());
    throw;
  }
}

void TSVSndvlDB::CloseBlobs() noexcept {
  if (blobFile_) blobFile_->Close();
  blobFile_.reset();
  blobs_.clear();
  emptiedBlobs_.clear();
}

TBlobFile& TSVSndvlDB::OpenBlobFile() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  if (!blobFile_) RaiseError(EngineText::kNoBlobFile);
  return *blobFile_;
}

// ---------------------------------------------------------------------------------------
// The records as the trim sees them

std::vector<TBlobReference> TSVSndvlDB::TRecordReferences::References() {
  TSVSndvlDB& t = table_;
  std::vector<bool> isFree(static_cast<std::size_t>(t.RecordCount()), false);
  for (const std::int32_t r : t.FreeList()) {
    if (r >= 0 && r < t.RecordCount()) isFree[static_cast<std::size_t>(r)] = true;
  }
  std::vector<TBlobReference> references;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(t.RecordSize()));
  for (std::int32_t r = 0; r < t.RecordCount(); ++r) {
    if (isFree[static_cast<std::size_t>(r)]) continue;
    t.ReadDataRecordRaw(r, image.data());
    for (const TBlob& blob : t.blobs_) {
      if (blob.HasBlob(image.data())) {
        references.push_back({r, blob.Field(), blob.Reference(image.data())});
      }
    }
  }
  return references;
}

void TSVSndvlDB::TRecordReferences::ChangeReference(std::int32_t record, std::int32_t field,
                                                    std::int32_t reference) {
  TSVSndvlDB& t = table_;
  std::vector<std::uint8_t> image = t.StoredImage(record);
  Put32(image.data() + t.FieldDef(field).Offset, reference);
  t.PutRecord(record, image.data());
}

// ---------------------------------------------------------------------------------------
// The blob access export and new record images

TBlob* TSVSndvlDB::BlobOfHandle(std::int32_t handle) {
  for (TBlob& blob : blobs_) {
    if (blob.Token() == handle) return &blob;
  }
  return nullptr;
}

std::int32_t TSVSndvlDB::AccessBlob(std::int32_t operation, std::int32_t field,
                                    std::int32_t position, std::int32_t count,
                                    std::int32_t handle, std::uint8_t* buffer) {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  if (blobs_.empty() || !blobFile_) return 0;
  if (operation == boLoad) {
    for (TBlob& blob : blobs_) {
      if (blob.Field() != field) continue;
      blob.Load(*blobFile_, position, buffer);
      return blob.Token();
    }
    return 0;
  }
  if (operation < boRead || operation > boSize) {
    RaiseError("Invalid blob operation " + std::to_string(operation));
  }
  // Handles are checked against this table's own blob objects: one kept from a table
  // closed since, or made up, matches none of them.
  TBlob* blob = BlobOfHandle(handle);
  if (blob == nullptr) RaiseError(EngineText::kInvalidBlobHandle);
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

void TSVSndvlDB::InitNewRecord(std::uint8_t* buffer) {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  std::memset(buffer, 0, static_cast<std::size_t>(RecordSize()));
  ResetBlobStates();
}

std::int32_t TSVSndvlDB::PostReloadedRecord() {
  keepBlobReferences_ = true;
  try {
    PostNewRecord();
  } catch (...) {
    keepBlobReferences_ = false;
    throw;
  }
  keepBlobReferences_ = false;
  return 0;
}

// ---------------------------------------------------------------------------------------
// The blob steps of the record operations

// Called with the image about to be written at `record`, before it is written. A record
// being inserted is still on the free list here (it leaves the list once written).
int TSVSndvlDB::StoreChangedBlobs(std::int32_t record, std::uint8_t* image) {
  emptiedBlobs_.clear();
  blobRollbackKept_ = false;
  blobRollback_ = {};
  if (!blobFile_) return 0;
  if (IsFree(record)) {
    if (!keepBlobReferences_) {
      for (const TBlob& blob : blobs_) blob.ClearReference(image);
    }
  } else {
    const std::vector<std::uint8_t> stored = StoredImage(record);
    for (const TBlob& blob : blobs_) blob.CopyReference(image, stored.data());
  }
  bool storing = false;
  for (const TBlob& blob : blobs_) storing = storing || blob.State() == TBlob::bsChanged;
  if (!storing) return 0;
  // Only fresh blocks are written here: the free list as it was is all a change that
  // fails after this step needs to give them back.
  blobRollback_ = blobFile_->KeepForRollback({});
  blobRollbackKept_ = true;
  int changes = 0;
  for (TBlob& blob : blobs_) {
    if (blob.Store(*blobFile_, record, image, &emptiedBlobs_)) ++changes;
  }
  return changes;
}

bool TSVSndvlDB::TakeBackBlobs() noexcept {
  emptiedBlobs_.clear();
  if (!blobRollbackKept_ || !blobFile_) return true;
  blobRollbackKept_ = false;
  try {
    blobFile_->TakeBack(blobRollback_);
    blobRollback_ = {};
    return true;
  } catch (...) {
    blobRollback_ = {};
    return false;
  }
}

void TSVSndvlDB::FreeEmptiedBlobs() noexcept {
  blobRollbackKept_ = false;
  blobRollback_ = {};
  const std::vector<std::int32_t> emptied = std::move(emptiedBlobs_);
  emptiedBlobs_.clear();
  if (!blobFile_) return;
  for (const std::int32_t reference : emptied) {
    try {
      blobFile_->FreeBlob(reference);
    } catch (...) {
      // Left for the close: no record names it any more (the file knows it lost blocks).
    }
  }
}

// The first step of a delete: the record's own blobs are listed, to be freed by
// FreeEmptiedBlobs once the record is gone. A blob that fails its checks is left alone
// (the close reclaims it once the record is gone). Writes nothing.
void TSVSndvlDB::FreeBlobsOf(std::int32_t record, const std::uint8_t* image) {
  emptiedBlobs_.clear();
  blobRollbackKept_ = false;
  blobRollback_ = {};
  if (!blobFile_) return;
  for (const TBlob& blob : blobs_) {
    const std::int32_t reference = blob.OwnStoredReference(*blobFile_, record, image);
    if (reference >= 0) emptiedBlobs_.push_back(reference);
  }
}

void TSVSndvlDB::ResetBlobStates() {
  for (TBlob& blob : blobs_) blob.Reset();
}

void TSVSndvlDB::EmptyBlobFile() {
  ResetBlobStates();
  if (!blobFile_ || blobFile_->IsReadOnly()) return;
  try {
    blobFile_->Empty();
  } catch (...) {
    // No record is left to name a blob: whatever stays is reclaimed by the trim.
  }
}

// A record moved by compaction takes its blobs along: each names its owner record. A
// blob that fails its checks is left as it is (it was damaged before the move, and a
// load reports it). A blob file that cannot be read or written stops the compaction
// instead: going on would leave a sound blob naming the record it left, which no load
// accepts; the compaction's failure asks for the rebuild, which takes every blob along.
void TSVSndvlDB::MoveRecordOwners(const std::uint8_t* image, std::int32_t newRecord) {
  if (!blobFile_) return;
  for (const TBlob& blob : blobs_) {
    const std::int64_t failures = blobFile_->FileFailures();
    try {
      blob.MoveOwner(*blobFile_, image, newRecord);
    } catch (const EBlobError&) {
      if (blobFile_->FileFailures() != failures) throw;
    }
  }
}
