// TSandrovel as the host of its three parts: the indexes (SandrovelIndexHost.h), the
// filter (SandrovelFilterHost.h) and the master link (SandrovelLinkHost.h). Each host is
// a thin adapter that turns a part's question into the dataset's own member or the
// engine export it stands for; the parts hold the logic. Included by Sandrovel.cpp only, where the dataset makes its hosts.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "component/Sandrovel.h"
#include "platform/core/Application.h"

// Adapters that let the index, filter and link parts work on a TSandrovel without knowing its
// class. A call goes from a part through its host interface to a member of the dataset, or to an
// engine export together with the dataset's handle, and the engine's integer answers come back as
// bool. The classes hold only a reference to the dataset, so the state they change is the
// dataset's own. Two sequences matter: EnterRecordTest comes before LeaveRecordTest, which needs
// its result, and BeginFind comes before the engine move that EndFind concludes.
class TSandrovel::TIndexHost final : public TSandrovelIndexHost {
 public:
  explicit TIndexHost(TSandrovel& ds) : ds_(ds) {}

  const TSVEngine& Engine() override { return ds_.engine_; }
  std::int32_t Handle() override { return ds_.EngineHandle(); }
  void CheckNotFiltering() override { ds_.CheckNotFiltering(); }
  bool IsOpen() override { return ds_.Active(); }
  void CheckActive() override { ds_.CheckActive(); }
  void CheckBrowseMode() override { ds_.CheckBrowseMode(); }
  void MoveFirst() override { ds_.First(); }
  void Resync(TResyncMode mode) override { ds_.Resync(mode); }
  bool Loading() override { return ds_.ComponentState().Contains(csLoading); }
  bool Designing() override { return ds_.ComponentState().Contains(csDesigning); }
  void ReportFailure() noexcept override { Application().HandleException(&ds_); }

 private:
  TSandrovel& ds_;
};

class TSandrovel::TFilterHost final : public TSandrovelFilterHost {
 public:
  explicit TFilterHost(TSandrovel& ds) : ds_(ds) {}

  // --- the dataset ---
  bool IsOpen() override { return ds_.Active(); }
  bool IsFiltered() override { return ds_.Filtered(); }
  const std::string& FilterText() override { return ds_.Filter(); }
  TFilterOptions FilterOptions() override { return ds_.FilterOptions(); }
  bool HasRecordHandler() override { return static_cast<bool>(ds_.OnFilterRecord()); }
  void CheckBrowseMode() override { ds_.CheckBrowseMode(); }
  void MoveFirst() override { ds_.First(); }
  // The Store calls write the dataset's fields directly. Going through its property writers
  // instead would set off the reaction that the filter is itself carrying out.
  void StoreFiltered(bool on) override { ds_.filtered_ = on; }
  void StoreFilterText(std::string text) override { ds_.filterText_ = std::move(text); }
  void StoreFilterOptions(TFilterOptions options) override { ds_.filterOptions_ = options; }
  void StoreRecordHandler(TDataSet::TFilterRecordEvent handler) override {
    ds_.onFilterRecord_ = std::move(handler);
  }

  // --- a record under test ---
  bool CanTestRecords() override { return ds_.filterBuffer_ != nullptr; }
  TDataSetState EnterRecordTest(const std::uint8_t* image) override {
    // Kept for the caller, because RestoreState in LeaveRecordTest needs the state that was in
    // force before this test.
    const TDataSetState saved = ds_.SetTempState(dsFilter);
    // The rest of the buffer zeroed, so that calculated fields read as null.
    std::memset(ds_.filterBuffer_, 0, ds_.buffers_.BufferSize());
    // Copies RecordSize bytes only, since the engine's image holds just the record while the
    // buffer is larger. It has to follow the memset, which would otherwise wipe the record.
    std::memcpy(ds_.filterBuffer_, image, ds_.buffers_.RecordSize());
    return saved;
  }
  void LeaveRecordTest(TDataSetState saved) noexcept override { ds_.RestoreState(saved); }
  void AskRecordHandler(bool& accept) override {
    // Without a handler accept keeps the value the caller gave it.
    if (ds_.OnFilterRecord()) ds_.OnFilterRecord()(&ds_, accept);
  }
  void ReportFailure() noexcept override { Application().HandleException(&ds_); }

  // --- the filter expression ---
  void SetExpressionActive(bool on) override { ds_.exprFilter_->SetActive(on); }
  bool ExpressionActive() override { return ds_.exprFilter_->Active(); }
  bool EvaluateExpression() override { return ds_.exprFilter_->EvaluateFilterExpr(); }

  // --- the engine ---
  void EngineSetFilterProcs(sv_filter_fn record, sv_filter_fn expression,
                            void* context) override {
    // Both callbacks get the same context, so either entry point can find its way back to the one
    // filter object.
    Engine().DLL_SetFilterProc(Handle(), record, context, expression, context);
  }
  void EngineSetFilterStatus(bool record, bool expression) override {
    Engine().DLL_SetFilterStatus(Handle(), record ? 1 : 0, expression ? 1 : 0);
  }
  void EngineSetFiltered(bool on) override { Engine().DLL_SetFiltered(Handle(), on ? 1 : 0); }
  void EngineMove(TSVMove move) override {
    switch (move) {
      case TSVMove::First: Engine().DLL_First(Handle()); break;
      case TSVMove::Next: Engine().DLL_Next(Handle()); break;
      case TSVMove::Prior: Engine().DLL_Prior(Handle()); break;
      case TSVMove::Last: Engine().DLL_Last(Handle()); break;
    }
  }
  bool EngineFindResult() override { return Engine().DLL_FindResult(Handle()) != 0; }
  bool EngineRangeEmpty() override { return Engine().DLL_RangeEmpty(Handle()) != 0; }
  bool EngineAtEnd(bool forward) override {
    // Only the end that lies in the direction of the move is asked about: DLL_EOF after a forward
    // move, DLL_BOF after a backward one.
    return (forward ? Engine().DLL_EOF(Handle()) : Engine().DLL_BOF(Handle())) != 0;
  }

  // --- searching ---
  void BeginFind() override {
    ds_.Fire(ds_.BeforeScroll);
    ds_.SetFound(false);
    // Must come before CursorPosChanged: a next or prior search starts from the engine's cursor,
    // so the cursor is first brought to the dataset's current record, and only then is the window
    // marked stale.
    ds_.UpdateCursorPos();
    ds_.CursorPosChanged();
  }
  void EndFind(bool found) override {
    ds_.SetFound(found);
    // A search without a hit ends here, so no records are re-read and AfterScroll does not fire,
    // although BeforeScroll already has.
    if (!found) return;
    ds_.Resync({rmExact, rmCenter});
    ds_.Fire(ds_.AfterScroll);
  }

 private:
  const TSVEngine& Engine() const { return ds_.engine_; }
  std::int32_t Handle() const { return ds_.EngineHandle(); }

  TSandrovel& ds_;
};

class TSandrovel::TLinkHost final : public TSandrovelLinkHost {
 public:
  explicit TLinkHost(TSandrovel& ds) : ds_(ds) {}

  void CheckBrowseMode() override { ds_.CheckBrowseMode(); }
  void SetKeyRange(const std::vector<std::string>& values) override {
    // The same values serve as start and end, which limits the dataset to records whose key fields
    // equal them.
    ds_.setRange(values, values);
  }
  void CancelKeyRange() override { ds_.CancelRange(); }
  void ApplyEngineRange(const std::vector<std::string>& values) override {
    std::vector<sv_shortstr> keys;
    for (const std::string& value : values) keys.push_back(ToSVText(value));
    // The engine takes the index of the last element, not a count: two values give 1, an empty
    // list gives -1. The same array and index are passed for both bounds.
    const auto high = static_cast<std::int32_t>(keys.size()) - 1;
    ds_.engine_.DLL_ApplyRange(ds_.EngineHandle(), keys.data(), high, keys.data(), high);
  }
  std::vector<TField*> IndexFields(bool refreshDefs) override {
    if (refreshDefs) ds_.UpdateIndexDefs();
    std::vector<TField*> fields;
    // Resolves the current index's field list into field objects, so it runs after the optional
    // refresh of the definitions.
    ds_.GetFieldList(fields, ds_.getIndexFields());
    return fields;
  }

 private:
  TSandrovel& ds_;
};
