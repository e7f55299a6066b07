// What the key and index code needs from the table object that owns it.
//
// The index files and the key comparisons are the table object's work, but they are
// built and tested apart from it: they see the table only through the two small
// interfaces below. The table object implements them (reading records through its
// record cache, keeping the two last-error texts of the library frame); tests implement
// them with a record array in memory.
//
// Failures come in three kinds, as the engine reports them:
//  - table-object failures: the text becomes the handle's last error;
//  - index-file failures: the text becomes the process's last error;
//  - plain failures: the text travels with the exception only (an `Exception`).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Exception.h"

class TTableKeys;

// Where the key and index code reports its failures.
class TEngineFailures {
 public:
  virtual ~TEngineFailures() = default;

  // Stores `text` as the handle's last error and throws the engine failure.
  // REQUIRES: the implementation throws (it must not return).
  virtual void TableFailure(const std::string& text) = 0;
  // Stores `text` as the process's last error and throws the engine failure.
  // REQUIRES: the implementation throws (it must not return).
  virtual void ProcessFailure(const std::string& text) = 0;

  // Callers use these two: they never return, even if an implementation does.
  [[noreturn]] void RaiseTable(const std::string& text) {
    TableFailure(text);
    throw Exception(text);
  }
  [[noreturn]] void RaiseProcess(const std::string& text) {
    ProcessFailure(text);
    throw Exception(text);
  }
};

// The table seen from its indexes: the definition's keys and record access.
class TIndexHost : public TEngineFailures {
 public:
  // The key maps and record comparisons of the open table's definition.
  virtual const TTableKeys& Keys() const = 0;
  // Size in bytes of one record image.
  virtual std::int32_t RecordSize() const = 0;
  // Copies record `recNo` into `image` (RecordSize() bytes) through the record cache.
  // Raises the table's data-file or cache failure when the record cannot be read.
  virtual void ReadRecord(std::int32_t recNo, std::uint8_t* image) = 0;
};
