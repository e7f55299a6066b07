// What the dataset's indexes (SandrovelIndexes.h) need from the dataset.
//
// The indexes, keys and ranges live in the engine; the part chooses the engine's current
// index and hands key values over, and the dataset re-reads its window of records around
// the record the engine then stands on. TSandrovel implements this interface.
#pragma once

#include <cstdint>

#include "component/SVImport.h"
#include "platform/db/DBTypes.h"

class TSandrovelIndexHost {
 public:
  virtual ~TSandrovelIndexHost() = default;

  // The engine connection and the handle the table is open on.
  virtual const TSVEngine& Engine() = 0;
  virtual std::int32_t Handle() = 0;
  // Raises EDatabaseError SSVFilterReentry while a filter test runs.
  virtual void CheckNotFiltering() = 0;
  virtual bool IsOpen() = 0;
  // Raises EDatabaseError SDataSetClosed while the dataset is closed.
  virtual void CheckActive() = 0;
  // Posts or cancels a pending edit.
  virtual void CheckBrowseMode() = 0;
  // The dataset's First (scroll events included).
  virtual void MoveFirst() = 0;
  // Re-reads the dataset's records around the engine's current record (no events).
  virtual void Resync(TResyncMode mode) = 0;
  // Whether the component is being loaded, or lives in the designer.
  virtual bool Loading() = 0;
  virtual bool Designing() = 0;
  // Shows the exception being handled through the application's exception sink.
  virtual void ReportFailure() noexcept = 0;
};
