// The fuzz target of filter expressions. An input is one byte of settings (bit 0: case-
// insensitive, bit 1: no partial compare, bits 2 to 4: the row that is current while
// the filter is validated) and then the filter text.
//
// The text is parsed and validated against the fixture table of the filter tests (one
// field of every field class, a calculated field, a field name with a blank, a row of
// nulls) and, when that succeeds, evaluated for every row. What it checks:
//   - only database, conversion and variant errors come out of the activation;
//   - the activation gives the same outcome (the same error text, or success) whichever
//     row is current;
//   - a filter that was accepted evaluates every row without raising anything.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Errors.h"
#include "tests/component/filter/FilterTable.h"

namespace {

// "" when the activation succeeds, else the class and text of its error; any other
// exception escapes.
std::string Activate(FilterTable& t, int row, const std::string& text, TFilterOptions options) {
  t.GoTo(row);
  try {
    t.Activate(text, options);
  } catch (const EDatabaseError& e) {
    return "database: " + e.Message();
  } catch (const EConvertError& e) {
    return "convert: " + e.Message();
  } catch (const EVariantError& e) {
    return "variant: " + e.Message();
  }
  return "";
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "filter fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TFilterOptions options;
  options.Set(foCaseInsensitive, (data[0] & 1) != 0);
  options.Set(foNoPartialCompare, (data[0] & 2) != 0);
  const int row = ((data[0] >> 2) & 7) + 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  FilterTable t;
  const std::string outcome = Activate(t, row, text, options);
  // Row 5 holds nulls where the others hold values.
  const int other = row == 5 ? 1 : 5;
  const std::string otherOutcome = Activate(t, other, text, options);
  if (outcome != otherOutcome) Fail("validation depends on the current record", outcome + " | " + otherOutcome);
  if (!outcome.empty()) return 0;
  try {
    t.Passing();
  } catch (const Exception& e) {
    Fail("an accepted filter failed on a record", e.Message());
  }
  return 0;
}
