// TSandrovel's life, opening and closing, field definitions, buffer layout, fetching,
// navigation, editing and bookmarks. Field values, defaults and field parameters are in
// SandrovelData.cpp; Locate and Lookup in SandrovelLocate.cpp. The indexes, key
// searches and ranges (SandrovelIndexes.h), the master-detail link (SandrovelLink.h) and
// filtering (SandrovelFilter.h) are parts of their own, hosted by the dataset through
// SandrovelHosts.h.
#include "component/Sandrovel.h"

#include <cstring>
#include <exception>
#include <limits>

#include "component/SandrovelHosts.h"
#include "engine/common/SVcomm.h"
#include "platform/core/Application.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

namespace {

// The dataset type of each field-type ordinal 0..11 (B C D F I R S A L G M E).
constexpr TFieldType kOrdinalTypes[12] = {ftBoolean, ftCurrency, ftDateTime, ftFloat,
                                          ftInteger, ftFloat,    ftString,   ftAutoInc,
                                          ftBlob,    ftGraphic,  ftMemo,     ftFmtMemo};

constexpr std::int32_t kReadWriteMode = 34;
constexpr std::int32_t kReadOnlyMode = 0;
// The engine's open-mode bit of a read-write open whose writes wait for the close.
constexpr std::int32_t kDeferredWritesBit = 0x100;
constexpr std::int32_t kOpenExclusiveFailure = -1;

}  // namespace

TFieldType SVFieldTypeToDBFieldType(char letter) {
  switch (letter) {
    case 'A': return ftAutoInc;
    case 'B': return ftBoolean;
    case 'C': return ftCurrency;
    case 'D': return ftDateTime;
    case 'E': return ftFmtMemo;
    case 'F':
    case 'R': return ftFloat;
    case 'G': return ftGraphic;
    case 'I': return ftInteger;
    case 'L': return ftBlob;
    case 'M': return ftMemo;
    case 'S': return ftString;
    default: return ftUnknown;
  }
}

TFieldType OrdinalToDBFieldType(int ordinal) {
  return ordinal >= 0 && ordinal <= 11 ? kOrdinalTypes[ordinal] : ftUnknown;
}

int DBFieldTypeToOrdinal(TFieldType type) {
  for (int ordinal = 0; ordinal <= 10; ++ordinal) {
    if (kOrdinalTypes[ordinal] == type) return ordinal;
  }
  return 11;
}

// ---- life -----------------------------------------------------------------------

TSandrovel::TSandrovel(TComponent* owner)
    : TDataSet(owner),
      engine_(Application().Handle()),
      exprFilter_(std::make_unique<TExprFilter>(this)),
      indexHost_(std::make_unique<TIndexHost>(*this)),
      filterHost_(std::make_unique<TFilterHost>(*this)),
      linkHost_(std::make_unique<TLinkHost>(*this)),
      indexes_(*indexHost_),
      filter_(*filterHost_),
      link_(*this, *linkHost_) {}

TSandrovel::~TSandrovel() {
  Destroying();
  try {
    Close();
  } catch (...) {
    Application().HandleException(this);
  }
  // engine_ disconnects the handle when it goes.
}

void TSandrovel::SetTableName(std::string_view path) {
  if (Active()) DatabaseError(SSVTableOpenName);
  if (path.size() > 255) DatabaseError(SSVTableNameTooLong);
  tableName_ = std::string(path);
}

void TSandrovel::SetReadOnly(bool on) {
  CheckInactive();
  readOnly_ = on;
}

void TSandrovel::EmptyTable() {
  CheckNotFiltering();
  CheckBrowseMode();
  if (!GetCanModify()) DatabaseError(SSVEmptyReadOnly);
  engine_.DLL_EmptyTable(EngineHandle());
  First();
}

int TSandrovel::getTotalRecCount() {
  CheckNotFiltering();
  CheckActive();
  return engine_.DLL_TotalRecords(EngineHandle());
}

int TSandrovel::RebuildSandrovel(int& good, int& bad) {
  CheckInactive();
  const sv_shortstr path = ToSVText(tableName_);
  std::int32_t g = 0;
  std::int32_t b = 0;
  const std::int32_t status = engine_.DLL_RebuildTable(EngineHandle(), &path, 0, &g, &b);
  good = g;
  bad = b;
  return status;
}

std::string TSandrovel::InternalStatus() {
  CheckNotFiltering();
  sv_shortstr line{};
  engine_.DLL_InternalStatus(&line, EngineHandle(), 0);
  return FromSVText(line);
}

// ---- opening and closing --------------------------------------------------------

void TSandrovel::OpenEngineTable(std::int32_t mode) {
  const sv_shortstr path = ToSVText(tableName_);
  const std::int32_t status = engine_.DLL_OpenTable(EngineHandle(), &path, mode);
  if (status >= 0) return;
  // The engine kept its own text of the failure; the dataset reports it in its words.
  engine_.DiscardKeptError();
  DatabaseErrorFmt(status == kOpenExclusiveFailure ? SSVOpenExclusive : SSVOpenCorrupt,
                   {tableName_});
}

void TSandrovel::InternalOpen() {
  const bool readOnlyMode =
      ComponentState().Contains(csDesigning) || readOnlyOpen_ || readOnly_;
  const std::int32_t mode = readOnlyMode ? kReadOnlyMode : kReadWriteMode;
  canModify_ = mode == kReadWriteMode;
  OpenEngineTable(canModify_ && deferredWrites_ ? mode | kDeferredWritesBit : mode);
  cursorOpen_ = true;
  marker_ = tpAtFirst;
  // A failure from here on closes the cursor again (the base calls InternalClose).
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  SetBookmarkSize(8);
  ReadFieldLayouts();
  PlanFieldReads();
  buffers_.LayOut(CalcFieldsSize());
  SetFieldParams();
  filterBuffer_ = AllocRecordBuffer();
  oldValueBuffer_ = AllocRecordBuffer();
  filter_.Register();
  indexes_.ApplyDeferredAtOpen();
  link_.ApplyAtOpen();
}

void TSandrovel::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FreeRecordBuffer(filterBuffer_);
  FreeRecordBuffer(oldValueBuffer_);
  // The filter's tree points at the fields just freed: it is parsed again at the next
  // open that filters.
  filter_.Reset();
  layouts_.clear();
  canModify_ = false;
  if (!cursorOpen_) return;
  // The cursor counts as closed even when the engine fails to close the table.
  cursorOpen_ = false;
  engine_.DLL_CloseTable(EngineHandle());
}

void TSandrovel::InternalInitFieldDefs() {
  const std::int32_t h = EngineHandle();
  bool openedHere = false;
  if (!engine_.DLL_CheckOpen(h)) {
    const sv_shortstr path = ToSVText(tableName_);
    std::int32_t status = -1;
    try {
      status = engine_.DLL_OpenTable(h, &path, kReadOnlyMode);
    } catch (const ESandrovelError&) {
      return;  // no table to describe: the definitions stay as they were
    }
    if (status < 0) {
      engine_.DiscardKeptError();
      return;
    }
    openedHere = status > 0;
  }
  try {
    SVWrapped([&] {
      FieldDefs().Clear();
      const std::int32_t count = engine_.DLL_FieldCount(h);
      for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t offset = 0;
        std::int32_t size = 0;
        char letter = 0;
        engine_.DLL_FieldInfo(h, i, &offset, &size, &letter);
        const TFieldType type = SVFieldTypeToDBFieldType(letter);
        sv_shortstr name{};
        engine_.DLL_FieldName(&name, h, i);
        FieldDefs().Add(Trim(FromSVText(name)), type, type == ftString ? size - 1 : 0, false);
      }
    });
  } catch (...) {
    // The table opened here is closed in every outcome, so that a later open is not
    // taken for a read-only open still standing.
    if (openedHere) {
      try {
        engine_.DLL_CloseTable(h);
      } catch (...) {
        // The description failure is the one to report.
      }
    }
    throw;
  }
  if (openedHere) engine_.DLL_CloseTable(h);
}

void TSandrovel::ReadFieldLayouts() {
  const std::int32_t h = EngineHandle();
  const std::int32_t recordSize = engine_.DLL_RecordSize(h);
  const std::int32_t count = engine_.DLL_FieldCount(h);
  if (recordSize <= 0 || count < 0 || count > recordSize) {
    DatabaseErrorFmt(SSVOpenCorrupt, {tableName_});
  }
  buffers_.SetRecordSize(static_cast<std::uint32_t>(recordSize));
  layouts_.assign(static_cast<std::size_t>(count), TSVFieldLayout{});
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t offset = 0;
    std::int32_t size = 0;
    char letter = 0;
    engine_.DLL_FieldInfo(h, i, &offset, &size, &letter);
    const int stored = GetFieldSize(letter);
    // Every value slot lies behind the presence bytes and inside the record image, and
    // holds at least its type's stored form.
    const bool fits = offset >= count && size > 0 &&
                      std::int64_t{offset} + size <= std::int64_t{recordSize} &&
                      (stored < 0 || size >= stored) && (letter != 'S' || size >= 1);
    if (!fits) {
      sv_shortstr name{};
      engine_.DLL_FieldName(&name, h, i);
      DatabaseErrorFmt(SSVBadFieldLayout, {Trim(FromSVText(name))});
    }
    layouts_[static_cast<std::size_t>(i)] =
        TSVFieldLayout{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size), letter};
  }
}

// ---- record buffers -------------------------------------------------------------

void TSandrovel::FreeRecordBuffer(TRecordBuffer& buffer) {
  // Closing from inside a filter test would free the buffer being fetched into.
  CheckNotFiltering();
  delete[] buffer;
  buffer = nullptr;
}

// ---- fetching and navigation ----------------------------------------------------

inline TGetResult TSandrovel::FetchRecord(TRecordBuffer buffer, TGetMode mode) {
  const std::int32_t h = EngineHandle();
  filter_.CompleteActivation();
  TGetResult result = grOK;
  switch (mode) {
    case gmCurrent:
      if (engine_.DLL_RangeEmpty(h)) result = grError;
      break;
    case gmNext:
      // Right after First the engine already stands on the record to deliver.
      if (marker_ != tpAtFirst) engine_.DLL_Next(h);
      if (engine_.DLL_EOF(h)) result = grEOF;
      break;
    case gmPrior:
      if (marker_ != tpAtLast) engine_.DLL_Prior(h);
      if (engine_.DLL_BOF(h)) result = grBOF;
      break;
    default: result = grError; break;
  }
  engine_.DLL_MoveFromDB(h, buffer);
  marker_ = tpInTable;
  if (result != grOK) return result;
  GetCalcFields(buffer);
  buffers_.SetPosition(buffer, engine_.DLL_CurrentRecordPosition(h));
  buffers_.SetStatus(buffer, rsBrowse);
  buffers_.SetFlag(buffer, bfCurrent);
  buffers_.SetEngineRecord(buffer, engine_.DLL_GetCurrentBookMarkData(h));
  return grOK;
}

TGetResult TSandrovel::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  CheckNotFiltering();
  return SVWrapped([&] { return FetchRecord(buffer, mode); });
}

void TSandrovel::InternalFirst() {
  CheckNotFiltering();
  if (State() == dsInsert) return;
  engine_.DLL_First(EngineHandle());
  marker_ = tpAtFirst;
}

void TSandrovel::InternalLast() {
  CheckNotFiltering();
  if (State() == dsInsert) return;
  engine_.DLL_Last(EngineHandle());
  marker_ = tpAtLast;
}

void TSandrovel::InternalSetToRecord(TRecordBuffer buffer) {
  CheckNotFiltering();
  if (ComponentState().Contains(csDesigning)) return;
  // A new record (position -1) is not in the table yet: the engine stays where it is.
  const std::int32_t position = buffers_.Position(buffer);
  if (position > 0) engine_.DLL_MoveTo(EngineHandle(), position);
}

void TSandrovel::InternalSetToBookmarkData(const void* data) {
  CheckNotFiltering();
  const std::int32_t h = EngineHandle();
  const std::int32_t slot = engine_.DLL_AddBookmark(h, TSVBufferLayout::Word(static_cast<const std::uint8_t*>(data), 0));
  try {
    engine_.DLL_GoToBookmark(h, slot);
  } catch (...) {
    engine_.DLL_DeleteBookmark(h, slot);
    throw;
  }
  engine_.DLL_DeleteBookmark(h, slot);
}

int TSandrovel::GetRecNo() {
  TRecordBuffer active = ActiveBuffer();
  if (IsEmpty() || active == nullptr) return -1;
  return buffers_.Position(active);
}

void TSandrovel::SetRecNo(int recNo) { MoveBy(recNo - GetRecNo()); }

int TSandrovel::GetRecordCount() {
  CheckNotFiltering();
  CheckActive();
  return engine_.DLL_RangeCount(EngineHandle());
}

bool TSandrovel::GetCurrentRecord(TRecordBuffer buffer) {
  TRecordBuffer active = ActiveBuffer();
  if (IsEmpty() || active == nullptr || buffer == nullptr) return false;
  std::memcpy(buffer, active, buffers_.RecordSize());
  return true;
}

// ---- editing --------------------------------------------------------------------

void TSandrovel::InternalEdit() {
  CheckNotFiltering();
  TRecordBuffer active = ActiveBuffer();
  if (buffers_.Status(active) != rsBrowse) DatabaseError(SSVRecordLocked);
  engine_.DLL_EditRecord(EngineHandle());
  buffers_.SetStatus(active, rsEdit);
}

void TSandrovel::InternalPost() {
  CheckNotFiltering();
  const std::int32_t h = EngineHandle();
  TRecordBuffer active = ActiveBuffer();
  engine_.DLL_MoveToDB(h, active);
  if (State() == dsEdit) {
    engine_.DLL_PostEditedRecord(h);
  } else {
    engine_.DLL_PostNewRecord(h);
  }
  buffers_.SetStatus(active, rsBrowse);
}

void TSandrovel::InternalAddRecord(TRecordBuffer buffer, bool) {
  CheckNotFiltering();
  // The engine places the record by its keys: appending and inserting are the same.
  const std::int32_t h = EngineHandle();
  engine_.DLL_MoveToDB(h, buffer);
  engine_.DLL_PostNewRecord(h);
}

void TSandrovel::InternalCancel() {
  CheckNotFiltering();
  engine_.DLL_ReadRecord(EngineHandle());
  if (TRecordBuffer active = ActiveBuffer(); active != nullptr) buffers_.SetStatus(active, rsBrowse);
}

void TSandrovel::InternalDelete() {
  CheckNotFiltering();
  engine_.DLL_DeleteRecord(EngineHandle());
  buffers_.SetStatus(ActiveBuffer(), rsInvalid);
}

// ---- bookmarks ------------------------------------------------------------------

TBookmark TSandrovel::GetBookmark() {
  CheckNotFiltering();
  TBookmark bookmark = TDataSet::GetBookmark();
  if (bookmark == nullptr) return nullptr;
  try {
    const std::int32_t slot = engine_.DLL_AddBookmark(EngineHandle(), TSVBufferLayout::Word(bookmark, 0));
    TSVBufferLayout::SetWord(bookmark, 1, slot);
  } catch (...) {
    TDataSet::FreeBookmark(bookmark);
    throw;
  }
  return bookmark;
}

void TSandrovel::FreeBookmark(TBookmark bookmark) {
  if (bookmark == nullptr) {
    TDataSet::FreeBookmark(bookmark);
    return;
  }
  const TScopeExit release([this, bookmark] { TDataSet::FreeBookmark(bookmark); });
  CheckActive();
  engine_.DLL_DeleteBookmark(EngineHandle(), TSVBufferLayout::Word(bookmark, 1));
}

bool TSandrovel::BookmarkValid(TBookmark bookmark) {
  CheckNotFiltering();
  CheckActive();
  if (bookmark == nullptr) return false;
  return engine_.DLL_CheckBookmarkValid(EngineHandle(), TSVBufferLayout::Word(bookmark, 1)) >= 0;
}

void TSandrovel::InternalGotoBookmark(TBookmark bookmark) {
  CheckNotFiltering();
  if (!engine_.DLL_GoToBookmark(EngineHandle(), TSVBufferLayout::Word(bookmark, 1))) {
    DatabaseError(SSVBookmarkGone);
  }
}

int TSandrovel::CompareBookmarks(TBookmark a, TBookmark b) {
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  const std::int32_t x = TSVBufferLayout::Word(a, 0);
  const std::int32_t y = TSVBufferLayout::Word(b, 0);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::int32_t TSandrovel::CreateTableFiles(const sv_shortstr& path, const TSVFieldList& fields,
                                          const TSVIndexList& indexes) const {
  return engine_.DLL_SVIFileOps(EngineHandle(), 0, &path, &fields, &indexes);
}
