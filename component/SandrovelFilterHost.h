// What the dataset's filter (SandrovelFilter.h) needs from the dataset it filters.
//
// The filter keeps the protocol between the dataset's filter properties and the engine's
// filtering, but it is built and tested apart from the dataset: it sees the dataset, its
// filter expression and its engine handle only through this interface. TSandrovel
// implements it; tests implement it with a few flags and a log of the engine calls.
#pragma once

#include <cstdint>
#include <string>

#include "engine/include/sandrovel.h"
#include "platform/db/DataSet.h"

// The four moves of the engine's cursor.
enum class TSVMove { First, Next, Prior, Last };

class TSandrovelFilterHost {
 public:
  virtual ~TSandrovelFilterHost() = default;

  // ---- the dataset ----
  virtual bool IsOpen() = 0;
  virtual bool IsFiltered() = 0;
  virtual const std::string& FilterText() = 0;
  virtual TFilterOptions FilterOptions() = 0;
  // Whether an OnFilterRecord handler is set.
  virtual bool HasRecordHandler() = 0;
  // Posts or cancels a pending edit (the dataset layer's own check).
  virtual void CheckBrowseMode() = 0;
  // The dataset's First (scroll events included).
  virtual void MoveFirst() = 0;
  // Store a filter property as it is, with no reaction of the dataset layer.
  virtual void StoreFiltered(bool on) = 0;
  virtual void StoreFilterText(std::string text) = 0;
  virtual void StoreFilterOptions(TFilterOptions options) = 0;
  virtual void StoreRecordHandler(TDataSet::TFilterRecordEvent handler) = 0;

  // ---- a record under test (a callback of the engine) ----
  // Whether records can be tested now (the dataset has its filter buffer: it is open).
  virtual bool CanTestRecords() = 0;
  // Puts the dataset into its filter state with the engine's record image `image` as
  // the record its fields read; returns the state to give back to LeaveRecordTest.
  virtual TDataSetState EnterRecordTest(const std::uint8_t* image) = 0;
  // The dataset's state as before the test. Never raises.
  virtual void LeaveRecordTest(TDataSetState saved) noexcept = 0;
  // Runs the OnFilterRecord handler, when one is set, on the record under test.
  virtual void AskRecordHandler(bool& accept) = 0;
  // Shows the exception being handled through the application's exception sink.
  virtual void ReportFailure() noexcept = 0;

  // ---- the filter expression ----
  // On: parses FilterText again (a text that does not parse raises and leaves the
  // expression inactive; an empty text leaves it inactive). Off: drops the parsed tree.
  virtual void SetExpressionActive(bool on) = 0;
  virtual bool ExpressionActive() = 0;
  // The expression's verdict on the record under test.
  virtual bool EvaluateExpression() = 0;

  // ---- the engine (each raises ESandrovelError when the engine refuses) ----
  virtual void EngineSetFilterProcs(sv_filter_fn record, sv_filter_fn expression,
                                    void* context) = 0;
  virtual void EngineSetFilterStatus(bool record, bool expression) = 0;
  virtual void EngineSetFiltered(bool on) = 0;
  virtual void EngineMove(TSVMove move) = 0;
  // Whether the last filtered move reached a record.
  virtual bool EngineFindResult() = 0;
  virtual bool EngineRangeEmpty() = 0;
  // Whether the cursor ran off the range's end (forward) or its start (backward).
  virtual bool EngineAtEnd(bool forward) = 0;

  // ---- searching (FindFirst and its kind) ----
  // Before a search move: the before-scroll event, Found cleared, the cursor position
  // taken and the dataset's window marked as stale.
  virtual void BeginFind() = 0;
  // After a search move that did not fail: Found set; a found record is re-read around
  // and the after-scroll event fires.
  virtual void EndFind(bool found) = 0;
};
