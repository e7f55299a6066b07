// Helpers of the filter tests: two C callbacks driven by predicates on the people rows,
// counting their calls, and the filtered walk of a range.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "tests/engine/records/RecordsTestSupport.h"

namespace filter_test {

using records_test::PeopleTable;
using records_test::Row;

// The context of both callbacks: a predicate per callback and the number of calls.
struct Filter {
  const PeopleTable* Table = nullptr;
  std::function<bool(const Row&)> Expression = [](const Row&) { return true; };
  std::function<bool(const Row&)> Record = [](const Row&) { return true; };
  int ExpressionCalls = 0;
  int RecordCalls = 0;
  // Run inside a callback (tests of what a callback may not do).
  std::function<void()> Inside;

  bool Passes(const Row& row) const { return Expression(row) && Record(row); }
};

inline std::uint8_t ExpressionCallback(void* context, const std::uint8_t* image) {
  auto* filter = static_cast<Filter*>(context);
  ++filter->ExpressionCalls;
  if (filter->Inside) filter->Inside();
  return filter->Expression(filter->Table->RowOf(image)) ? 1 : 0;
}

inline std::uint8_t RecordCallback(void* context, const std::uint8_t* image) {
  auto* filter = static_cast<Filter*>(context);
  ++filter->RecordCalls;
  if (filter->Inside) filter->Inside();
  return filter->Record(filter->Table->RowOf(image)) ? 1 : 0;
}

// Installs both callbacks of `filter` on the table, enabled, and switches filtering on.
inline void FilterOn(PeopleTable& table, Filter& filter) {
  filter.Table = &table;
  const std::int32_t h = table.Handle();
  DLL_SetFilterProc(h, &RecordCallback, &filter, &ExpressionCallback, &filter);
  DLL_SetFilterStatus(h, 1, 1);
  DLL_SetFiltered(h, 1);
  EXPECT_FALSE(sv_last_call_failed()) << records_test::LastCallError();
}

// The ids of the visible records, from First forwards and from Last backwards.
inline std::vector<std::int32_t> ForwardIds(PeopleTable& table) {
  const std::int32_t h = table.Handle();
  std::vector<std::int32_t> ids;
  DLL_First(h);
  for (int guard = 0; !DLL_RangeEmpty(h) && !DLL_EOF(h) && guard < 1000; ++guard) {
    ids.push_back(table.Current().Id);
    DLL_Next(h);
  }
  return ids;
}

inline std::vector<std::int32_t> BackwardIds(PeopleTable& table) {
  const std::int32_t h = table.Handle();
  std::vector<std::int32_t> ids;
  DLL_Last(h);
  for (int guard = 0; !DLL_RangeEmpty(h) && !DLL_BOF(h) && guard < 1000; ++guard) {
    ids.insert(ids.begin(), table.Current().Id);
    DLL_Prior(h);
  }
  return ids;
}

}  // namespace filter_test
