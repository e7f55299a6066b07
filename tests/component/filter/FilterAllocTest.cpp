// Checks that testing a record against a filter of numeric, Boolean and date
// comparisons allocates no memory (the filter is evaluated once per record the engine
// visits). Built as its own program because it replaces the global allocation
// functions to count calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "FilterTable.h"

namespace {

long allocations = 0;
bool counting = false;

void* Allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FilterAllocTest, NumericComparisonsAllocateNothing) {
  const std::string texts[] = {
      "Qty > 5 AND Price < 3 OR NOT Total = 1.5",
      "ID <> NULL AND (Active = True OR Born >= '1/1/2000' AND Stamp < '1/1/2001' AND At > '1:00')",
      "(Qty > 5) = (Price > 0)",
  };
  for (const std::string& text : texts) {
    FilterTable t;
    t.Activate(text);
    for (int row : {1, 5, 7}) {
      t.GoTo(row);
      t.filter.EvaluateFilterExpr();  // the stack grows on the first evaluation
      allocations = 0;
      counting = true;
      for (int i = 0; i < 10; ++i) t.filter.EvaluateFilterExpr();
      counting = false;
      EXPECT_EQ(allocations, 0) << text << " on row " << row;
    }
  }
}

}  // namespace
