// The table object's side of the blob glue (TableBlobs.h): the blob file opens and
// closes with the table, the blob access export and new record images, and the reload's
// inserts that keep the references they carry. Failures of the glue that the table
// keeps as its last error pass through RaiseError here.
#include <cstring>

#include "engine/EngineMessages.h"
#include "engine/Sndvldb.h"
#include "platform/core/ScopeExit.h"

void TSVSndvlDB::OpenBlobs(const std::string& definitionPath) {
  try {
    blobs_.Open(definitionPath, descriptors_.Fields(), descriptors_.HasBlobFile(),
                IsReadOnly());
  } catch (const ESndvlDBError& e) {
    RaiseError(e.Message());
  } catch (const EBlobError& e) {
    // The open's status says only "-5"; the text tells which file and why.
    LastError.AssignCut(e.Message());
    throw;
  }
}

TBlobFile& TSVSndvlDB::OpenBlobFile() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  if (blobs_.File() == nullptr) RaiseError(EngineText::kNoBlobFile);
  return *blobs_.File();
}

std::int32_t TSVSndvlDB::AccessBlob(std::int32_t operation, std::int32_t field,
                                    std::int32_t position, std::int32_t count,
                                    std::int32_t handle, std::uint8_t* buffer) {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  try {
    return blobs_.Access(operation, field, position, count, handle, buffer);
  } catch (const ESndvlDBError& e) {
    RaiseError(e.Message());
  }
}

void TSVSndvlDB::InitNewRecord(std::uint8_t* buffer) {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  std::memset(buffer, 0, static_cast<std::size_t>(RecordSize()));
  blobs_.ResetStates();
}

std::int32_t TSVSndvlDB::PostReloadedRecord() {
  blobs_.KeepReferences(true);
  const TScopeExit keepNoMore([this] { blobs_.KeepReferences(false); });
  PostNewRecord();
  return 0;
}

void TSVSndvlDB::MoveRecordOwners(const std::uint8_t* image, std::int32_t newRecord) {
  blobs_.MoveOwners(image, newRecord);
}
