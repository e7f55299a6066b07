// The abstract dataset of the class library: a cursor over records that data-aware
// controls show and edit through data sources and data links.
//
// The dataset keeps a window of record buffers (the "ring"): as many buffers as the
// largest buffer count of its data links (at least one), plus one spare buffer used to
// fetch a record before it joins the window. Derived datasets supply the storage through
// the buffer-management contract below (allocate and free buffers, fetch a record into
// a buffer in a get mode, position the cursor, post, delete, bookmarks, field data);
// this class drives it: navigation, the state machine, editing, calculated and lookup
// fields, bookmarks, required-field checks and the notifications to the data sources.
//
// Record buffers are raw byte blocks whose layout belongs to the derived dataset; the
// base only remembers which buffer holds which record. Sizes are 32-bit.
//
// States: inactive, browse, edit, insert, set-key, and the temporary states
// calc-fields, filter, new-value, old-value and cur-value, which a dataset enters only
// for the length of one operation (SetTempState / RestoreState) and which send no
// notifications. In the filter state a derived dataset is testing a record for its
// filter from inside one of its own moves (an OnFilterRecord handler runs then): the
// operations that would move the dataset, change its records or close it are refused
// with EDatabaseError SDataSetFiltering before anything changes, so the move under way
// goes on with its window of buffers intact.
//
// Lookup computes the calculated and lookup fields of the record it finds, and a lookup
// field of that record may look up again, also back into a record already being computed
// (a person who is their own boss, or any cycle of links between datasets). So that such
// data ends instead of recursing without end, every dataset's Lookup computes the found
// record's fields through GetLookupCalcFields, which keeps the chain of lookups under way
// on this thread: a record found again by a lookup already in the chain (the same
// dataset, key fields and key values), or found deeper than a small nesting depth
// (kMaxLookupNesting), keeps its calculated and lookup fields null. Its data fields still
// read right, so every value that neither goes around a cycle nor needs lookups nested
// deeper than that comes out right.
//
// Exceptions raised inside an event handler or a derived operation surface to the
// caller of the public operation; the dataset stays in a consistent state (a failed
// insert returns to browse, a failed post stays in edit or insert).
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Errors.h"
#include "platform/core/Stream.h"
#include "platform/core/Variant.h"
#include "platform/db/DBTypes.h"
#include "platform/db/Field.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"

class TDataSource;
class TDataLink;
class TField;

using TRecordBuffer = std::uint8_t*;

class TDataSet : public TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
  using TDataSetErrorEvent =
      std::function<void(TDataSet* dataSet, const EDatabaseError& error, TDataAction& action)>;
  using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

  explicit TDataSet(TComponent* owner = nullptr);
  // REQUIRES the derived class to have closed the dataset in its own destructor
  // (nothing virtual can run here). Data sources are detached, fields unbound.
  ~TDataSet() override;

  // ---- opening and closing ----------------------------------------------------
  bool Active() const { return state_ != dsInactive; }
  // While the component is being loaded the value is kept and applied by Loaded.
  void SetActive(bool on);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  // Whether a field changed since the current edit or insert began.
  bool Modified() const { return modified_; }
  void Loaded() override;

  // ---- navigation -------------------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves by distance records (fewer at either end); returns the distance moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return bof_ && eof_; }
  int RecNo() { return GetRecNo(); }
  int RecordCount() { return GetRecordCount(); }
  virtual int GetRecNo() { return -1; }
  virtual void SetRecNo(int) {}
  virtual int GetRecordCount() { return -1; }
  // Re-reads the window around the cursor's record: rmExact requires that record
  // (SRecordNotFound otherwise), rmCenter puts it in the middle of the window.
  virtual void Resync(TResyncMode mode);
  // Posts or cancels a pending edit (posting when modified), so that the dataset is
  // in browse mode. REQUIRES an active dataset.
  void CheckBrowseMode() {
    CheckActive();
    CheckNotInFilterState();
    DataEvent(deCheckBrowseMode);
    if (state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey) EndPendingMode();
  }
  // Re-reads the current record and its neighbours from the storage.
  void Refresh();
  // The storage cursor no longer stands on the window's current record / move it there.
  void CursorPosChanged() { currentRecord_ = -1; }
  void UpdateCursorPos();

  // ---- editing ----------------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  // Ends an edit or insert without storing it. The record that was current when the
  // edit, insert or append began is current again (a new record leaves no trace).
  void Cancel();
  void Delete();
  // Adds a record with the given field values in field order (unassigned values are
  // skipped, null clears) through InternalAddRecord, without an edit state the user
  // sees: BeforeInsert, BeforeScroll and AfterScroll fire, OnNewRecord does not.
  void InsertRecord(const std::vector<Variant>& values) { AddRecord(values, false); }
  void AppendRecord(const std::vector<Variant>& values) { AddRecord(values, true); }
  // Tells the data links to write pending control edits into the fields.
  // REQUIRES edit, insert or set-key state (SNotEditing).
  void UpdateRecord();
  bool CanModify() { return GetCanModify(); }

  // ---- bookmarks --------------------------------------------------------------
  // A copy of the current record's bookmark, or null when no record is available;
  // free it with FreeBookmark.
  virtual TBookmark GetBookmark();
  virtual void FreeBookmark(TBookmark bookmark);
  void GotoBookmark(TBookmark bookmark);
  virtual bool BookmarkValid(TBookmark) { return false; }
  virtual int CompareBookmarks(TBookmark, TBookmark) { return 0; }
  bool BookmarkAvailable();
  std::uint32_t BookmarkSize() const { return bookmarkSize_; }

  // ---- fields -----------------------------------------------------------------
  TFields& Fields() { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  TField* FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
  // The fields named in a ";"-separated list, in order (SFieldNotFound for a name
  // that no field has).
  void GetFieldList(std::vector<TField*>& list, std::string_view names) const;
  // The value of one named field, or an array of the values of several.
  Variant FieldValues(std::string_view names) const;
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  // True when the fields were made from the field definitions at open.
  bool DefaultFields() const { return defaultFields_; }
  bool AutoCalcFields = true;

  // Field data in the fields' buffer forms (Field.h) for the current state's buffer.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // The field's value as it reads in state (old, new or current value).
  virtual Variant GetStateFieldValue(TDataSetState state, TField* field);
  // A stream on a blob field of the current record; the caller owns it.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  // Copies the current record's buffer; false when there is none.
  virtual bool GetCurrentRecord(TRecordBuffer) { return false; }

  // ---- searching --------------------------------------------------------------
  virtual bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
  virtual Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultFields);
  // How many Lookups, each computing the calculated fields of the record it found, nest
  // in one another at most; a record found deeper keeps its calculated fields null.
  static constexpr std::size_t kMaxLookupNesting = 8;
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return found_; }

  // ---- filtering --------------------------------------------------------------
  // The base stores the values; while the dataset is open a change moves it to its
  // first record (after a browse-mode check).
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool on);
  const std::string& Filter() const { return filterText_; }
  virtual void SetFilterText(std::string_view text);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  virtual void SetFilterOptions(TFilterOptions options);
  const TFilterRecordEvent& OnFilterRecord() const { return onFilterRecord_; }
  virtual void SetOnFilterRecord(TFilterRecordEvent handler);

  // ---- data sources and controls ----------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  // The data source this dataset follows (a master), or null.
  virtual TDataSource* GetDataSource() { return nullptr; }
  // True when following data sources from source leads back to this dataset.
  bool IsLinkedTo(TDataSource* source);
  virtual void GetDetailLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail);
  // Tells the data sources of an event. field: the field concerned (deFieldChange,
  // deFocusControl); distance: how far the buffer window's contents moved (a record at
  // index i is now at index i + distance).
  // An event that changes nothing (no field change, controls enabled, no data source)
  // returns at once.
  void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0) {
    if ((event == deFieldChange && field != nullptr) || disableCount_ != 0 || !dataSources_.empty()) {
      HandleDataEvent(event, field, distance);
    }
  }

  // ---- events -----------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

 protected:
  // ---- the buffer-management contract -----------------------------------------
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  // Fetches the cursor's record (gmCurrent), the next or the prior one into buffer and
  // moves the cursor there. doCheck: a failure raises instead of returning grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;
  virtual std::uint32_t GetRecordSize() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void InternalGotoBookmark(TBookmark bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  // Puts the cursor on the record whose buffer's bookmark data (GetBookmarkData) is
  // `data`: Cancel of a new record goes back there, to the record that was current when
  // the insert or append began. By default the data is taken as a bookmark, as it is for
  // datasets whose bookmarks are their buffers' bookmark data.
  virtual void InternalSetToBookmarkData(const void* data) {
    InternalGotoBookmark(static_cast<TBookmark>(const_cast<void*>(data)));
  }
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  // Hands the current exception to the application's exception sink.
  virtual void InternalHandleException();
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual bool GetCanModify() { return true; }
  virtual void ClearCalcFields(TRecordBuffer) {}
  // Lookup fields, then OnCalcFields; runs in the calc-fields state.
  virtual void CalculateFields(TRecordBuffer buffer);
  // Fires OnNewRecord for every new record.
  virtual void DoOnNewRecord();
  virtual bool FindRecord(bool restart, bool goForward);
  virtual void UpdateIndexDefs() {}
  // Prepares a new record: InternalInitRecord, cleared calculated fields, flag inserted.
  virtual void InitRecord(TRecordBuffer buffer);

  // ---- helpers for derived datasets -------------------------------------------
  // Lets browse reads of a data field skip GetFieldData: the field's value lies in the
  // active record buffer at `offset` in the given form (TDirectForm, Field.h), present
  // when the byte at `presence` is not zero. REQUIRES a GetFieldData that gives the same
  // in browse state. A form that does not fit the field leaves its reads to GetFieldData:
  // the field must be this dataset's, and Bytes needs `size` equal to its DataSize (2, 4
  // or 8), DateTime a date-time field, Text a string field (at most Size characters are
  // read), Converted a float or currency field and a `convert`. Unbinding the fields
  // (closing) or moving the field withdraws it.
  void SetDirectRead(TField* field, TDirectForm form, std::uint32_t presence, std::uint32_t offset,
                     std::uint32_t size, TDirectConvert convert = nullptr);
  TRecordBuffer ActiveBuffer() const {
    return buffers_.empty() ? nullptr : buffers_[static_cast<std::size_t>(activeRecord_)];
  }
  // The active record while the dataset browses a record (the buffer direct reads are
  // served from), else null. Kept up to date by every change of the state, the Bof and
  // Eof flags, the active record and the buffers (SyncBrowseRecord); between a fetch and
  // the end of the move it belongs to it is null, so reads take the long way, which is
  // always right. Debug builds check the kept value at every read.
  TRecordBuffer BrowseRecord() const {
    assert(browseRecord_ == nullptr || browseRecord_ == CurrentBrowseRecord());
    return browseRecord_;
  }
  TRecordBuffer CalcBuffer() const { return calcBuffer_; }
  int ActiveRecord() const { return activeRecord_; }
  int BufferedRecordCount() const { return recordCount_; }
  std::uint32_t CalcFieldsSize() const { return calcFieldsSize_; }
  void SetBookmarkSize(std::uint32_t size) { bookmarkSize_ = size; }
  void SetFound(bool found) { found_ = found; }
  // Runs an event handler when one is set.
  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(this);
  }
  // Makes default fields from the field definitions / frees them.
  void CreateFields();
  void DestroyFields();
  // Binds data fields to their definitions (field numbers) and lays out the
  // calculated-fields part; unbinding clears the field numbers.
  void BindFields(bool binding);
  // Computes the calculated and lookup fields of buffer.
  void GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldsSize_ != 0) CalculateCalcFields(buffer);
  }
  // Computes the calculated and lookup fields of buffer, the record that a Lookup of
  // this dataset found for keyFields = keyValues, unless that lookup is already under way
  // further up this thread's chain of lookups or the chain is already kMaxLookupNesting
  // deep: then the record's calculated-fields part is cleared (its calculated and lookup
  // fields are null). REQUIRES buffer to hold the found record.
  void GetLookupCalcFields(TRecordBuffer buffer, std::string_view keyFields,
                           const Variant& keyValues);
  // What a Lookup that found its record returns: the found record is in filterBuffer
  // (bufferSize bytes, the buffer the filter state reads). Its calculated and lookup
  // fields are computed through GetLookupCalcFields in a copy (a Lookup that a
  // calculated-fields handler makes on the way reuses the filter buffer), then
  // resultFields are read in the filter state.
  Variant LookupResult(TRecordBuffer filterBuffer, std::size_t bufferSize,
                       std::string_view keyFields, const Variant& keyValues,
                       std::string_view resultFields);
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state) {
    state_ = state;
    SyncBrowseRecord();
  }
  void SetState(TDataSetState state);
  void CheckActive() const {
    if (!Active()) RaiseNotActive();
  }
  void CheckInactive() const;
  // Refuses an operation that moves, changes or closes the dataset while it tests a
  // record for its filter (EDatabaseError SDataSetFiltering).
  void CheckNotInFilterState() const {
    if (state_ == dsFilter) RaiseInFilterState();
  }
  void CheckCanModify();
  void CheckRequiredFields();
  void ClearBuffers();

  bool filtered_ = false;
  std::string filterText_;
  TFilterOptions filterOptions_;
  TFilterRecordEvent onFilterRecord_;

 private:
  friend class TDataLink;
  friend class TDataSource;
  friend class TFieldDefs;
  friend class TField;

  void OpenCursor();
  void CloseCursor();
  void SetBufferCount(int count);
  void FreeBuffers();
  void UpdateBufferCount();
  int WantedBufferCount() const;
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetCurrentRecord(int index) {
    if (currentRecord_ != index) MoveCurrentRecord(index);
  }
  // CheckBrowseMode's work in the edit, insert and set-key states.
  void EndPendingMode();
  // SetCurrentRecord's work when the current record changes.
  void MoveCurrentRecord(int index);
  // GetCalcFields' work when there are calculated fields.
  void CalculateCalcFields(TRecordBuffer buffer);
  TRecordBuffer& Spare() { return buffers_[static_cast<std::size_t>(bufferCount_)]; }
  // What BrowseRecord gives, worked out from the state, the flags and the window.
  TRecordBuffer CurrentBrowseRecord() const {
    return state_ == dsBrowse && !IsEmpty() ? ActiveBuffer() : nullptr;
  }
  void SyncBrowseRecord() { browseRecord_ = CurrentBrowseRecord(); }
  // The refusals of CheckActive and CheckNotInFilterState.
  [[noreturn]] void RaiseNotActive() const;
  [[noreturn]] void RaiseInFilterState() const;
  // DataEvent's work when it has any.
  void HandleDataEvent(TDataEvent event, TField* field, int distance);
  void SetActiveRecord(int index);
  void PlaceNewBufferAtActive();
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecord(const std::vector<Variant>& values, bool append);
  void BackToBrowse();
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& onError);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool streamedActive_ = false;
  bool defaultFields_ = false;
  std::vector<TRecordBuffer> buffers_;  // bufferCount_ window buffers, then the spare
  int bufferCount_ = 0;
  int recordCount_ = 0;
  int activeRecord_ = 0;
  int currentRecord_ = -1;
  TRecordBuffer browseRecord_ = nullptr;  // see BrowseRecord
  // The bookmark data of the record that was current when the last insert or append
  // began; empty when there was none (Cancel goes back to it).
  std::vector<std::uint8_t> insertOrigin_;
  TRecordBuffer calcBuffer_ = nullptr;
  std::uint32_t calcFieldsSize_ = 0;
  std::uint32_t bookmarkSize_ = 0;
  TFields fields_;
  TFieldDefs fieldDefs_;
  std::vector<TDataSource*> dataSources_;
  int disableCount_ = 0;
  TDataSetState disableState_ = dsInactive;
  TDataEvent enableEvent_ = deDataSetChange;
};

// A field's direct read needs the dataset's state, so it is defined here, inline in
// every field class's value reads. A field has a direct form only while it belongs to
// the dataset that gave it (SetDirectRead, BindFields, TField::SetDataSet and ~TDataSet
// see to it), so its dataset is there.
inline const std::uint8_t* TField::DirectRecord(TDirectForm form) const {
  if (directForm_ != form || inValidate_) return nullptr;
  return dataSet_->BrowseRecord();
}
