// The dataset's cursor machinery: opening and closing, the window of record buffers,
// navigation, the state machine, editing, bookmarks, calculated fields and the
// notifications to data sources.
//
// Window invariants: buffers_[0 .. recordCount_) hold records in cursor order,
// activeRecord_ < max(recordCount_, 1), buffers_[bufferCount_] is the spare buffer
// into which the next or prior record is fetched before it joins the window, and
// currentRecord_ is the index of the buffer whose record the storage cursor stands on
// (-1: unknown, reposition before use).
#include "platform/db/DataSet.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Cp1252.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/SysUtils.h"
#include "platform/db/BlobField.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

// One Lookup of the chain under way on this thread: the found record's calculated and
// lookup fields are being computed.
struct TLookupUnderWay {
  const TDataSet* DataSet;
  std::string KeyFields;
  Variant KeyValues;
};

// The chain, outermost first. The GUI runs every dataset on one thread; a chain per
// thread keeps datasets that other threads use apart.
thread_local std::vector<TLookupUnderWay> lookupsUnderWay;

// The same key: values of the same kind that compare equal, element by element for
// arrays. Values of different kinds count as different keys (they may still find the
// same record: the nesting depth ends such a cycle).
bool SameKey(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  if (!a.IsArray()) return VarCompare(a, b) == 0;
  const std::vector<Variant>& x = a.Items();
  const std::vector<Variant>& y = b.Items();
  return std::equal(x.begin(), x.end(), y.begin(), y.end(), SameKey);
}

bool LookupUnderWay(const TDataSet* dataSet, std::string_view keyFields,
                    const Variant& keyValues) {
  return std::any_of(lookupsUnderWay.begin(), lookupsUnderWay.end(),
                     [&](const TLookupUnderWay& l) {
                       return l.DataSet == dataSet && SameText(l.KeyFields, keyFields) &&
                              SameKey(l.KeyValues, keyValues);
                     });
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fieldDefs_(this) {}

TDataSet::~TDataSet() {
  Destroying();
  // Data sources learn that their dataset is gone (their links go inactive).
  while (!dataSources_.empty()) {
    try {
      dataSources_.back()->SetDataSet(nullptr);
    } catch (...) {
      Application().HandleException(this);
      if (!dataSources_.empty()) {
        dataSources_.back()->dataSet_ = nullptr;
        dataSources_.pop_back();
      }
    }
  }
  // Fields outlive this object only as components of their owners: unbind them here.
  for (TField* f : fields_.List()) {
    f->dataSet_ = nullptr;
    f->directForm_ = TDirectForm::None;
  }
  fields_.Clear();
}

// ---- opening and closing --------------------------------------------------------

void TDataSet::SetActive(bool on) {
  if (ComponentState().Contains(csLoading)) {
    streamedActive_ = on;
    return;
  }
  if (on == Active()) return;
  if (!on) CheckNotInFilterState();
  if (on) {
    Fire(BeforeOpen);
    try {
      OpenCursor();
    } catch (...) {
      try {
        CloseCursor();
      } catch (...) {
        // The open failure is the one to report.
      }
      throw;
    }
    SetState(dsBrowse);
    Fire(AfterOpen);
    if (!IsEmpty()) Fire(AfterScroll);
  } else {
    if (!ComponentState().Contains(csDestroying)) Fire(BeforeClose);
    SetState(dsInactive);
    CloseCursor();
    if (!ComponentState().Contains(csDestroying)) Fire(AfterClose);
  }
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (!streamedActive_) return;
  try {
    SetActive(true);
  } catch (...) {
    if (!ComponentState().Contains(csDesigning)) throw;
    InternalHandleException();
  }
}

void TDataSet::OpenCursor() {
  defaultFields_ = fields_.Count() == 0;
  InternalOpen();
  SetBufferCount(WantedBufferCount());
  ClearBuffers();
  InternalFirst();
  GetNextRecords();
  bof_ = true;
  SyncBrowseRecord();
}

void TDataSet::CloseCursor() {
  FreeBuffers();
  calcBuffer_ = nullptr;
  if (IsCursorOpen()) {
    InternalClose();
  } else if (defaultFields_) {
    // A failed open may have made fields before it failed.
    BindFields(false);
    DestroyFields();
  }
  bof_ = eof_ = true;
  SyncBrowseRecord();
}

void TDataSet::InternalHandleException() { Application().HandleException(this); }

void TDataSet::CreateFields() {
  for (int i = 0; i < fieldDefs_.Count(); ++i) {
    const TFieldDef& def = fieldDefs_[i];
    if (def.DataType() != ftUnknown) def.CreateField(this, this);
  }
}

void TDataSet::DestroyFields() {
  while (fields_.Count() > 0) delete fields_.List().back();
}

void TDataSet::SetDirectRead(TField* field, TDirectForm form, std::uint32_t presence,
                             std::uint32_t offset, std::uint32_t size, TDirectConvert convert) {
  // The field classes read a direct value in their own buffer form: a form that does not
  // fit the field's form is not taken, nor one for another dataset's field (a field reads
  // directly only from its own dataset's records).
  const TFieldType type = field->DataType();
  bool fits = field->dataSet_ == this;
  switch (form) {
    case TDirectForm::None: break;
    case TDirectForm::Bytes:
      fits = fits && (size == 2 || size == 4 || size == 8) &&
             size == static_cast<std::uint32_t>(field->DataSize());
      break;
    case TDirectForm::DateTime: fits = fits && type == ftDateTime && size == 8; break;
    case TDirectForm::Text:
      fits = fits && type == ftString;
      size = std::min(size, static_cast<std::uint32_t>(std::max(field->Size(), 0)));
      break;
    case TDirectForm::Converted:
      fits = fits && (type == ftFloat || type == ftCurrency) && field->DataSize() == 8 && convert != nullptr;
      break;
  }
  field->directForm_ = fits ? form : TDirectForm::None;
  field->directPresence_ = presence;
  field->directOffset_ = offset;
  field->directSize_ = size;
  field->directConvert_ = form == TDirectForm::Converted ? convert : nullptr;
}

void TDataSet::BindFields(bool binding) {
  calcFieldsSize_ = 0;
  for (TField* f : fields_.List()) {
    f->directForm_ = TDirectForm::None;
    f->directConvert_ = nullptr;
    if (!binding) {
      if (f->fieldKind_ == fkData) f->fieldNo_ = 0;
      continue;
    }
    if (f->fieldKind_ == fkData) {
      const TFieldDef* def = fieldDefs_.FindDef(f->FieldName());
      if (def == nullptr) DatabaseErrorFmt(SFieldNotFound, {f->DisplayName()}, this);
      if (def->DataType() != f->DataType()) {
        DatabaseErrorFmt(SFieldTypeMismatch,
                         {f->DisplayName(), FieldTypeName(f->DataType()), FieldTypeName(def->DataType())},
                         this);
      }
      f->fieldNo_ = def->FieldNo();
    } else {
      f->fieldNo_ = -1;
      f->offset_ = static_cast<int>(calcFieldsSize_);
      calcFieldsSize_ += static_cast<std::uint32_t>(f->DataSize()) + 1;
    }
  }
}

// ---- the window of buffers ------------------------------------------------------

int TDataSet::WantedBufferCount() const {
  int wanted = 1;
  for (const TDataSource* ds : dataSources_) {
    for (const TDataLink* link : ds->dataLinks_) wanted = std::max(wanted, link->BufferCount());
  }
  return wanted;
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& b : buffers_) FreeRecordBuffer(b);
  buffers_.clear();
  bufferCount_ = 0;
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  SyncBrowseRecord();
}

void TDataSet::SetBufferCount(int count) {
  count = std::max(count, 1);
  if (count == bufferCount_) return;
  int moved = 0;
  if (buffers_.empty()) {
    buffers_.push_back(AllocRecordBuffer());  // the spare
  }
  if (count < bufferCount_) {
    // Keep the active record inside the smaller window: drop records before it.
    const int drop = std::max(0, activeRecord_ - (count - 1));
    if (drop > 0) {
      std::rotate(buffers_.begin(), buffers_.begin() + drop, buffers_.begin() + recordCount_);
      recordCount_ -= drop;
      activeRecord_ -= drop;
      moved = -drop;
    }
    recordCount_ = std::min(recordCount_, count);
    SyncBrowseRecord();  // before a buffer of the old window is freed
    while (static_cast<int>(buffers_.size()) > count + 1) {
      FreeRecordBuffer(buffers_.back());
      buffers_.pop_back();
    }
  } else {
    while (static_cast<int>(buffers_.size()) < count + 1) buffers_.push_back(AllocRecordBuffer());
  }
  const bool grew = count > bufferCount_;
  bufferCount_ = count;
  CursorPosChanged();
  // New room is filled only while browsing: during an edit or insert the storage cursor
  // must not move; the window fills at the next re-read.
  if (grew && recordCount_ > 0 && state_ == dsBrowse) {
    GetNextRecords();
    const int added = GetPriorRecords();
    activeRecord_ += added;
    moved += added;
  }
  SyncBrowseRecord();
  if (Active()) DataEvent(deDataSetChange, nullptr, moved);
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen() || buffers_.empty()) return;
  SetBufferCount(WantedBufferCount());
}

void TDataSet::ClearBuffers() {
  recordCount_ = 0;
  activeRecord_ = 0;
  currentRecord_ = -1;
  bof_ = eof_ = true;
  SyncBrowseRecord();
}

void TDataSet::SetActiveRecord(int index) {
  if (index >= 0 && index < std::max(recordCount_, 1) && index < bufferCount_) activeRecord_ = index;
  SyncBrowseRecord();
}

void TDataSet::MoveCurrentRecord(int index) {
  TRecordBuffer b = buffers_[static_cast<std::size_t>(index)];
  switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(b); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
  if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

inline bool TDataSet::GetNextRecord() {
  if (recordCount_ > 0) SetCurrentRecord(recordCount_ - 1);
  if (GetRecord(Spare(), gmNext, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ < bufferCount_) {
    std::swap(buffers_[static_cast<std::size_t>(recordCount_)], Spare());
    currentRecord_ = recordCount_++;
    if (recordCount_ == 1) {
      activeRecord_ = 0;
      bof_ = eof_ = false;
    }
  } else {
    // Full window: the first record leaves, the new one comes in last (in a window of
    // one record, the usual one, that is a swap with the spare).
    if (bufferCount_ == 1) {
      std::swap(buffers_[0], buffers_[1]);
    } else {
      std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.end());
    }
    currentRecord_ = recordCount_ - 1;
  }
  // The window changed: direct reads take the long way until the caller, done moving,
  // brings the browse record up to date.
  browseRecord_ = nullptr;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (recordCount_ > 0) SetCurrentRecord(0);
  if (GetRecord(Spare(), gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (recordCount_ < bufferCount_) {
    std::swap(buffers_[static_cast<std::size_t>(recordCount_)], Spare());
    std::rotate(buffers_.begin(), buffers_.begin() + recordCount_, buffers_.begin() + recordCount_ + 1);
    if (++recordCount_ == 1) {
      activeRecord_ = 0;
      bof_ = eof_ = false;
    }
  } else {
    // Full window: the last record leaves (into the spare), the new one comes first.
    std::rotate(buffers_.begin(), buffers_.begin() + bufferCount_, buffers_.end());
  }
  currentRecord_ = 0;
  browseRecord_ = nullptr;  // as in GetNextRecord
  return true;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (recordCount_ < bufferCount_ && GetPriorRecord()) ++n;
  return n;
}

// ---- navigation -----------------------------------------------------------------

void TDataSet::First() {
  CheckNotInFilterState();
  CheckBrowseMode();
  Fire(BeforeScroll);
  std::exception_ptr failure;
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecords();
  } catch (...) {
    failure = std::current_exception();
  }
  bof_ = true;
  SyncBrowseRecord();
  DataEvent(deDataSetChange);
  if (failure) std::rethrow_exception(failure);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckNotInFilterState();
  CheckBrowseMode();
  Fire(BeforeScroll);
  std::exception_ptr failure;
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecords();
    activeRecord_ = std::max(recordCount_ - 1, 0);
  } catch (...) {
    failure = std::current_exception();
  }
  eof_ = true;
  SyncBrowseRecord();
  DataEvent(deDataSetChange);
  if (failure) std::rethrow_exception(failure);
  Fire(AfterScroll);
}

int TDataSet::MoveBy(int distance) {
  CheckNotInFilterState();
  CheckBrowseMode();
  int moved = 0;
  Fire(BeforeScroll);
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    bof_ = eof_ = false;
    const int oldCount = recordCount_;
    int shift = 0;
    std::exception_ptr failure;
    try {
      for (; distance > 0; --distance, ++moved) {
        if (activeRecord_ < recordCount_ - 1) {
          ++activeRecord_;
          continue;
        }
        const bool full = recordCount_ == bufferCount_;
        if (!GetNextRecord()) {
          eof_ = true;
          break;
        }
        if (full) {
          --shift;
        } else {
          ++activeRecord_;
        }
      }
      for (; distance < 0; ++distance, --moved) {
        if (activeRecord_ > 0) {
          --activeRecord_;
          continue;
        }
        if (!GetPriorRecord()) {
          bof_ = true;
          break;
        }
        ++shift;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    SyncBrowseRecord();
    DataEvent(recordCount_ != oldCount ? deDataSetChange : deDataSetScroll, nullptr, shift);
    if (failure) std::rethrow_exception(failure);
  }
  Fire(AfterScroll);
  return moved;
}

void TDataSet::Resync(TResyncMode mode) {
  if (mode.Contains(rmExact)) {
    CursorPosChanged();
    if (GetRecord(Spare(), gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(Spare(), gmCurrent, false) != grOK && GetRecord(Spare(), gmNext, false) != grOK &&
             GetRecord(Spare(), gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  int before = mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
  std::swap(buffers_[0], Spare());
  recordCount_ = 1;
  activeRecord_ = 0;
  currentRecord_ = 0;
  bof_ = eof_ = false;
  SyncBrowseRecord();
  std::exception_ptr failure;
  try {
    for (; before > 0 && GetPriorRecord(); --before) ++activeRecord_;
    GetNextRecords();
    activeRecord_ += GetPriorRecords();
  } catch (...) {
    failure = std::current_exception();
  }
  SyncBrowseRecord();
  DataEvent(deDataSetChange);
  if (failure) std::rethrow_exception(failure);
}

void TDataSet::EndPendingMode() {
  switch (state_) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (modified_) {
        Post();
      } else {
        Cancel();
      }
      break;
    case dsSetKey: SetState(dsBrowse); break;
    default: break;
  }
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  InternalRefresh();
  Resync({});
}

// ---- editing --------------------------------------------------------------------

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (const EDatabaseError& e) {
      TDataAction action = daFail;
      if (onError) onError(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::Edit() {
  CheckNotInFilterState();
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend() {
  CheckNotInFilterState();
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  insertOrigin_.clear();
  if (recordCount_ > 0 && bookmarkSize_ > 0 && GetBookmarkFlag(ActiveBuffer()) == bfCurrent) {
    insertOrigin_.resize(bookmarkSize_);
    GetBookmarkData(ActiveBuffer(), insertOrigin_.data());
  }
}

void TDataSet::PlaceNewBufferAtActive() {
  // The spare becomes the active buffer; the records from the active one on move down
  // by one, and in a full window the last of them leaves.
  const int a = activeRecord_;
  if (recordCount_ < bufferCount_) {
    std::swap(buffers_[static_cast<std::size_t>(recordCount_)], Spare());
    std::rotate(buffers_.begin() + a, buffers_.begin() + recordCount_, buffers_.begin() + recordCount_ + 1);
    ++recordCount_;
  } else {
    std::rotate(buffers_.begin() + a, buffers_.begin() + bufferCount_, buffers_.end());
  }
  if (currentRecord_ >= a) {
    ++currentRecord_;
    if (currentRecord_ >= recordCount_) currentRecord_ = -1;
  }
  SyncBrowseRecord();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  const bool empty = recordCount_ == 0;
  PlaceNewBufferAtActive();
  TRecordBuffer b = ActiveBuffer();
  try {
    InitRecord(b);
  } catch (...) {
    BackToBrowse();
    throw;
  }
  // The new record stands before the record that was current (found again by its
  // bookmark when the cursor must go there), or alone in an empty dataset.
  if (empty) {
    SetBookmarkFlag(b, bfBOF);
  } else if (!insertOrigin_.empty()) {
    SetBookmarkData(b, insertOrigin_.data());
  }
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer b = buffers_[0];
  try {
    InitRecord(b);
    SetBookmarkFlag(b, bfEOF);
    recordCount_ = 1;
    bof_ = false;
    SyncBrowseRecord();
    activeRecord_ += GetPriorRecords();
    SyncBrowseRecord();
  } catch (...) {
    BackToBrowse();
    throw;
  }
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    BackToBrowse();
    throw;
  }
  modified_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

void TDataSet::BackToBrowse() {
  // After a failure while a new record was being set up: the window is read again
  // from the storage; a failure of that re-read is not the one to report.
  try {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync({});
  } catch (...) {
    SetState(dsBrowse);
    SyncBrowseRecord();
  }
}

void TDataSet::AddRecord(const std::vector<Variant>& values, bool append) {
  BeginInsertAppend();
  const bool empty = recordCount_ == 0;
  if (append) {
    ClearBuffers();
    recordCount_ = 1;
    bof_ = false;
    SyncBrowseRecord();
  } else {
    PlaceNewBufferAtActive();
  }
  TRecordBuffer b = ActiveBuffer();
  try {
    InitRecord(b);
    if (append) {
      SetBookmarkFlag(b, bfEOF);
    } else if (empty) {
      SetBookmarkFlag(b, bfBOF);
    } else if (!insertOrigin_.empty()) {
      SetBookmarkData(b, insertOrigin_.data());
    }
    SetState(dsInsert);
    for (std::size_t i = 0; i < values.size() && i < fields_.List().size(); ++i) {
      if (!values[i].IsEmpty()) fields_.List()[i]->SetValue(values[i]);
    }
    CheckRequiredFields();
    UpdateCursorPos();
    InternalAddRecord(b, append);
  } catch (...) {
    BackToBrowse();
    throw;
  }
  SetState(dsBrowse);
  Resync({});
  Fire(AfterScroll);
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord);
}

void TDataSet::Post() {
  CheckNotInFilterState();
  UpdateRecord();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforePost);
  CheckRequiredFields();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  Resync({});
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  CheckNotInFilterState();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  if (state_ == dsInsert && !insertOrigin_.empty()) {
    // The new record goes: the record that was current when the insert or append began
    // is current again, whatever the window fetched around the new record since.
    InternalSetToBookmarkData(insertOrigin_.data());
    CursorPosChanged();
  } else {
    UpdateCursorPos();
  }
  InternalCancel();
  SetState(dsBrowse);
  Resync({});
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  CheckNotInFilterState();
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError(SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync({});
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::DoOnNewRecord() { Fire(OnNewRecord); }

void TDataSet::CheckRequiredFields() {
  for (TField* f : fields_.List()) {
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull()) {
      f->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {f->DisplayName()});
    }
  }
}

// ---- bookmarks ------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
  return Active() && (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
         recordCount_ > 0 && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  if (!BookmarkAvailable() || bookmarkSize_ == 0) return nullptr;
  auto* bookmark = new std::uint8_t[bookmarkSize_];
  GetBookmarkData(ActiveBuffer(), bookmark);
  return bookmark;
}

void TDataSet::FreeBookmark(TBookmark bookmark) { delete[] bookmark; }

void TDataSet::GotoBookmark(TBookmark bookmark) {
  if (bookmark == nullptr) return;
  CheckBrowseMode();
  Fire(BeforeScroll);
  InternalGotoBookmark(bookmark);
  Resync({rmExact, rmCenter});
  Fire(AfterScroll);
}

// ---- fields ---------------------------------------------------------------------

void TDataSet::GetFieldList(std::vector<TField*>& list, std::string_view names) const {
  std::size_t pos = 0;
  while (pos <= names.size()) {
    const std::size_t semi = std::min(names.find(';', pos), names.size());
    const std::string name = Trim(names.substr(pos, semi - pos));
    if (!name.empty() || semi < names.size()) list.push_back(FieldByName(name));
    pos = semi + 1;
  }
}

Variant TDataSet::FieldValues(std::string_view names) const {
  std::vector<TField*> list;
  GetFieldList(list, names);
  if (list.size() == 1) return list[0]->Value();
  std::vector<Variant> values;
  for (TField* f : list) values.push_back(f->Value());
  return Variant::Array(std::move(values));
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField* field) {
  const TDataSetState saved = SetTempState(state);
  const TScopeExit restore([this, saved] { RestoreState(saved); });
  return field->Value();
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField*, TBlobStreamMode) {
  DatabaseError(SCapabilityNotSupported, this);
}

void TDataSet::CalculateCalcFields(TRecordBuffer buffer) {
  // A handler may have another buffer computed on the way (a Lookup on this same
  // dataset computes the found record's fields): this computation's buffer comes back
  // with its state, so the values set after that still land in `buffer`.
  const TDataSetState saved = SetTempState(dsCalcFields);
  const TRecordBuffer savedBuffer = calcBuffer_;
  calcBuffer_ = buffer;
  const TScopeExit restore([this, saved, savedBuffer] {
    calcBuffer_ = savedBuffer;
    RestoreState(saved);
  });
  ClearCalcFields(buffer);
  CalculateFields(buffer);
}

void TDataSet::GetLookupCalcFields(TRecordBuffer buffer, std::string_view keyFields,
                                   const Variant& keyValues) {
  if (calcFieldsSize_ == 0) return;
  if (lookupsUnderWay.size() >= kMaxLookupNesting ||
      LookupUnderWay(this, keyFields, keyValues)) {
    ClearCalcFields(buffer);
    return;
  }
  lookupsUnderWay.push_back({this, std::string(keyFields), keyValues});
  const TScopeExit done([] { lookupsUnderWay.pop_back(); });
  GetCalcFields(buffer);
}

Variant TDataSet::LookupResult(TRecordBuffer filterBuffer, std::size_t bufferSize,
                               std::string_view keyFields, const Variant& keyValues,
                               std::string_view resultFields) {
  std::vector<std::uint8_t> found(filterBuffer, filterBuffer + bufferSize);
  GetLookupCalcFields(found.data(), keyFields, keyValues);
  std::memcpy(filterBuffer, found.data(), bufferSize);
  const TDataSetState saved = SetTempState(dsFilter);
  const TScopeExit restore([this, saved] { RestoreState(saved); });
  return FieldValues(resultFields);
}

void TDataSet::CalculateFields(TRecordBuffer) {
  for (TField* f : fields_.List()) {
    if (f->FieldKind() != fkLookup) continue;
    TDataSet* source = f->LookupDataSet();
    if (source == nullptr || !source->Active() || f->KeyFields().empty()) continue;
    const Variant key = FieldValues(f->KeyFields());
    f->SetValue(source->Lookup(f->LookupKeyFields(), key, f->LookupResultField()));
  }
  Fire(OnCalcFields);
}

// ---- searching and filtering ----------------------------------------------------

bool TDataSet::Locate(std::string_view, const Variant&, TLocateOptions) { return false; }

Variant TDataSet::Lookup(std::string_view, const Variant&, std::string_view) { return Variant::Null(); }

bool TDataSet::FindRecord(bool, bool) {
  found_ = false;
  return false;
}

void TDataSet::SetFiltered(bool on) {
  if (!Active()) {
    filtered_ = on;
    return;
  }
  CheckBrowseMode();
  if (filtered_ == on) return;
  filtered_ = on;
  First();
}

void TDataSet::SetFilterText(std::string_view text) {
  if (!Active()) {
    filterText_ = std::string(text);
    return;
  }
  CheckBrowseMode();
  filterText_ = std::string(text);
  if (filtered_) First();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  if (!Active()) {
    filterOptions_ = options;
    return;
  }
  CheckBrowseMode();
  if (filterOptions_ == options) return;
  filterOptions_ = options;
  if (filtered_) First();
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (!Active()) {
    onFilterRecord_ = std::move(handler);
    return;
  }
  CheckBrowseMode();
  onFilterRecord_ = std::move(handler);
  if (filtered_) First();
}

// ---- states ---------------------------------------------------------------------

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState saved = state_;
  state_ = state;
  SyncBrowseRecord();
  return saved;
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  SyncBrowseRecord();
  // A change of state starts or ends an edit (post, cancel, a new record, close): what
  // was changed belongs to the edit that ended, for the dataset and its blob fields.
  modified_ = false;
  // IsBlob is true for exactly the blob fields: no type search per field and change.
  for (TField* f : fields_.List()) {
    if (f->IsBlob()) static_cast<TBlobField*>(f)->SetModified(false);
  }
  DataEvent(deUpdateState);
}

void TDataSet::RaiseNotActive() const { DatabaseError(SDataSetClosed, this); }

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, this);
}

void TDataSet::RaiseInFilterState() const { DatabaseError(SDataSetFiltering, this); }

void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
}

// ---- data sources and notifications ---------------------------------------------

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
  if (!ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* source) {
  // Bounded: a chain longer than the number of links that can exist means a cycle
  // that does not pass through this dataset.
  for (int guard = 0; source != nullptr && guard < 10000; ++guard) {
    TDataSet* ds = source->DataSet();
    if (ds == nullptr) return false;
    if (ds == this) return true;
    source = ds->GetDataSource();
  }
  return false;
}

void TDataSet::GetDetailLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail) {
  master.clear();
  detail.clear();
}

void TDataSet::DisableControls() {
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0 || --disableCount_ > 0) return;
  if (disableState_ != state_) DataEvent(deUpdateState);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_);
}

void TDataSet::HandleDataEvent(TDataEvent event, TField* field, int distance) {
  if (event == deFieldChange && field != nullptr) {
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) modified_ = true;
    if (state_ != dsSetKey) {
      if ((state_ == dsEdit || state_ == dsInsert) && AutoCalcFields && calcFieldsSize_ > 0) {
        GetCalcFields(ActiveBuffer());
      }
      field->Change();
    }
  }
  if (disableCount_ == 0) {
    // Copy: a handler may add or remove data sources.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* s : sources) {
      if (std::find(dataSources_.begin(), dataSources_.end(), s) != dataSources_.end()) {
        s->DataEvent(event, field, distance);
      }
    }
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    enableEvent_ = deLayoutChange;
  }
}
