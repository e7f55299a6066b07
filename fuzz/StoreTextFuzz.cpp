// The fuzz target of storing imported text in a field. An input is one byte choosing the
// field (string, integer, float, currency, date-time, Boolean) and the date order, then
// the text, stored in a new record of an in-memory table.
//
// What it checks: the only errors are conversion and database errors; after a store
// that succeeded, storing the text the field gives back stores the same value again
// (what the import writes, it reads back alike), except for date-times, whose text
// follows the short date format rather than the import's date order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/convert/FieldStore.h"
#include "platform/core/Errors.h"
#include "platform/core/Exception.h"
#include "platform/db/Field.h"
#include "tests/platform/db/MemDataSet.h"

namespace {

const char* const kOrders[] = {"MDY", "DMY", "YMD", "MYD"};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "store text fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

MemDataSet& Table() {
  static std::unique_ptr<MemDataSet> table = [] {
    auto t = std::make_unique<MemDataSet>();
    t->AddColumn("Name", ftString, 20);
    t->AddColumn("Count", ftInteger);
    t->AddColumn("Ratio", ftFloat);
    t->AddColumn("Amount", ftCurrency);
    t->AddColumn("Stamp", ftDateTime);
    t->AddColumn("Flag", ftBoolean);
    t->Open();
    t->Insert();
    return t;
  }();
  return *table;
}

// The stored text, or nullopt-like empty flag when the store raised an allowed error.
bool Store(const std::string& text, TField& field, const char* order, std::string& stored) {
  try {
    stored = StoreTextInField(text, field, order);
    return true;
  } catch (const EConvertError&) {
  } catch (const EDatabaseError&) {
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  MemDataSet& table = Table();
  TField& field = *table.Fields()[(data[0] & 7) % 6];
  const char* order = kOrders[(data[0] >> 3) & 3];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  field.Clear();
  std::string stored;
  if (!Store(text, field, order, stored)) return 0;
  if (field.DataType() == ftDateTime || stored.empty()) return 0;
  std::string again;
  if (!Store(stored, field, order, again)) Fail("stored text is refused", text + " -> " + stored);
  if (again != stored) Fail("stored text reads back differently", text + " -> " + stored + " -> " + again);
  return 0;
}
