// TSandrovel: the dataset that presents one engine table to the class library's
// data-aware controls.
//
// It owns one engine user handle for its whole life, opens the table named by
// TableName through it, makes its field definitions from the engine's field
// descriptions, and lays out its record buffers around the engine's record image
// (SandrovelBuffers.h). The offset, size and type
// letter of every engine field are read once at open, so reading or writing a field
// value makes no engine call.
//
// Field values move between the record image and the fields' buffer forms (Field.h):
// D fields are stored as a day count (TDateTime) and handed out as time stamps, R fields
// as six-byte reals handed out as doubles, S fields as zero-terminated slots. At open
// every bound data field gets a read plan for browsing (the scan of a table reads nearly
// all its values so): values stored in their buffer form, day counts and text slots are
// read by the fields themselves straight from the active record (TDataSet::SetDirectRead),
// six-byte reals by a short path of GetFieldData; every plan gives exactly what the
// general read gives.
//
// Locate and Lookup search through the engine's current index (SandrovelLocate.cpp).
// Three parts stand apart, each over a small host interface that this class implements
// (SandrovelHosts.h): the indexes (SandrovelIndexes.h) choose the engine's current index
// and drive its key searches and ranges, the master link (SandrovelLink.h) keeps the
// dataset limited to the range of its current index that matches a master dataset's
// current record, and the filter (SandrovelFilter.h) lets the engine's moves skip the
// records that the filter expression and the OnFilterRecord event refuse. While a
// callback of the filter tests a record the dataset is in its filter state: the dataset
// layer refuses moves, edits and closing then, and this dataset refuses its own
// operations that would ask the engine (the engine is in the middle of a move on the same
// handle), both with EDatabaseError SSVFilterReentry; reading the fields of the record
// under test is what a handler may do.
//
// Engine failures surface as ESandrovelError with the engine's text (SVImport.h); the
// component's own refusals are database errors with fixed texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "component/SVImport.h"
#include "component/SandrovelBuffers.h"
#include "component/SandrovelFilter.h"
#include "component/SandrovelIndexes.h"
#include "component/SandrovelLink.h"
#include "component/filter/SVFilt.h"
#include "engine/common/SVcomm.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/IndexDefs.h"
#include "platform/db/MasterDataLink.h"

class TDataSource;
class TStringList;

// The dataset field type of each engine type letter; ftUnknown for a letter of no type.
TFieldType SVFieldTypeToDBFieldType(char letter);
// The dataset field type of a field-type ordinal 0..11; ftUnknown for any other.
TFieldType OrdinalToDBFieldType(int ordinal);
// The first ordinal 0..10 whose dataset type is `type`; 11 when none is (so every type
// the table does not hold gives 11, and ftFloat gives 3).
int DBFieldTypeToOrdinal(TFieldType type);

// Where the engine's cursor stands relative to the dataset's last fetch.
enum TPositionMarker { tpInTable, tpAtFirst, tpAtLast };

// Database errors of the component.
inline constexpr const char* SSVTableOpenName = "Sandrovel must be closed to set new table name.";
inline constexpr const char* SSVTableNameTooLong =
    "The table name is longer than 255 characters";
inline constexpr const char* SSVEmptyReadOnly = "Unable to empty a table in ReadOnly mode";
inline constexpr const char* SSVRecordLocked = "That record is already locked";
inline constexpr const char* SSVBookmarkGone = "The bookmarked record is unavailable or deleted";
inline constexpr const char* SSVOpenExclusive = "The table %s cannot be opened for exclusive use";
inline constexpr const char* SSVOpenCorrupt =
    "The table %s cannot be opened - it may be corrupted. Suggest rebuild";
inline constexpr const char* SSVBadFieldLayout =
    "Field '%s' does not fit the table's record layout";
inline constexpr const char* SSVInvalidLocateField = "%s is not a valid locate field.";
inline constexpr const char* SSVKeyCount = "Variant array index out of bounds";

class TSandrovel : public TDataSet {
 public:
  // Connects a new engine handle (the application's window handle as client value).
  // Raises ESandrovelError when the engine refuses.
  explicit TSandrovel(TComponent* owner = nullptr);
  // Closes the dataset and disconnects the handle.
  ~TSandrovel() override;

  std::int32_t EngineHandle() const { return engine_.Handle(); }

  // --- What the table structure (TableStructure.h) and the blob streams (BlobStream.h)
  // ask of the dataset; each raises ESandrovelError when the engine refuses. ---
  // Creates the file set of a table at `path` with the given design through this
  // dataset's engine handle (DLL_SVIFileOps); returns the engine's result.
  std::int32_t CreateTableFiles(const sv_shortstr& path, const TSVFieldList& fields,
                                const TSVIndexList& indexes) const;
  // The record buffer of the current state (null when there is none) and the engine
  // record number it was read from.
  TRecordBuffer CurrentStateBuffer() { return StateBuffer(); }
  std::int32_t EngineRecordOf(TRecordBuffer buffer) const { return buffers_.EngineRecord(buffer); }
  // DLL_AccessBlob on this dataset's engine handle.
  std::int32_t AccessBlob(std::int32_t operation, std::int32_t field, std::int32_t position,
                          std::int32_t count, std::int32_t blob, std::uint8_t* buffer) const {
    return engine_.DLL_AccessBlob(EngineHandle(), operation, field, position, count, blob, buffer);
  }

  // Path of the table's definition file (".svi").
  const std::string& TableName() const { return tableName_; }
  // REQUIRES a closed dataset (EDatabaseError SSVTableOpenName) and a path of at most
  // 255 characters (EDatabaseError SSVTableNameTooLong); the path is never cut.
  void SetTableName(std::string_view path);
  // Read-only datasets open the table in read-only mode and refuse editing.
  bool ReadOnly() const { return readOnly_; }
  // REQUIRES a closed dataset.
  void SetReadOnly(bool on);
  // Opens the table in read-only mode without making the dataset read-only.
  bool ReadOnlyOpen() const { return readOnlyOpen_; }
  void SetReadOnlyOpen(bool on) { readOnlyOpen_ = on; }
  // Opens the table for writing with its writes held in memory until Close, which writes
  // them all and raises when that fails (the engine's deferred-write mode): only for a
  // table that this dataset alone fills and whose loss in a crash costs nothing (a
  // restructure's temporary copy), never for a user's table. Ignored by read-only opens.
  bool DeferredWrites() const { return deferredWrites_; }
  // REQUIRES a closed dataset (it takes effect at the next open).
  void SetDeferredWrites(bool on) { deferredWrites_ = on; }

  // Deletes every record, then moves to the first (none). Posts or cancels a pending
  // edit first. REQUIRES an open dataset that can modify (EDatabaseError SSVEmptyReadOnly).
  void EmptyTable();
  // Records in the data file, deleted ones not counted. REQUIRES an open dataset.
  int getTotalRecCount();
  // Rebuilds the closed table's file set; returns the engine's status and counts.
  // REQUIRES a closed dataset.
  int RebuildSandrovel(int& good, int& bad);
  // The engine's status line of the current position.
  std::string InternalStatus();

  // ---- indexes ---------------------------------------------------------------------
  // The current index's name; empty while closed. Index 0 (the primary index) usually
  // has the empty name.
  std::string GetIndexName() { return indexes_.IndexName(); }
  // Makes the named index (exact name) current and moves to its first record; the
  // index's whole range is in force afterwards. While the component is being loaded the
  // name is kept and applied by Loaded. REQUIRES an open dataset; posts or cancels a
  // pending edit. Raises EDatabaseError "Index name <name> not found."; in the designer
  // a failure goes to the application's exception handler instead.
  void SetIndexName(std::string_view name) { indexes_.SetIndexName(name); }
  // Opens a dataset stored active, then applies a kept index name; a dataset stored
  // closed keeps the name until it opens (an open then fails with the not-found error
  // when the table has no such index, and the name is dropped).
  void Loaded() override {
    TDataSet::Loaded();
    indexes_.Loaded();
  }
  // The names of the table's indexes by number; empty while closed.
  void ListIndexNames(TStringList& list) { indexes_.ListIndexNames(list); }
  // REQUIRE an open dataset (EDatabaseError SDataSetClosed).
  int getIndexCount() { return indexes_.IndexCount(); }
  int getIndexFieldCount() { return indexes_.IndexFieldCount(); }
  // The current index's field names in key order, each followed by ";" (at most 255
  // characters).
  std::string getIndexFields() { return indexes_.IndexFields(); }
  // Fills IndexDefs from the table's indexes (index 0 primary); empties it while closed.
  void UpdateIndexDefs() override { indexes_.UpdateIndexDefs(); }
  TIndexDefs& IndexDefs() { return indexes_.Defs(); }

  // ---- key search and ranges -----------------------------------------------------
  // Key value arrays: element k is the text of the current index's k-th key field;
  // "Nil", "Null", "NIL", "NULL" and "" mean null; missing trailing elements leave those
  // fields out of the search. Each REQUIRES an open dataset, posts or cancels a pending
  // edit, and refuses a value longer than 255 characters (EDatabaseError SSVKeyTooLong).
  // Engine failures (a search in an empty range, a value that does not convert) raise
  // ESandrovelError. No scroll events fire.
  //
  // Moves to the record whose key equals `values`; false leaves the position unchanged.
  bool FindKey(const std::vector<std::string>& values) { return indexes_.FindKey(values); }
  // Moves to the first record whose key is not below `values` (the range's last one when
  // every key is below).
  void FindNearest(const std::vector<std::string>& values) { indexes_.FindNearest(values); }
  // Limits the dataset to the records whose keys lie from `start` to `end` (missing end
  // fields count as above every value) and moves to the first of them.
  void setRange(const std::vector<std::string>& start, const std::vector<std::string>& end) {
    indexes_.SetRange(start, end);
  }
  // Returns to the current index's whole range and moves to its first record.
  void CancelRange() { indexes_.CancelRange(); }
  // True when the range holds no record. REQUIRES an open dataset.
  bool CheckRange() { return indexes_.RangeEmpty(); }

  // ---- locate and lookup -----------------------------------------------------------
  // The first record whose fields named in `keyFields` (";"-separated data fields)
  // equal `keyValues` (the value itself for one field, an array for several; null
  // matches null): through the highest index that starts with exactly those fields when
  // the search is case-sensitive, by a scan otherwise. loPartialKey compares the last
  // field, when it is a string, over the length of the given text only.
  // Locate moves there (scroll events around it) and returns true, or returns false and
  // stays. Lookup returns the value of `resultFields` (an array for several) of that
  // record with its calculated fields, or null, and never moves.
  // REQUIRE an open dataset; a calculated or lookup key field raises EDatabaseError
  // "<name> is not a valid locate field."; a name no field has raises SFieldNotFound.
  bool Locate(std::string_view keyFields, const Variant& keyValues,
              TLocateOptions options) override;
  Variant Lookup(std::string_view keyFields, const Variant& keyValues,
                 std::string_view resultFields) override;

  // ---- master-detail link ----------------------------------------------------------
  // The master's data source; the dataset follows the master's current record through
  // the leading fields of its current index, paired in order with MasterFields.
  // The link's members forward to the master link (SandrovelLink.h says what each does).
  TDataSource* GetDataSource() override { return link_.DataSource(); }
  TDataSource* MasterSource() { return GetDataSource(); }
  // REQUIRES a source that does not lead back to this dataset (EDatabaseError
  // SCircularDataLink; nothing changes then).
  void SetDataSource(TDataSource* source) { link_.SetDataSource(source); }
  void SetMasterSource(TDataSource* source) { SetDataSource(source); }
  const std::string& GetMasterFields() const { return link_.FieldNames(); }
  void SetMasterFields(std::string_view names) { link_.SetFieldNames(names); }
  const std::string& MasterFields() const { return GetMasterFields(); }
  // The link's reports; both REQUIRE an open dataset.
  void MasterChanged(TObject*) { link_.MasterChanged(); }
  void MasterDisabled(TObject*) { link_.MasterDisabled(); }
  void CheckMasterRange() { link_.CheckRange(); }
  void SetDetailLinkRange(const std::vector<TField*>& masterFields) {
    link_.SetDetailRange(masterFields);
  }
  void GetDetailLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail) override {
    link_.GetLinkFields(master, detail);
  }

  // ---- filtering -------------------------------------------------------------------
  // While the dataset is closed each writer only stores its value. While it is open each
  // REQUIRES browse mode (posting or cancelling a pending edit), reaches the engine and
  // moves to the first record. Filter texts are parsed when filtering starts: a text
  // that does not parse raises the parse error (EDatabaseError, EConvertError or
  // EVariantError) and changes nothing. None may run from inside a filter test
  // (EDatabaseError SSVFilterReentry).
  //
  // Switches filtering by Filter and OnFilterRecord on or off; moves to the first
  // record even when the value does not change.
  void SetFiltered(bool on) override { filter_.SetFiltered(on); }
  // While filtered, a new text replaces the filter at once; when it does not parse the
  // previous text stays in force.
  void SetFilterText(std::string_view text) override { filter_.SetFilterText(text); }
  // While filtered, the filter is parsed again with the new options.
  void SetFilterOptions(TFilterOptions options) override { filter_.SetFilterOptions(options); }
  // The handler decides about each record on each visit (while filtered, and during
  // FindFirst and its kind). Its exceptions go to the application's exception sink and
  // leave the record as it was judged before the handler ran.
  void SetOnFilterRecord(TFilterRecordEvent handler) override {
    filter_.SetOnFilterRecord(std::move(handler));
  }

  // ---- overrides of the dataset's public contract ------------------------------
  bool GetFieldData(TField* field, void* buffer) override;
  void SetFieldData(TField* field, const void* buffer) override;
  Variant GetStateFieldValue(TDataSetState state, TField* field) override;
  int GetRecNo() override;
  void SetRecNo(int recNo) override;
  int GetRecordCount() override;
  TBookmark GetBookmark() override;
  void FreeBookmark(TBookmark bookmark) override;
  bool BookmarkValid(TBookmark bookmark) override;
  // The order of the two bookmarks' record numbers (-1, 0, 1); a null bookmark comes
  // before every other.
  int CompareBookmarks(TBookmark a, TBookmark b) override;
  // Copies the active record's image (record size bytes); false when there is none.
  bool GetCurrentRecord(TRecordBuffer buffer) override;
  // A stream on blob field `field` of the current record (BlobStream.h); the caller owns it.
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Creates the table named TableName from FieldDefs and IndexDefs, without defaults or
  // limits (TableStructure.h). REQUIRES a closed dataset and a table name.
  void CreateTable();

 protected:
  // ---- the buffer-management contract -------------------------------------------
  TRecordBuffer AllocRecordBuffer() override { return buffers_.Alloc(); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  std::uint32_t GetRecordSize() override { return buffers_.RecordSize(); }
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return cursorOpen_; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalGotoBookmark(TBookmark bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  // A buffer's bookmark data holds its record number: the engine goes to that record
  // through a bookmark slot of its own, freed again.
  void InternalSetToBookmarkData(const void* data) override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalRefresh() override {}
  void GetBookmarkData(TRecordBuffer buffer, void* data) override {
    buffers_.GetBookmark(buffer, data);
  }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override {
    buffers_.SetBookmark(buffer, data);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override { return buffers_.Flag(buffer); }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
    buffers_.SetFlag(buffer, flag);
  }
  bool GetCanModify() override { return canModify_ && !readOnly_; }
  void ClearCalcFields(TRecordBuffer buffer) override {
    buffers_.ClearCalc(buffer, CalcFieldsSize());
  }
  // Copies the master's link values into the paired index fields of a new record, then
  // fires OnNewRecord. A master field without a paired index field raises
  // EDatabaseError "Master-detail error.<name> is not a valid index field for this index".
  void DoOnNewRecord() override {
    link_.FillNewRecord();
    TDataSet::DoOnNewRecord();
  }
  // Moves to the first, next, prior or last record (from the current one) that passes
  // Filter and OnFilterRecord, whether or not the dataset is filtered; a dataset that is
  // not filtered stays so. Without a filter text and a handler the moves are First,
  // Next, Prior and Last. Returns whether a record was reached; when none is, the
  // dataset stays where it was and no after-scroll event fires.
  bool FindRecord(bool restart, bool goForward) override {
    return filter_.FindRecord(restart, goForward);
  }

  // Applies the required flag, default text and limits of the table definition to the
  // data fields, each by its own engine field number.
  void SetFieldParams();
  // The filter callbacks handed to the engine (a record image in, pass or fail out).
  bool RecordProcFilter(const std::uint8_t* recBuf) { return filter_.TestRecord(recBuf); }
  bool RecordExprFilter(const std::uint8_t* recBuf) { return filter_.TestExpression(recBuf); }

 private:
  // How a browse read of a data field moves its value into the field's buffer form,
  // chosen at open for the field bound to the engine field (see PlanFieldReads).
  enum class TSVRead : std::uint8_t {
    General,  // through ReadDataField (no plan, or a form the plans do not cover)
    Copy2,    // the first 2 stored bytes fill the buffer
    Copy4,    // the first 4 stored bytes fill the buffer
    Copy8,    // the first 8 stored bytes fill the buffer
    Real48,   // a six-byte real converted to an 8-byte double
    DateTime, // a day count converted to the milliseconds of its time stamp
    String,   // a zero-terminated text slot (see ReadDataField)
  };

  // Offset, size and letter of one engine field, read at open, and the read plan of the
  // field bound to it. (32 bytes, so that finding a field's entry takes no division.)
  struct alignas(32) TSVFieldLayout {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    char Letter = 'X';
    TSVRead Read = TSVRead::General;
    std::uint32_t DataSize = 0;     // the planned field's DataSize
    const TField* Field = nullptr;  // the field the plan was made for (never dereferenced)
  };

  // This dataset as the host of its parts (SandrovelHosts.h).
  class TIndexHost;
  class TFilterHost;
  class TLinkHost;

  void OpenEngineTable(std::int32_t mode);
  // Locate's and Lookup's common search; leaves the found record in the filter buffer.
  bool LocateRecord(std::string_view keyFields, const Variant& keyValues,
                    TLocateOptions options, bool move);
  // Writes the key values into the filter buffer through the key fields.
  void WriteLocateKeys(const std::vector<TField*>& fields, const Variant& keyValues);
  // The engine field numbers of the key fields, refusing fields that are not data fields.
  std::vector<std::int32_t> LocateFieldNumbers(const std::vector<TField*>& fields,
                                               std::string_view keyFields) const;
  // Has the engine search for the key in the filter buffer (through the matching index
  // when the case counts); a found record's image replaces the key there.
  bool SearchLocateKey(const std::vector<std::int32_t>& numbers, std::int32_t partialLength,
                       bool caseInsensitive, bool move);
  void ReadFieldLayouts();
  // The refusal of the dataset's own engine operations from inside a filter test.
  void CheckNotFiltering() const { filter_.CheckNotTesting(); }
  TGetResult FetchRecord(TRecordBuffer buffer, TGetMode mode);
  // The record buffer of the current state, or null.
  TRecordBuffer StateBuffer();
  // The engine field behind a data field. REQUIRES fieldNo within the table's fields.
  const TSVFieldLayout& LayoutOf(const TField* field) const;
  void ReadDataField(const TField* field, const TSVFieldLayout& at, const std::uint8_t* record,
                     void* buffer) const;
  // Chooses the read plan of every bound data field (after the layouts are read).
  void PlanFieldReads();
  // The planned reads that convert or copy a variable length, kept out of
  // GetFieldData's hot path; returns true.
  bool ReadPlannedField(const TField* field, const TSVFieldLayout& at,
                        const std::uint8_t* record, void* buffer) const;
  // GetFieldData for every case but a planned browse read.
  bool GetFieldDataInState(TField* field, void* buffer);
  void WriteDataField(const TField* field, const TSVFieldLayout& at, std::uint8_t* record,
                      const void* buffer) const;

  TSVEngine engine_;
  std::string tableName_;
  bool readOnly_ = false;
  bool readOnlyOpen_ = false;
  bool deferredWrites_ = false;
  bool canModify_ = false;
  bool cursorOpen_ = false;
  TPositionMarker marker_ = tpAtFirst;
  std::vector<TSVFieldLayout> layouts_;
  TSVBufferLayout buffers_;
  TRecordBuffer filterBuffer_ = nullptr;
  TRecordBuffer oldValueBuffer_ = nullptr;
  std::unique_ptr<TExprFilter> exprFilter_;
  // The parts and this dataset as their host (the hosts come first: the parts keep
  // references to them).
  std::unique_ptr<TIndexHost> indexHost_;
  std::unique_ptr<TFilterHost> filterHost_;
  std::unique_ptr<TLinkHost> linkHost_;
  TSandrovelIndexes indexes_;
  TSandrovelFilter filter_;
  TSandrovelLink link_;
};
