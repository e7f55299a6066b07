// TSandrovel's filtering: the two callbacks the engine asks while it filters, the
// activation of the filter expression, the filter properties' writers and FindFirst,
// FindNext, FindPrior and FindLast.
//
// The engine does the skipping. It keeps the expression callback's verdict for each
// record (so an expression is evaluated once per record until the filter, the index or
// the range changes) and asks the record callback (OnFilterRecord) on every visit of a
// record that passed the expression. Both callbacks load the engine's record image into
// the filter buffer and put the dataset into its filter state, so fields read the record
// under test; errors inside them are shown through the application's exception sink and
// never reach the engine.
//
// The filter expression is parsed when filtering starts (the first fetch after an open,
// Filtered switched on, a new text or new options while filtered, each FindRecord of an
// unfiltered dataset), never per record.
#include <cstring>
#include <exception>

#include "component/Sandrovel.h"
#include "platform/core/Application.h"
#include "platform/db/DBConsts.h"

// ---- callbacks --------------------------------------------------------------------

void TSandrovel::RegisterFilterCallbacks() {
  engine_.DLL_SetFilterProc(EngineHandle(), &TSandrovel::RecordProcEntry, this,
                            &TSandrovel::RecordExprEntry, this);
  useRecordCallback_ = static_cast<bool>(OnFilterRecord());
  useExpressionFilter_ = false;
  engineFiltered_ = false;
  filterActivationPending_ = true;
}

std::uint8_t TSandrovel::RecordProcEntry(void* context, const std::uint8_t* record) noexcept {
  auto* self = static_cast<TSandrovel*>(context);
  return self != nullptr && record != nullptr && self->RecordProcFilter(record) ? 1 : 0;
}

std::uint8_t TSandrovel::RecordExprEntry(void* context, const std::uint8_t* record) noexcept {
  auto* self = static_cast<TSandrovel*>(context);
  return self != nullptr && record != nullptr && self->RecordExprFilter(record) ? 1 : 0;
}

void TSandrovel::LoadFilterBuffer(const std::uint8_t* recBuf) {
  std::memset(filterBuffer_, 0, bufferSize_);
  std::memcpy(filterBuffer_, recBuf, recordSize_);
}

bool TSandrovel::RecordProcFilter(const std::uint8_t* recBuf) {
  bool accept = true;
  if (filterBuffer_ == nullptr) return accept;
  const TDataSetState saved = SetTempState(dsFilter);
  ++filterDepth_;
  try {
    LoadFilterBuffer(recBuf);
    if (useRecordCallback_ && OnFilterRecord()) OnFilterRecord()(this, accept);
  } catch (...) {
    // The record keeps the verdict it had when the handler failed.
    Application().HandleException(this);
  }
  EndFilterTest(saved);
  return accept;
}

bool TSandrovel::RecordExprFilter(const std::uint8_t* recBuf) {
  bool result = false;
  if (filterBuffer_ == nullptr) return result;
  const TDataSetState saved = SetTempState(dsFilter);
  ++filterDepth_;
  try {
    LoadFilterBuffer(recBuf);
    if (useExpressionFilter_ && exprFilter_->Active()) result = exprFilter_->EvaluateFilterExpr();
  } catch (...) {
    // A record whose test fails does not pass.
    result = false;
    Application().HandleException(this);
  }
  EndFilterTest(saved);
  return result;
}

void TSandrovel::EndFilterTest(TDataSetState saved) {
  --filterDepth_;
  RestoreState(saved);
}

void TSandrovel::RaiseFiltering() { DatabaseError(SSVFilterReentry); }

// ---- the engine's filter status -----------------------------------------------------

void TSandrovel::SendFilterStatus() {
  engine_.DLL_SetFilterStatus(EngineHandle(), useRecordCallback_ ? 1 : 0,
                              useExpressionFilter_ ? 1 : 0);
}

void TSandrovel::SetEngineFiltered(bool on) {
  engine_.DLL_SetFiltered(EngineHandle(), on ? 1 : 0);
  engineFiltered_ = on;
}

void TSandrovel::SetNewActiveFilter() {
  if (Filtered()) {
    exprFilter_->SetActive(true);
    useExpressionFilter_ = exprFilter_->Active();
    SendFilterStatus();
    SetEngineFiltered(true);
    engine_.DLL_First(EngineHandle());
  }
  filterActivationPending_ = false;
}

void TSandrovel::InternalSetFilter() {
  Wrapped([&] {
    useExpressionFilter_ = exprFilter_->Active();
    if (Filtered()) SetEngineFiltered(false);
    SendFilterStatus();
    if (useRecordCallback_ || useExpressionFilter_) SetEngineFiltered(true);
  });
}

// ---- property writers ---------------------------------------------------------------

void TSandrovel::SetFiltered(bool on) {
  if (!Active()) {
    TDataSet::SetFiltered(on);
    return;
  }
  CheckNotFiltering();
  CheckBrowseMode();
  if (on != Filtered()) {
    // A text that does not parse stops here, with Filtered as it was.
    exprFilter_->SetActive(on);
    useExpressionFilter_ = exprFilter_->Active();
    try {
      Wrapped([&] {
        SendFilterStatus();
        SetEngineFiltered(on);
      });
    } catch (...) {
      if (on) exprFilter_->SetActive(false);
      useExpressionFilter_ = exprFilter_->Active();
      throw;
    }
    filtered_ = on;
  }
  First();
}

void TSandrovel::SetFilterText(std::string_view text) {
  if (!Active() || !Filtered()) {
    if (Active()) CheckNotFiltering();
    TDataSet::SetFilterText(text);
    return;
  }
  CheckNotFiltering();
  CheckBrowseMode();
  if (text == Filter()) return;
  std::string old = Filter();
  filterText_ = std::string(text);
  try {
    exprFilter_->SetActive(true);
  } catch (...) {
    // The previous filter comes back into force; the engine's status was not touched.
    filterText_ = std::move(old);
    try {
      exprFilter_->SetActive(true);
    } catch (...) {
      // It parsed before; the new text's error is the one to report.
    }
    throw;
  }
  InternalSetFilter();
  First();
}

void TSandrovel::SetFilterOptions(TFilterOptions options) {
  if (!Active() || !Filtered()) {
    if (Active()) CheckNotFiltering();
    TDataSet::SetFilterOptions(options);
    return;
  }
  CheckNotFiltering();
  CheckBrowseMode();
  if (options == FilterOptions()) return;
  filterOptions_ = options;
  exprFilter_->SetActive(true);
  InternalSetFilter();
  First();
}

void TSandrovel::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (!Active()) {
    useRecordCallback_ = static_cast<bool>(handler);
    TDataSet::SetOnFilterRecord(std::move(handler));
    return;
  }
  CheckNotFiltering();
  CheckBrowseMode();
  useRecordCallback_ = static_cast<bool>(handler);
  onFilterRecord_ = std::move(handler);
  if (!Filtered()) return;
  Wrapped([&] {
    SetEngineFiltered(false);
    SendFilterStatus();
    SetEngineFiltered(true);
  });
  First();
}

// ---- searching through the filter -----------------------------------------------------

bool TSandrovel::FindMoveResult(bool restart, bool goForward) {
  const std::int32_t h = EngineHandle();
  // The engine's result belongs to filtered moves only; an unfiltered move reached a
  // record when the range has one and the move did not run off its end.
  if (engineFiltered_) return engine_.DLL_FindResult(h) != 0;
  if (engine_.DLL_RangeEmpty(h)) return false;
  if (restart) return true;
  return goForward ? !engine_.DLL_EOF(h) : !engine_.DLL_BOF(h);
}

bool TSandrovel::FindRecord(bool restart, bool goForward) {
  CheckNotFiltering();
  CheckBrowseMode();
  Fire(BeforeScroll);
  SetFound(false);
  UpdateCursorPos();
  CursorPosChanged();
  const std::int32_t h = EngineHandle();
  const bool searchOnly = !Filtered();
  bool found = false;
  std::exception_ptr failure;
  try {
    if (searchOnly) {
      exprFilter_->SetActive(true);
      InternalSetFilter();
    }
    Wrapped([&] {
      if (goForward && restart) {
        engine_.DLL_First(h);
      } else if (goForward) {
        engine_.DLL_Next(h);
      } else if (restart) {
        engine_.DLL_Last(h);
      } else {
        engine_.DLL_Prior(h);
      }
      found = FindMoveResult(restart, goForward);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  if (searchOnly) {
    try {
      Wrapped([&] {
        if (engineFiltered_) SetEngineFiltered(false);
      });
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    exprFilter_->SetActive(false);
    useExpressionFilter_ = false;
  }
  if (failure) std::rethrow_exception(failure);
  SetFound(found);
  if (found) {
    Resync({rmExact, rmCenter});
    Fire(AfterScroll);
  }
  return found;
}
