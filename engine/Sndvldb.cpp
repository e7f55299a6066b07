// STAND-IN for the table object: it holds the handle's last error and answers every
// question as a table that is not open, since no table can be opened yet. Accessors whose
// contract requires an open table refuse plainly instead of returning made-up data.
#include "engine/Sndvldb.h"

namespace {
const char* const kNotOpen = "Table is not open";
}  // namespace

int TSVSndvlDB::Open(const ShortString255& /*path*/, int /*mode*/) {
  // The open's steps raise table-object failures; the open turns each into its status.
  try {
    RaiseError("Table files are not supported yet");
  } catch (const ESndvlDBError&) {
    return -1;
  }
}

int TSVSndvlDB::Close() { return -1; }

bool TSVSndvlDB::IsOpen() const { return false; }

void TSVSndvlDB::RaiseError(const std::string& message) {
  LastError.AssignCut(message);
  throw ESndvlDBError(message);
}

int TSVSndvlDB::RecordSize() const { return 0; }

std::uint8_t* TSVSndvlDB::CurrentRecordBuffer() { RaiseError(kNotOpen); }

int TSVSndvlDB::FieldCount() const { return 0; }

const TSVFieldDef& TSVSndvlDB::FieldDef(int field) const { RaiseListIndexError(field); }

int TSVSndvlDB::IndexCount() const { return 0; }

std::string_view TSVSndvlDB::IndexName(int index) const { RaiseListIndexError(index); }

int TSVSndvlDB::IndexKeyFieldCount(int index) const { RaiseListIndexError(index); }

int TSVSndvlDB::IndexKeyField(int index, int /*k*/) const { RaiseListIndexError(index); }

int TSVSndvlDB::CurrentIndex() const { return 0; }

TSVCursorStatus TSVSndvlDB::CursorStatus() { RaiseError(kNotOpen); }
