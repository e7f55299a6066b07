// The table object's record changes: insert, edit and delete (see "Record changes" in
// Sndvldb.h).
//
// Record changes run in two phases. First every step that can be refused without
// changing a file: the caller's image, the key checks, the search for each index entry
// that will change, the growth of the data file. Then the changes, each logged in a
// TRecordChangeLog; when a later step fails the log is undone in reverse, so the files
// end as they were. After a change the range bounds are found again from the range keys,
// and the current record follows the rules of each operation.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/DLL_Comm.h"
#include "engine/EngineMessages.h"
#include "engine/Keys.h"
#include "platform/core/LittleEndian.h"
#include "engine/RecordChangeLog.h"
#include "engine/Sndvldb.h"

namespace {

using LittleEndian::Put32;

// The caller's record image in `buffer` (a record of `descriptors`), checked: nothing
// when a presence byte is not 0 or 1 or a real is not a number or infinite (such values
// have no place in an order); else the zero that ends each text slot is forced in
// `buffer` and the result is a copy of it.
std::optional<std::vector<std::uint8_t>> CheckedCallerImage(const TTableDescriptors& descriptors,
                                                            const TTableKeys& keys,
                                                            std::uint8_t* buffer, int recordSize) {
  for (int f = 0; f < descriptors.FieldCount(); ++f) {
    if (buffer[f] > 1) return std::nullopt;
  }
  if (keys.HasNonFiniteReal(buffer)) return std::nullopt;
  for (int f = 0; f < descriptors.FieldCount(); ++f) {
    const TSVFieldDef& field = descriptors.FieldDef(f);
    if (field.FieldType == 'S' && field.Size > 0) buffer[field.Offset + field.Size - 1] = 0;
  }
  return std::vector<std::uint8_t>(buffer, buffer + recordSize);
}

// True when `index` holds an entry equal to `image` whose record is `record`; the
// index's cursor is then on it.
bool HoldsEntry(TIndex& index, const std::uint8_t* image, std::int32_t record) {
  std::int32_t found = -1;
  return index.Search(image, found) && found == record;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Record changes: the caller's image and the failure after an undo

// The failure of a change after its undo: a plain refusal when the files are back as
// they were (the process's last error as before the change), else the rebuild text.
void TSVSndvlDB::FailAfterUndo(bool undone, const std::string& undoneText,
                               const std::string& rebuildText,
                               const ShortString255& processText) {
  cursor_.RecoverPosition();
  if (undone) {
    SetProcessLastError(processText.View());
    RaiseError(undoneText);
  }
  RaiseError(rebuildText);
}

// ---------------------------------------------------------------------------------------
// Insert

// The table header as it stands in memory (free count, lowest free record, next AutoInc)
// written to index 0.
void TSVSndvlDB::WriteHeaderWords() {
  indexSet_->WriteTableHeader(
      {static_cast<std::int32_t>(FreeList().size()), LowestFree(), nextAutoInc_});
}

std::int32_t TSVSndvlDB::PostNewRecord() {
  RequireTable();
  RequireWritable();
  std::optional<std::vector<std::uint8_t>> checked =
      CheckedCallerImage(descriptors_, Keys(), Buffer(rbCurrent), RecordSize());
  if (!checked) RaiseError(EngineText::kInvalidImage);
  std::vector<std::uint8_t> image = std::move(*checked);
  const std::int32_t autoIncField = descriptors_.AutoIncField();
  if (autoIncField >= 0 && nextAutoInc_ == std::numeric_limits<std::int32_t>::max())
    RaiseError(EngineText::kAutoIncLimit);
  std::vector<std::uint8_t> emptyBefore;
  // The key checks move the cursors; a refused insert puts the current index's back also
  // when no record is current.
  const std::int32_t under = cursor_.CursorRecord();
  std::int32_t record = -1;
  try {
    record = PrepareInsert(image, emptyBefore);
    ApplyInsert(record, image, emptyBefore);
  } catch (...) {
    cursor_.RecoverPosition(under);
    throw;
  }
  cursor_.Recovering([&] {
    cursor_.FollowInsertedRecord(image.data(), record);
    view_.RecordChanged(record);
    view_.ReRead();
    cursor_.CheckPosition(EngineText::kPositionAfterInsert);
  });
  return 0;
}

// The steps of an insert that change no file but the data file's growth: the record to
// use (its bytes kept in `emptyBefore`), the AutoInc value, the key check on every index.
std::int32_t TSVSndvlDB::PrepareInsert(std::vector<std::uint8_t>& image,
                                       std::vector<std::uint8_t>& emptyBefore) {
  if (FreeList().empty()) ExtendFreeList();
  const std::int32_t record = FreeList().front();
  emptyBefore.assign(image.size(), 0);
  ReadDataRecordRaw(record, emptyBefore.data());
  const std::int32_t autoIncField = descriptors_.AutoIncField();
  if (autoIncField >= 0) {
    const TSVFieldDef& field = descriptors_.FieldDef(autoIncField);
    image[static_cast<std::size_t>(autoIncField)] = 1;
    Put32(image.data() + field.Offset, nextAutoInc_);
    std::memcpy(Buffer(rbCurrent), image.data(), image.size());
  }
  TSandrovelIndex& list = IndexList();
  for (int i = 0; i < list.Count(); ++i) {
    std::int32_t found = -1;
    if (list.Get(i).Search(image.data(), found)) RaiseError(EngineText::kKeyViolation);
  }
  return record;
}

// The changes of an insert: the record, its entries, the free list and the header; all
// undone when one fails.
void TSVSndvlDB::ApplyInsert(std::int32_t record, std::vector<std::uint8_t>& image,
                             const std::vector<std::uint8_t>& emptyBefore) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  TRecordChangeLog log(IndexList(), Keys(), *this);
  bool taken = false;
  const std::int32_t oldAutoInc = nextAutoInc_;
  try {
    // The header takes the next AutoInc value before the record is written: a writer
    // killed on the way loses a number, but a stored record never holds the value the
    // header hands to the next insert.
    if (descriptors_.AutoIncField() >= 0) {
      ++nextAutoInc_;
      WriteHeaderWords();
    }
    // The record is written before its entries: they are found again (to undo them)
    // only while the data file holds it.
    if (blobs_.StoreChanged(record, image.data()) > 0) {
      std::memcpy(Buffer(rbCurrent), image.data(), image.size());
    }
    log.WriteRecord(record, image, emptyBefore, true);
    for (int i = 0; i < list.Count(); ++i) log.AddEntry(i, record, image);
    RemoveFree(record);
    taken = true;
    // The free words of the header follow the record taken.
    if (descriptors_.AutoIncField() >= 0) WriteHeaderWords();
  } catch (...) {
    bool undone = blobs_.TakeBack();
    undone = log.Undo() && undone;
    try {
      if (taken) AddFree(record, true);
      if (nextAutoInc_ != oldAutoInc) {
        nextAutoInc_ = oldAutoInc;
        WriteHeaderWords();
      }
    } catch (...) {
      undone = false;
    }
    FailAfterUndo(undone, EngineText::kInsertUndone, EngineText::kInsertNotUndone, processText);
  }
}

// ---------------------------------------------------------------------------------------
// Edit

void TSVSndvlDB::EditRecord() {
  if (!IsOpen()) RaiseError(EngineText::kNotOpen);
  std::memcpy(Buffer(rbPreEdit), Buffer(rbCurrent), static_cast<std::size_t>(RecordSize()));
}

void TSVSndvlDB::PostEditedRecord() {
  RequireTable();
  RequireWritable();
  if (cursor_.Record == -1) RaiseError(EngineText::kEditEmpty);
  std::optional<std::vector<std::uint8_t>> checked =
      CheckedCallerImage(descriptors_, Keys(), Buffer(rbCurrent), RecordSize());
  if (!checked) RaiseError(EngineText::kInvalidImage);
  const std::vector<std::uint8_t> image = std::move(*checked);
  const std::int32_t c = cursor_.Record;
  std::vector<std::uint8_t> stored;
  try {
    stored = cursor_.StoredImage(c);
    std::memcpy(Buffer(rbPreEdit), stored.data(), stored.size());
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }
  if (TotalRecords() == 1) {
    EditSoleRecord(c, stored, image);
  } else {
    EditAnyRecord(c, stored, image);
  }
  try {
    view_.RecordChanged(c);
    view_.ReRead();
    cursor_.CheckPosition(EngineText::kPositionAfterEdit);
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }
}

// The only record of the table: every index is emptied and gets the new entry.
void TSVSndvlDB::EditSoleRecord(std::int32_t c, const std::vector<std::uint8_t>& stored,
                                const std::vector<std::uint8_t>& image) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  std::vector<std::uint8_t> written = image;
  TRecordChangeLog log(IndexList(), Keys(), *this);
  try {
    blobs_.StoreChanged(c, written.data());
    log.WriteRecord(c, written, stored, false);
    list.EmptyAll();
    for (int i = 0; i < list.Count(); ++i) log.AddEntry(i, c, written);
    blobs_.FreeEmptied();
  } catch (...) {
    bool undone = blobs_.TakeBack();
    try {
      list.EmptyAll();
      if (!log.Empty()) PutRecord(c, stored.data());
      TRecordChangeLog again(IndexList(), Keys(), *this);
      for (int i = 0; i < list.Count(); ++i) again.AddEntry(i, c, stored);
    } catch (...) {
      undone = false;
    }
    FailAfterUndo(undone, EngineText::kEditUndone, EngineText::kEditNotUndone, processText);
  }
  try {
    cursor_.FollowChangedRecord(written.data(), c);
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }
}

void TSVSndvlDB::EditAnyRecord(std::int32_t c, const std::vector<std::uint8_t>& stored,
                               const std::vector<std::uint8_t>& image) {
  TSandrovelIndex& list = IndexList();
  const TTableKeys& keys = Keys();
  std::vector<int> changed;
  try {
    // Index 0's key must stay unique; every other index orders by it last, so an equal
    // entry anywhere else means the indexes are damaged.
    std::int32_t sameKey = -1;
    if (list.Get(0).Search(image.data(), sameKey) && sameKey != c) {
      RaiseError(EngineText::kEditKeyViolation);
    }
    for (int i = 0; i < list.Count(); ++i) {
      if (keys.CompareOnIndex(image.data(), stored.data(), true, i) == 0) continue;
      std::int32_t oldEntry = -1;
      if (!list.Get(i).Search(stored.data(), oldEntry) || oldEntry != c) {
        RaiseError(EngineText::kEditMissing);
      }
      std::int32_t newEntry = -1;
      if (list.Get(i).Search(image.data(), newEntry)) {
        RaiseError(EngineText::EditEntryClash(i, sameKey, c, cursor_.Record, oldEntry, newEntry));
      }
      changed.push_back(i);
    }
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }

  const ShortString255 processText = ProcessLastError();
  TRecordChangeLog log(IndexList(), Keys(), *this);
  std::vector<std::uint8_t> written = image;
  try {
    // Old entries go while the data file holds the old image, new ones come after the
    // new image is written.
    blobs_.StoreChanged(c, written.data());
    for (int i : changed) {
      if (!log.RemoveEntry(i, c, stored)) RaiseError(EngineText::kDeleteMissing);
    }
    log.WriteRecord(c, written, stored, false);
    for (int i : changed) log.AddEntry(i, c, written);
    blobs_.FreeEmptied();
  } catch (...) {
    const bool blobsBack = blobs_.TakeBack();
    FailAfterUndo(log.Undo() && blobsBack, EngineText::kEditUndone, EngineText::kEditNotUndone, processText);
  }

  try {
    if (std::find(changed.begin(), changed.end(), cursor_.Index) != changed.end()) {
      cursor_.FollowChangedRecord(written.data(), c);
    } else {
      // The record kept its place in the current index; the range images are refreshed.
      cursor_.RecomputeRange();
      cursor_.MakeCurrent(c);
    }
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }
}

// ---------------------------------------------------------------------------------------
// Delete

std::int32_t TSVSndvlDB::DeleteRecord() {
  RequireTable();
  RequireWritable();
  if (cursor_.Record == -1) RaiseError(EngineText::kDeleteEmpty);
  const std::int32_t c = cursor_.Record;
  const bool wasFirst = c == cursor_.RangeFirst;
  const bool wasLast = c == cursor_.RangeLast;
  std::vector<std::uint8_t> stored;
  try {
    if (cursor_.RangeIsEmpty()) {
      RaiseError(EngineText::kDeleteEmpty);
    }
    // The entries are found by the record as stored: the caller's buffer may have been
    // changed since it was read.
    stored = cursor_.StoredImage(c);
    for (int i = 0; i < IndexList().Count(); ++i) {
      if (!HoldsEntry(IndexList().Get(i), stored.data(), c)) {
        RaiseError(EngineText::kDeleteMissing);
      }
    }
    if (IsFree(c)) {
      RaiseError(EngineText::kIndexListAppend);
    }
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }

  if (TotalRecords() == 1) {
    DeleteSoleRecord(c, stored);
  } else {
    DeleteAnyRecord(c, stored);
  }
  try {
    view_.RecordDeleted(c);
    if (TotalRecords() == 0) {
      cursor_.NoRecordsLeft();
    } else {
      cursor_.FollowDeletedRecord(stored.data(), wasFirst, wasLast);
    }
    view_.ReRead();
    cursor_.CheckPosition(EngineText::kPositionAfterDelete);
  } catch (...) {
    cursor_.RecoverPosition();
    throw;
  }
  return cursor_.CursorRecord();
}

// The last record of the table: every index emptied, then the data file cut to nothing
// (the last step, so a failure leaves only the indexes to put back).
void TSVSndvlDB::DeleteSoleRecord(std::int32_t c, const std::vector<std::uint8_t>& stored) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  try {
    list.EmptyAll();
    TruncateRecords(-1);
  } catch (...) {
    bool undone = true;
    try {
      list.EmptyAll();
      TRecordChangeLog log(IndexList(), Keys(), *this);
      for (int i = 0; i < list.Count(); ++i) log.AddEntry(i, c, stored);
    } catch (...) {
      undone = false;
    }
    FailAfterUndo(undone, EngineText::kDeleteUndone, EngineText::kDeleteNotUndone, processText);
  }
  ClearFreeList();
  blobs_.EmptyFile();
}

void TSVSndvlDB::DeleteAnyRecord(std::int32_t c, const std::vector<std::uint8_t>& stored) {
  TSandrovelIndex& list = IndexList();
  const ShortString255 processText = ProcessLastError();
  TRecordChangeLog log(IndexList(), Keys(), *this);
  bool freed = false;
  try {
    blobs_.ListOwnBlobs(c, stored.data());
    for (int i = 0; i < list.Count(); ++i) {
      if (!log.RemoveEntry(i, c, stored)) RaiseError(EngineText::kDeleteMissing);
    }
    AddFree(c);
    freed = true;
    log.WriteRecord(c, {}, stored, false);
    blobs_.FreeEmptied();
  } catch (...) {
    bool undone = blobs_.TakeBack();
    undone = log.Undo() && undone;
    if (freed) RemoveFree(c);
    FailAfterUndo(undone, EngineText::kDeleteUndone, EngineText::kDeleteNotUndone, processText);
  }
}
