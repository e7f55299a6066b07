// The dataset's filter: the protocol between the dataset's filter properties (Filtered,
// Filter, FilterOptions, OnFilterRecord) and the engine's filtering, the two callbacks
// the engine asks while it filters, and FindFirst, FindNext, FindPrior and FindLast.
//
// The engine does the skipping. It keeps the expression callback's verdict for each
// record (so an expression is evaluated once per record until the filter, the index or
// the range changes) and asks the record callback (OnFilterRecord) on every visit of a
// record that passed the expression. Both callbacks put the dataset into its filter
// state with the record under test, so fields read that record; errors inside them are
// shown through the application's exception sink and never reach the engine.
//
// The filter expression is parsed when filtering starts (the first fetch after an open,
// Filtered switched on, a new text or new options while filtered, each search of an
// unfiltered dataset), never per record.
//
// While a callback tests a record the filter counts as testing: the dataset refuses its
// own operations that would ask the engine then (EDatabaseError SSVFilterReentry).
//
// The filter sees the dataset and its engine handle through TSandrovelFilterHost only.
#pragma once

#include <cstdint>
#include <string_view>

#include "component/SandrovelFilterHost.h"
#include "platform/db/DBConsts.h"

// The dataset layer's own refusal in the filter state, raised for the component's
// operations too.
inline constexpr const char* SSVFilterReentry = SDataSetFiltering;

class TSandrovelFilter {
 public:
  // REQUIRES: `host` outlives the filter.
  explicit TSandrovelFilter(TSandrovelFilterHost& host) : host_(host) {}
  TSandrovelFilter(const TSandrovelFilter&) = delete;
  TSandrovelFilter& operator=(const TSandrovelFilter&) = delete;

  // ---- the dataset's life ----
  // At open: hands the callbacks to the engine; the filter activation waits for the
  // first fetch (CompleteActivation).
  void Register();
  // At close: the parsed expression points at fields about to go; it is parsed again at
  // the next open that filters.
  void Reset();
  // Completes a pending activation: while filtered, parses the expression and switches
  // the engine's filtering on, at its first record. (Inline: every fetch asks.)
  void CompleteActivation() {
    if (activationPending_) Activate();
  }

  // ---- reentry ----
  bool Testing() const { return depth_ > 0; }
  // Raises EDatabaseError SSVFilterReentry while a record is under test.
  void CheckNotTesting() const {
    if (depth_ > 0) RaiseTesting();
  }

  // ---- the callbacks ----
  // The record callback: the OnFilterRecord handler's verdict (true without handler; a
  // handler that raises leaves the record as it was judged before it ran).
  bool TestRecord(const std::uint8_t* image);
  // The expression callback: the expression's verdict (false when it raises).
  bool TestExpression(const std::uint8_t* image);

  // ---- the property writers ----
  // While the dataset is closed each only stores its value. While it is open each
  // REQUIRES browse mode, reaches the engine and moves to the first record; none may run
  // while a record is under test. A text that does not parse raises and changes nothing.
  //
  // Moves to the first record even when the value does not change.
  void SetFiltered(bool on);
  // While filtered, a text that does not parse leaves the previous one in force.
  void SetFilterText(std::string_view text);
  void SetFilterOptions(TFilterOptions options);
  void SetOnFilterRecord(TDataSet::TFilterRecordEvent handler);

  // ---- searching ----
  // Moves to the first, next, prior or last record (from the current one) that passes
  // the filter, whether or not the dataset is filtered; returns whether one was reached
  // (none: the dataset stays where it was).
  bool FindRecord(bool restart, bool goForward);

 private:
  // The C entry points of the two callbacks; the context is the filter.
  static std::uint8_t RecordEntry(void* context, const std::uint8_t* record) noexcept;
  static std::uint8_t ExpressionEntry(void* context, const std::uint8_t* record) noexcept;
  [[noreturn]] static void RaiseTesting();
  // Runs `judge` with `image` as the record under test: the dataset in its filter state
  // and the filter testing meanwhile; a failure goes to the exception sink.
  template <typename Judge>
  void RunTest(const std::uint8_t* image, Judge&& judge);

  void Activate();
  // Sends the callbacks' enable flags to the engine and switches its filtering on while
  // a flag is set.
  void ApplyToEngine();
  void SendStatus();
  void SetEngineFiltered(bool on);
  // Whether the last move of FindRecord reached a record.
  bool MoveResult(bool restart, bool goForward);
  void SearchMove(bool restart, bool goForward);
  // Ends a search of an unfiltered dataset: the engine's filtering off again.
  void EndSearchOnly(std::exception_ptr& failure);

  TSandrovelFilterHost& host_;
  bool useRecordHandler_ = false;
  bool useExpression_ = false;
  bool activationPending_ = false;
  // Whether the engine's filtering is switched on (from this filter's own calls).
  bool engineFiltered_ = false;
  // Depth of record tests running (callbacks of the engine).
  int depth_ = 0;
};
