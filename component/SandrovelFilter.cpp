// The dataset's filter (SandrovelFilter.h): its callbacks, the activation of the filter
// expression, the property writers and the searches through the filter.
#include "component/SandrovelFilter.h"

#include <exception>
#include <utility>

#include "component/SVImport.h"
#include "platform/core/ScopeExit.h"

// ---- life and reentry -----------------------------------------------------------------

void TSandrovelFilter::Register() {
  // The engine hands `this` back as the context of both callbacks, so the object must stay at this
  // address for as long as they are registered.
  host_.EngineSetFilterProcs(&TSandrovelFilter::RecordEntry, &TSandrovelFilter::ExpressionEntry,
                             this);
  useRecordHandler_ = host_.HasRecordHandler();
  useExpression_ = false;
  engineFiltered_ = false;
  // Stays set until Activate has run, which clears it even when the dataset is not filtered.
  activationPending_ = true;
}

// Clears the expression and the flags on this side without switching the engine's filter;
// useRecordHandler_ keeps its value.
void TSandrovelFilter::Reset() {
  host_.SetExpressionActive(false);
  useExpression_ = false;
  engineFiltered_ = false;
}

void TSandrovelFilter::RaiseTesting() { DatabaseError(SSVFilterReentry); }

// ---- callbacks --------------------------------------------------------------------

std::uint8_t TSandrovelFilter::RecordEntry(void* context, const std::uint8_t* record) noexcept {
  auto* self = static_cast<TSandrovelFilter*>(context);
  // A null context or record answers 0 without running a test.
  return self != nullptr && record != nullptr && self->TestRecord(record) ? 1 : 0;
}

std::uint8_t TSandrovelFilter::ExpressionEntry(void* context,
                                               const std::uint8_t* record) noexcept {
  auto* self = static_cast<TSandrovelFilter*>(context);
  return self != nullptr && record != nullptr && self->TestExpression(record) ? 1 : 0;
}

// Runs one test with the dataset switched to the record under test. `judge` writes its verdict
// into the caller's variable, so after an exception the caller returns what that variable held.
// Nothing `judge` throws may travel on: the callbacks are noexcept and the program would
// terminate.
template <typename Judge>
void TSandrovelFilter::RunTest(const std::uint8_t* image, Judge&& judge) {
  const TDataSetState saved = host_.EnterRecordTest(image);
  ++depth_;
  // Declared before the try block, so a failure is reported while the test state is still in
  // place; depth and state are restored afterwards on either path.
  const TScopeExit leave([this, saved] {
    --depth_;
    host_.LeaveRecordTest(saved);
  });
  try {
    judge();
  } catch (...) {
    host_.ReportFailure();
  }
}

bool TSandrovelFilter::TestRecord(const std::uint8_t* image) {
  // The record keeps the verdict it had when the handler fails.
  bool accept = true;
  if (!host_.CanTestRecords()) return accept;
  RunTest(image, [&] {
    if (useRecordHandler_) host_.AskRecordHandler(accept);
  });
  return accept;
}

bool TSandrovelFilter::TestExpression(const std::uint8_t* image) {
  // A record whose test fails does not pass.
  bool result = false;
  if (!host_.CanTestRecords()) return result;
  RunTest(image, [&] {
    // With no expression in use the answer stays false, whereas TestRecord accepts when no handler
    // is set.
    if (useExpression_ && host_.ExpressionActive()) result = host_.EvaluateExpression();
  });
  return result;
}

// ---- the engine's filter status -----------------------------------------------------

void TSandrovelFilter::SendStatus() { host_.EngineSetFilterStatus(useRecordHandler_, useExpression_); }

void TSandrovelFilter::SetEngineFiltered(bool on) {
  host_.EngineSetFiltered(on);
  // Set only after the engine call returns, so a call that throws leaves the flag at its former
  // value. MoveResult relies on it.
  engineFiltered_ = on;
}

void TSandrovelFilter::Activate() {
  if (host_.IsFiltered()) {
    host_.SetExpressionActive(true);
    // Takes what the host reports, not the value just asked for.
    useExpression_ = host_.ExpressionActive();
    SendStatus();
    SetEngineFiltered(true);
    host_.EngineMove(TSVMove::First);
  }
  activationPending_ = false;
}

// Switches the filter off, sends the new status and switches it on again only if a handler or an
// expression is in use. With neither, engineFiltered_ ends false although the dataset may be
// filtered, and MoveResult then judges by the range.
void TSandrovelFilter::ApplyToEngine() {
  SVWrapped([&] {
    useExpression_ = host_.ExpressionActive();
    if (host_.IsFiltered()) SetEngineFiltered(false);
    SendStatus();
    if (useRecordHandler_ || useExpression_) SetEngineFiltered(true);
  });
}

// ---- property writers ---------------------------------------------------------------

void TSandrovelFilter::SetFiltered(bool on) {
  if (!host_.IsOpen()) {
    host_.StoreFiltered(on);
    return;
  }
  CheckNotTesting();
  host_.CheckBrowseMode();
  if (on != host_.IsFiltered()) {
    // A text that does not parse stops here, with Filtered as it was.
    host_.SetExpressionActive(on);
    useExpression_ = host_.ExpressionActive();
    try {
      SVWrapped([&] {
        SendStatus();
        SetEngineFiltered(on);
      });
    } catch (...) {
      if (on) host_.SetExpressionActive(false);
      useExpression_ = host_.ExpressionActive();
      throw;
    }
    // Stored only once the engine has accepted the change, so IsFiltered still gives the old value
    // after an exception.
    host_.StoreFiltered(on);
  }
  // Also reached when the value did not change: assigning the same value still moves to the first
  // record.
  host_.MoveFirst();
}

void TSandrovelFilter::SetFilterText(std::string_view text) {
  if (!host_.IsOpen()) {
    host_.StoreFilterText(std::string(text));
    return;
  }
  CheckNotTesting();
  host_.CheckBrowseMode();
  if (!host_.IsFiltered()) {
    host_.StoreFilterText(std::string(text));
    return;
  }
  if (text == host_.FilterText()) return;
  std::string old = host_.FilterText();
  // SetExpressionActive takes no text, so the new one has to be stored before activation.
  host_.StoreFilterText(std::string(text));
  try {
    host_.SetExpressionActive(true);
  } catch (...) {
    // The previous filter comes back into force; the engine's status was not touched.
    host_.StoreFilterText(std::move(old));
    try {
      host_.SetExpressionActive(true);
    } catch (...) {
      // It parsed before; the new text's error is the one to report.
    }
    throw;
  }
  ApplyToEngine();
  host_.MoveFirst();
}

void TSandrovelFilter::SetFilterOptions(TFilterOptions options) {
  if (!host_.IsOpen()) {
    host_.StoreFilterOptions(options);
    return;
  }
  CheckNotTesting();
  host_.CheckBrowseMode();
  if (options == host_.FilterOptions()) return;
  host_.StoreFilterOptions(options);
  if (!host_.IsFiltered()) return;
  host_.SetExpressionActive(true);
  ApplyToEngine();
  host_.MoveFirst();
}

void TSandrovelFilter::SetOnFilterRecord(TDataSet::TFilterRecordEvent handler) {
  // Taken before the handler is moved from, after which its state is unspecified.
  const bool set = static_cast<bool>(handler);
  if (!host_.IsOpen()) {
    useRecordHandler_ = set;
    host_.StoreRecordHandler(std::move(handler));
    return;
  }
  CheckNotTesting();
  host_.CheckBrowseMode();
  useRecordHandler_ = set;
  host_.StoreRecordHandler(std::move(handler));
  if (!host_.IsFiltered()) return;
  // Unlike ApplyToEngine, this turns the engine's filter back on even when the handler was cleared
  // and no expression is in use.
  SVWrapped([&] {
    SetEngineFiltered(false);
    SendStatus();
    SetEngineFiltered(true);
  });
  host_.MoveFirst();
}

// ---- searching through the filter -----------------------------------------------------

bool TSandrovelFilter::MoveResult(bool restart, bool goForward) {
  // The engine's result belongs to filtered moves only; an unfiltered move reached a
  // record when the range has one and the move did not run off its end.
  if (engineFiltered_) return host_.EngineFindResult();
  if (host_.EngineRangeEmpty()) return false;
  if (restart) return true;
  // For example, a Next from the last record runs off the end, so the result is false.
  return !host_.EngineAtEnd(goForward);
}

void TSandrovelFilter::SearchMove(bool restart, bool goForward) {
  if (goForward) {
    host_.EngineMove(restart ? TSVMove::First : TSVMove::Next);
  } else {
    host_.EngineMove(restart ? TSVMove::Last : TSVMove::Prior);
  }
}

// Undoes the temporary filter of a search. An error here is kept only if the search itself had
// none, and the expression is dropped in both cases. The status is not sent again; each path that
// turns the filter on sends it first.
void TSandrovelFilter::EndSearchOnly(std::exception_ptr& failure) {
  try {
    SVWrapped([&] {
      if (engineFiltered_) SetEngineFiltered(false);
    });
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  host_.SetExpressionActive(false);
  useExpression_ = false;
}

// Moves through the filter in force, or on an unfiltered dataset through one switched on just for
// this search. Errors are held back so that the temporary filter is removed before they are
// rethrown; EndFind is then not reached.
bool TSandrovelFilter::FindRecord(bool restart, bool goForward) {
  CheckNotTesting();
  host_.CheckBrowseMode();
  host_.BeginFind();
  const bool searchOnly = !host_.IsFiltered();
  bool found = false;
  std::exception_ptr failure;
  try {
    if (searchOnly) {
      host_.SetExpressionActive(true);
      ApplyToEngine();
    }
    SVWrapped([&] {
      SearchMove(restart, goForward);
      // Must be read before EndSearchOnly, which clears the engineFiltered_ flag that selects the
      // source of the result.
      found = MoveResult(restart, goForward);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  if (searchOnly) EndSearchOnly(failure);
  if (failure) std::rethrow_exception(failure);
  host_.EndFind(found);
  return found;
}
