// The in-memory test dataset: rows, cursor, buffers, field data, posting, bookmarks,
// locate and lookup by scanning, OnFilterRecord filtering and blob streams.
#include "MemDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/db/BlobField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

// A blob stream over a copy of the field's data; a written stream hands its data back
// to the dataset's pending blobs when it is freed.
class MemBlobStream : public TStream {
 public:
  // The stream works on its own copy of the data. Reading needs no edit state, while the other
  // modes demand a writable field and a dataset in dsEdit or dsInsert, checked before anything is
  // copied.
  MemBlobStream(MemDataSet* ds, TField* field, TBlobStreamMode mode) : ds_(ds), field_(field) {
    const TDataSetState state = ds->State();
    if (mode != bmRead) {
      if (field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {field->DisplayName()});
      if (state != dsEdit && state != dsInsert) DatabaseError(SNotEditing, ds);
    }
    const int no = field->FieldNo();
    auto pending = ds->pendingBlobs_.find(no);
    // Data written earlier in the same edit wins over the stored row, so a second stream opened
    // before the post sees what the first one left.
    if (pending != ds->pendingBlobs_.end()) {
      data_ = pending->second;
    } else if (TRecordBuffer b = ds->StateBuffer(); b != nullptr) {
      // The stored blob is looked up through the row identity in the buffer's tag, not through
      // cursor_. During an insert the stored rows are passed over, so without pending data the
      // stream starts empty.
      const int row = ds->IndexOfId(ds->RecordTag(b));
      if (row >= 0 && state != dsInsert) {
        auto it = ds->rows_[static_cast<std::size_t>(row)].blobs.find(no);
        if (it != ds->rows_[static_cast<std::size_t>(row)].blobs.end()) data_ = it->second;
      }
    }
    // bmWrite replaces the whole value: it starts empty and counts as modified at once, so freeing
    // the stream without writing a byte still clears the blob.
    if (mode == bmWrite) {
      data_.clear();
      modified_ = true;
    }
  }

  // Freeing the stream is what delivers the data, so it must happen before the post that is to
  // store it. An exception must not leave a destructor, as that would end the program, so it goes
  // to the application's handler instead.
  ~MemBlobStream() override {
    if (!modified_) return;
    try {
      ds_->pendingBlobs_[field_->FieldNo()] = data_;
      TRecordBuffer b = ds_->ActiveBuffer();
      // A blob's value slot has width 0, so the record image carries only its presence byte: 0 for
      // empty data, which makes the field null, and 1 otherwise. FieldNo counts from 1 and
      // columns_ from 0.
      b[ds_->columns_[static_cast<std::size_t>(field_->FieldNo() - 1)].offset] = data_.empty() ? 0 : 1;
      if (auto* blob = dynamic_cast<TBlobField*>(field_)) blob->SetModified(true);
      ds_->DataEvent(deFieldChange, field_);
    } catch (...) {
      Application().HandleException(ds_);
    }
  }

  std::int64_t Read(void* buffer, std::int64_t count) override {
    const auto size = static_cast<std::int64_t>(data_.size());
    if (count <= 0 || pos_ >= size) return 0;
    const std::int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }

  std::int64_t Write(const void* buffer, std::int64_t count) override {
    if (count <= 0) return 0;
    // The data only grows, never shrinks: 3 bytes written at position 4 of 10 leave the size at
    // 10. If the position lies beyond the end, resize fills the gap with zero bytes.
    if (static_cast<std::int64_t>(data_.size()) < pos_ + count) data_.resize(static_cast<std::size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
    pos_ += count;
    modified_ = true;
    return count;
  }

  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base =
        origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos_ : static_cast<std::int64_t>(data_.size());
    pos_ = SeekTarget(base, offset);
    return pos_;
  }

 private:
  MemDataSet* ds_;
  TField* field_;
  std::string data_;
  std::int64_t pos_ = 0;
  bool modified_ = false;
};

MemDataSet::~MemDataSet() {
  Destroying();
  try {
    Close();
  } catch (...) {
    Application().HandleException(this);
  }
}

void MemDataSet::AddColumn(const std::string& name, TFieldType type, int size, bool required) {
  // Offsets, widths and buffer sizes are worked out in InternalOpen, so a column added to an open
  // dataset would have no slot in them.
  CheckInactive();
  columns_.push_back(Column{name, type, size, required});
}

// Reads only what has been posted, not pending data. A row number out of range throws from at(),
// while a row without a blob for the column gives an empty string.
std::string MemDataSet::StoredBlob(int row, int fieldNo) const {
  const auto& blobs = rows_.at(static_cast<std::size_t>(row)).blobs;
  auto it = blobs.find(fieldNo);
  return it == blobs.end() ? std::string() : it->second;
}

// ---- opening and buffers ---------------------------------------------------------

void MemDataSet::InternalInitFieldDefs() {
  FieldDefs().Clear();
  // The definitions are added in column order because ColumnSlot and the blob stream find a column
  // as columns_[fieldNo - 1].
  for (const Column& c : columns_) FieldDefs().Add(c.name, c.type, c.size, c.required);
}

void MemDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // Each column takes one presence byte and then its value slot. Two integer columns get offsets 0
  // and 5 with width 4 each, which makes a record size of 10.
  std::uint32_t at = 0;
  for (Column& c : columns_) {
    c.offset = at;
    c.width = ValueSlotWidth(c.type, c.size);
    at += 1 + c.width;
  }
  SetRecordSize(at);
  LayOutBuffers();
  filterBuffer_ = AllocRecordBuffer();
  oldBuffer_ = AllocRecordBuffer();
  // Rows outlive a close, so columns may have been added since they were stored. New columns go at
  // the end, and the zero bytes added here read as null for them.
  for (Row& r : rows_) r.image.resize(RecordSize(), 0);
  cursor_ = -1;
  open_ = true;
}

void MemDataSet::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FreeRecordBuffer(filterBuffer_);
  FreeRecordBuffer(oldBuffer_);
  pendingBlobs_.clear();
  open_ = false;
}

int MemDataSet::IndexOfId(std::int32_t id) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

void MemDataSet::LoadFilterBuffer(int index) {
  // The whole buffer is cleared though only the record image is copied, so nothing of the
  // previously loaded row lingers in the bytes behind the image.
  std::memset(filterBuffer_, 0, BufferSize());
  std::memcpy(filterBuffer_, rows_[static_cast<std::size_t>(index)].image.data(), RecordSize());
  SetRecordTag(filterBuffer_, rows_[static_cast<std::size_t>(index)].id);
}

bool MemDataSet::Visible(int index) {
  if (!Filtered() || !OnFilterRecord()) return true;
  LoadFilterBuffer(index);
  bool accept = true;
  // In dsFilter StateBuffer returns filterBuffer_, so the handler's field reads see the candidate
  // row and not the active record. The former state has to come back on the exception path too.
  const TDataSetState saved = SetTempState(dsFilter);
  try {
    OnFilterRecord()(this, accept);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return accept;
}

TGetResult MemDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  ++getRecordCalls;
  const int n = static_cast<int>(rows_.size());
  switch (mode) {
    // The cursor stays put here; a row that the filter now rejects gives grError, just like a
    // cursor before the first or after the last row.
    case gmCurrent:
      if (cursor_ < 0 || cursor_ >= n || !Visible(cursor_)) return grError;
      break;
    case gmNext:
      // Stepping comes before testing, so the position -1 set by InternalFirst yields row 0.
      // Rejected rows are skipped.
      do {
        ++cursor_;
      } while (cursor_ < n && !Visible(cursor_));
      if (cursor_ >= n) {
        // The cursor is pinned just past the last row, however often gmNext is repeated. With 3
        // rows it rests at 3, and a following gmPrior returns row 2.
        cursor_ = n;
        return grEOF;
      }
      break;
    case gmPrior:
      do {
        --cursor_;
      } while (cursor_ >= 0 && !Visible(cursor_));
      if (cursor_ < 0) {
        cursor_ = -1;
        return grBOF;
      }
      break;
  }
  const Row& row = rows_[static_cast<std::size_t>(cursor_)];
  std::memcpy(buffer, row.image.data(), RecordSize());
  // The tag ties the buffer to the row's identity, which still finds the row after inserts or
  // deletes have shifted positions.
  SetRecordTag(buffer, row.id);
  SetBookmarkFlag(buffer, bfCurrent);
  GetCalcFields(buffer);
  return grOK;
}

void MemDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  ++setToRecordCalls;
  // The row is searched by identity, as its position may have changed since the buffer was filled;
  // a deleted row raises SRecordNotFound.
  const int i = IndexOfId(RecordTag(buffer));
  if (i < 0) DatabaseError(SRecordNotFound, this);
  cursor_ = i;
}

void MemDataSet::InternalGotoBookmark(TBookmark bookmark) {
  const int i = IndexOfId(BookmarkTag(bookmark));
  if (i < 0) DatabaseError(SRecordNotFound, this);
  cursor_ = i;
}

bool MemDataSet::BookmarkValid(TBookmark bookmark) {
  if (bookmark == nullptr) return false;
  return IndexOfId(BookmarkTag(bookmark)) >= 0;
}

// ---- field data -------------------------------------------------------------------

TRecordBuffer MemDataSet::StateBuffer() {
  switch (State()) {
    // An empty dataset has no record to read in browse state, so callers get nullptr and must test
    // for it.
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filterBuffer_;
    case dsOldValue: return oldBuffer_;
    default: return nullptr;
  }
}

void MemDataSet::ColumnSlot(int fieldNo, std::uint32_t& offset, std::uint32_t& width) const {
  const Column& c = columns_[static_cast<std::size_t>(fieldNo - 1)];
  offset = c.offset;
  width = c.width;
}

void MemDataSet::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState state = State();
  TRecordBuffer b = StateBuffer();
  const bool writable = state == dsEdit || state == dsInsert || state == dsCalcFields || state == dsFilter ||
                        state == dsNewValue || state == dsSetKey;
  if (!writable || b == nullptr) DatabaseError(SNotEditing, this);
  if (field->FieldNo() > 0) {
    if (state == dsCalcFields) DatabaseError(SNotEditing, this);
    // Validation runs before the slot is touched, so a rejected value leaves the buffer as it was.
    field->Validate(buffer);
  }
  std::uint32_t width = 0;
  std::uint8_t* at = FieldSlot(b, field, width);
  // A null buffer stores null: presence byte 0 and a zeroed slot, so no stale value bytes stay in
  // the image.
  at[0] = buffer != nullptr ? 1 : 0;
  if (buffer != nullptr) {
    std::memcpy(at + 1, buffer, width);
  } else {
    std::memset(at + 1, 0, width);
  }
  // Writes made while calculating fields announce no change; the other writable states do.
  if (state != dsCalcFields) DataEvent(deFieldChange, field);
}

Variant MemDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  if (state == dsOldValue) {
    // The old value is rebuilt from the stored row on each request, which works because an edit
    // changes only the active buffer until InternalPost. With no stored row the buffer stays zero
    // and the old values read as null.
    std::memset(oldBuffer_, 0, BufferSize());
    const int i = IsEmpty() ? -1 : IndexOfId(RecordTag(ActiveBuffer()));
    if (i >= 0) std::memcpy(oldBuffer_, rows_[static_cast<std::size_t>(i)].image.data(), RecordSize());
  }
  return TDataSet::GetStateFieldValue(state, field);
}

std::unique_ptr<TStream> MemDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (!field->IsBlob()) DatabaseErrorFmt(SNotBlobField, {field->DisplayName()});
  return std::make_unique<MemBlobStream>(this, field, mode);
}

// ---- editing ------------------------------------------------------------------------

void MemDataSet::InternalInitRecord(TRecordBuffer buffer) {
  // Zeroed presence bytes make the new record's fields null. Dropping pending blobs keeps data of
  // an earlier edit out of the new row.
  std::memset(buffer, 0, RecordSize());
  pendingBlobs_.clear();
}

void MemDataSet::StoreNewRow(TRecordBuffer buffer, bool append) {
  // Identities are handed out once and not reused after a delete, so a bookmark to a deleted row
  // finds nothing instead of a different row.
  Row row{nextId_++, std::vector<std::uint8_t>(buffer, buffer + RecordSize()), pendingBlobs_};
  int at;
  if (append) {
    at = static_cast<int>(rows_.size());
  } else {
    // The new row goes in front of the cursor's row. The clamp covers the resting positions: -1
    // inserts at 0, and a cursor past the end inserts at the end.
    at = std::clamp(cursor_, 0, static_cast<int>(rows_.size()));
  }
  rows_.insert(rows_.begin() + at, std::move(row));
  cursor_ = at;
  pendingBlobs_.clear();
}

void MemDataSet::InternalPost() {
  // The simulated failure comes before any change, so the rows, the active buffer and the pending
  // blobs stay intact for another attempt.
  if (failingPosts > 0) {
    --failingPosts;
    throw EDatabaseError("Key violation");
  }
  TRecordBuffer b = ActiveBuffer();
  if (State() == dsEdit) {
    Row& row = rows_.at(static_cast<std::size_t>(cursor_));
    std::memcpy(row.image.data(), b, RecordSize());
    // Only blobs written during this edit are replaced; the row's other blobs keep their stored
    // data.
    for (auto& [no, data] : pendingBlobs_) row.blobs[no] = data;
    pendingBlobs_.clear();
  } else {
    StoreNewRow(b, GetBookmarkFlag(b) == bfEOF);
  }
}

void MemDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) { StoreNewRow(buffer, append); }

void MemDataSet::InternalDelete() {
  rows_.erase(rows_.begin() + cursor_);
  // After erasing row 1 of 3 the cursor stays at 1, now the following row. Erasing the last row
  // moves it back by one, and erasing the only row leaves -1.
  if (cursor_ >= static_cast<int>(rows_.size())) cursor_ = static_cast<int>(rows_.size()) - 1;
}

// ---- positions, locate, lookup, search --------------------------------------------

int MemDataSet::GetRecNo() {
  if (IsEmpty() || State() == dsInsert) return -1;
  const int i = IndexOfId(RecordTag(ActiveBuffer()));
  // Record numbers are storage positions counted from 1, so rows hidden by a filter are counted as
  // well.
  return i < 0 ? -1 : i + 1;
}

void MemDataSet::SetRecNo(int recNo) { MoveBy(recNo - GetRecNo()); }

int MemDataSet::GetRecordCount() {
  if (!Filtered()) return static_cast<int>(rows_.size());
  int n = 0;
  // Under a filter each count runs the handler over all rows and overwrites filterBuffer_.
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) n += Visible(i) ? 1 : 0;
  return n;
}

bool MemDataSet::Matches(int index, const std::vector<TField*>& keys, const Variant& values,
                         TLocateOptions options) {
  LoadFilterBuffer(index);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // A single key takes keyValues itself, several keys take its items in order; too few items
    // throw from at(). Null matches only null.
    const Variant want = keys.size() == 1 ? values : values.Items().at(k);
    const Variant have = keys[k]->Value();
    if (want.IsClear() || have.IsClear()) {
      if (want.IsClear() != have.IsClear()) return false;
      continue;
    }
    if (keys[k]->DataType() == ftString) {
      std::string a = have.AsString();
      const std::string b = want.AsString();
      // Partial matching applies to the last key only, with the stored text cut to the wanted
      // length: "Smith" matches "Sm", while earlier keys must match in full.
      if (options.Contains(loPartialKey) && k + 1 == keys.size()) a = a.substr(0, b.size());
      const bool same = options.Contains(loCaseInsensitive) ? AnsiSameText(a, b) : a == b;
      if (!same) return false;
    } else if (VarCompare(have, want) != 0) {
      return false;
    }
  }
  return true;
}

int MemDataSet::FindRow(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  std::vector<TField*> keys;
  GetFieldList(keys, keyFields);
  // Matches reads the keys through the fields, so dsFilter must be set for them to take their
  // values from filterBuffer_. The first matching row in storage order wins.
  const TDataSetState saved = SetTempState(dsFilter);
  try {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (Matches(i, keys, keyValues, options)) {
        RestoreState(saved);
        return i;
      }
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return -1;
}

bool MemDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  const int i = FindRow(keyFields, keyValues, options);
  // A failed search returns before cursor_ is touched, so the current record stays and AfterScroll
  // does not fire.
  if (i < 0) return false;
  cursor_ = i;
  Resync({rmExact, rmCenter});
  Fire(AfterScroll);
  return true;
}

Variant MemDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  CheckBrowseMode();
  const int i = FindRow(keyFields, keyValues, {});
  if (i < 0) return Variant::Null();
  LoadFilterBuffer(i);
  return LookupResult(filterBuffer_, BufferSize(), keyFields, keyValues, resultFields);
}

bool MemDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  Fire(BeforeScroll);
  UpdateCursorPos();
  CursorPosChanged();
  const int n = static_cast<int>(rows_.size());
  // Without restart the search leaves out the current row: with the cursor at 2 it starts at 3
  // going forward and at 1 going back.
  int i = restart ? (goForward ? 0 : n - 1) : (goForward ? cursor_ + 1 : cursor_ - 1);
  const bool wasFiltered = Filtered();
  // Visible consults the handler only when this flag is set. It is set directly and put back on
  // both paths, and with no handler assigned the first row tried is a match.
  filtered_ = true;  // search through the filter handler without filtering the dataset
  int found = -1;
  try {
    for (; i >= 0 && i < n; i += goForward ? 1 : -1) {
      if (Visible(i)) {
        found = i;
        break;
      }
    }
  } catch (...) {
    filtered_ = wasFiltered;
    throw;
  }
  filtered_ = wasFiltered;
  SetFound(found >= 0);
  if (found < 0) return false;
  cursor_ = found;
  Resync({rmExact, rmCenter});
  Fire(AfterScroll);
  return true;
}
