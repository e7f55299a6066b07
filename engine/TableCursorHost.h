// What the table cursor (TableCursor.h) needs from the table it moves over.
//
// The cursor walks the table's indexes and reads its records, but it is built and tested
// apart from the table object: it sees the table only through this interface. The table
// object implements it over its record cache, index set, filter and last-error texts;
// tests implement it with a record array in memory and index files of their own.
//
// Failures go through the TEngineFailures routines (IndexHost.h): a damage found by the
// cursor is a table-object failure, whose text becomes the handle's last error.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/IndexHost.h"
#include "platform/core/ShortString.h"

class TSandrovelIndex;
class TTableKeys;

class TTableCursorHost : public TEngineFailures {
 public:
  // The two last-error texts, as they stood before a failure the cursor recovers from.
  struct TKeptTexts {
    ShortString255 Table;
    ShortString255 Process;
  };

  // The open table's indexes and their key code. Each raises the table failure when the
  // table has no index set open.
  virtual TSandrovelIndex& Indexes() = 0;
  virtual const TTableKeys& Keys() = 0;
  // The name of index `index`, for the texts of damage (REQUIRES: a valid index number).
  virtual std::string_view IndexName(int index) = 0;
  // Number of fields (the presence bytes that open a record image), size of an image.
  virtual int FieldCount() = 0;
  virtual std::int32_t RecordSize() = 0;

  // True when `record` is a record of the data file that is not empty.
  virtual bool IsLiveRecord(std::int32_t record) = 0;
  // Copies `record` into `image` (RecordSize() bytes) through the record cache. Raises
  // the data-file or cache failure when it cannot be read.
  virtual void ReadRecord(std::int32_t record, std::uint8_t* image) = 0;
  // A hint that `record` will be read soon. Reads nothing and never fails.
  virtual void PrefetchRecord(std::int32_t record) = 0;

  // The current record buffer (RecordSize() bytes) that the caller of the table sees.
  virtual std::uint8_t* CurrentImage() = 0;
  // The current record buffer := the image of `record`, or zeros for -1; what the table
  // keeps about the record in the buffer (its blobs' states) starts afresh.
  virtual void LoadCurrent(std::int32_t record) = 0;
  // Re-reads the cursor's current record into the current buffer. While a filter hides
  // it, the nearest record the filter shows becomes current (none: no current record).
  virtual void ReRead() = 0;
  // The filter test of a key search: true when `record`, whose image is `image`, is one
  // the table shows (every record while no filter is on).
  virtual bool Shows(std::int32_t record, const std::uint8_t* image) = 0;

  // The kept error texts, and putting them back. Never raise.
  virtual TKeptTexts KeptTexts() noexcept = 0;
  virtual void RestoreKeptTexts(const TKeptTexts& texts) noexcept = 0;
};
