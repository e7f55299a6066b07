// The fuzz target of the free-text date and time reading. An input is one byte choosing
// the order of day, month and year, then the text.
//
// What it checks: reading a date either finds none (-1, the value untouched), or stops
// inside the text or just past it with a date of years 1 to 9999; reading the time from
// there either finds none or gives a time of day; the only error either raises is a
// conversion error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/convert/CorvaUtils.h"
#include "platform/core/Exception.h"

namespace {

const char* const kOrders[] = {"MDY", "DMY", "MYD", "DYM", "YMD", "YDM", "mdy", "XYZ"};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "date text fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int length = static_cast<int>(text.size());
  TDateTime date = 12345.0;
  int end = -1;
  try {
    end = ParseDateText(text, kOrders[data[0] & 7], 1, date);
  } catch (const EConvertError&) {
    return 0;
  }
  if (end == -1) {
    if (date != 12345.0) Fail("value changed without a date", text);
    return 0;
  }
  if (end < 1 || end > length + 1) Fail("end outside the text", text);
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  if (y < 1 || y > 9999 || m < 1 || d < 1) Fail("date out of range", text);
  TDateTime time = 0;
  try {
    const int stop = ParseTimeText(text, end, time);
    if (stop != -1 && (stop < end || stop > length + 1)) Fail("time end outside the text", text);
  } catch (const EConvertError&) {
    return 0;
  }
  if (time < 0 || time >= 1) Fail("time not within a day", text);
  return 0;
}
