// Enumerations and small types of the dataset layer: field types, dataset states, the
// fetch modes and results of the record-buffer contract, bookmark flags, data events,
// and the option sets of locate, filter, index and resync.
#pragma once

#include <cstdint>

#include "platform/core/Set.h"

enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor
};

// "Unknown", "String", "Integer", ... (the name used in error messages).
const char* FieldTypeName(TFieldType type);

// The states of a dataset. The last five are temporary: the dataset enters them only
// for the length of one operation (computing calculated fields, testing a record for a
// filter, reading a new, old or current value) and returns to the state before.
enum TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue
};

// Which record GetRecord fetches: the cursor's, the next or the prior one.
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };

// What a record buffer holds: a fetched record, the crack before the first or after the
// last record (a new record appended at the end), or a newly inserted record.
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };

// Notifications from a dataset to its data sources and their data links.
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  deFocusControl
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
enum TDataAction { daFail, daAbort, daRetry };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;

enum TFilterOption { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TSet<TFilterOption>;

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression };
using TIndexOptions = TSet<TIndexOption>;

enum TResyncModeFlag { rmExact, rmCenter };
using TResyncMode = TSet<TResyncModeFlag>;

// A bookmark: a block of the dataset's bookmark size made by GetBookmark and released
// with FreeBookmark; null means "no bookmark".
using TBookmark = std::uint8_t*;

// How a data field's value lies in its dataset's record buffers when the dataset lets
// browse reads find it there (TDataSet::SetDirectRead).
enum class TDirectForm : std::uint8_t {
  None,       // not at all: reads ask the dataset
  Bytes,      // the buffer form itself (2, 4 or 8 bytes)
  DateTime,   // a TDateTime (8 bytes), read rounded to the millisecond
  Text,       // characters up to the first zero byte, at most the given count
  Converted,  // stored bytes that the dataset's converter turns into a float's double
};
// The converter of a TDirectForm::Converted value: the double the stored bytes hold.
using TDirectConvert = double (*)(const std::uint8_t* stored);
