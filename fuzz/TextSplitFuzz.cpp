// The fuzz target of the import line splitters. An input is one byte of settings (bits 0
// to 2: the delimiter, bits 3 and 4: the qualifier, bit 5: fixed width), three bytes of
// width cells (each a signed number, so widths below 1 come up too) and then the line.
//
// What it checks:
//   - delimited: splitting ends; an unqualified value holds no delimiter and no control
//     character; with a qualifier, writing the values back qualified (a qualifier inside
//     doubled) and splitting that line gives the same values;
//   - fixed width: a width below 1 is refused with a conversion error and nothing else;
//     otherwise the values' widths cover the line, no value has blanks at either end,
//     and the qualified split gives one value per cut.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/convert/TextSplit.h"
#include "platform/core/Exception.h"

namespace {

constexpr char kDelimiters[] = {',', '\t', ';', ' ', '|', ',', ';', '\t'};
constexpr char kQualifiers[] = {'"', '\'', kNoQualifier, '"'};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "text split fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::string Qualified(const std::string& value, char q) {
  std::string out(1, q);
  for (char c : value) {
    out += c;
    if (c == q) out += c;
  }
  return out + q;
}

void CheckDelimited(const std::string& line, char delimiter, char quote) {
  const std::vector<std::string> values = SplitDelimited(line, delimiter, quote);
  if (values.size() > line.size() + 1) Fail("more values than characters", line);
  if (quote == kNoQualifier) {
    for (const std::string& v : values) {
      for (char c : v) {
        if (c == delimiter || static_cast<unsigned char>(c) < 32) Fail("delimiter or control inside a value", line);
      }
    }
    return;
  }
  std::string again;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) again += delimiter;
    again += Qualified(values[i], quote);
  }
  if (SplitDelimited(again, delimiter, quote) != values) Fail("qualified values do not read back", line);
}

void CheckFixed(const std::string& line, const TFixedWidths& widths, char quote) {
  std::vector<TFixedValue> values;
  try {
    values = SplitFixedWidth(line, widths);
  } catch (const EConvertError&) {
    return;
  }
  std::size_t covered = 0;
  for (const TFixedValue& v : values) {
    if (v.Width < 1) Fail("width below 1 used", line);
    covered += static_cast<std::size_t>(v.Width);
    auto blank = [](char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; };
    if (!v.Text.empty() && (blank(v.Text.front()) || blank(v.Text.back()))) {
      Fail("blank left at an end of a value", line);
    }
  }
  if (covered < line.size()) Fail("line not covered", line);
  if (SplitFixedQualified(line, widths, quote).size() != values.size()) Fail("qualified cut differs", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const char delimiter = kDelimiters[data[0] & 7];
  const char quote = kQualifiers[(data[0] >> 3) & 3];
  TFixedWidths widths;
  for (int i = 1; i <= 3; ++i) widths.Cells.push_back(std::to_string(static_cast<std::int8_t>(data[i])));
  widths.DefaultWidth = 1 + (data[3] & 15);
  const std::string line(reinterpret_cast<const char*>(data) + 4, size - 4);
  if ((data[0] & 32) != 0) {
    CheckFixed(line, widths, quote);
  } else {
    CheckDelimited(line, delimiter, quote);
  }
  return 0;
}
