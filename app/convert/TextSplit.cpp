// Cutting import lines into values (see TextSplit.h).
#include "app/convert/TextSplit.h"

#include <algorithm>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

namespace {

bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Trims characters 1 to 32 at both ends.
std::string TrimBlanks(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace

std::vector<std::string> SplitDelimited(std::string_view line, char delimiter, char quote) {
  std::vector<std::string> values;
  values.reserve(static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter)) + 1);
  const std::size_t n = line.size();
  // Blanks other than the delimiter itself: a tab delimiter must not be skipped as one.
  auto skippable = [&](std::size_t i) { return i < n && IsBlank(line[i]) && line[i] != delimiter; };
  std::size_t i = 0;
  while (skippable(i)) ++i;
  if (delimiter == ' ') {
    while (i < n && IsBlank(line[i])) ++i;
  }
  while (i < n) {
    std::string value;
    if (quote != kNoQualifier && line[i] == quote) {
      // Up to the closing quote; a doubled quote stands for one. Each run between
      // quotes is appended at once.
      ++i;
      while (i < n) {
        const std::size_t close = std::min(line.find(quote, i), n);
        value.append(line.substr(i, close - i));
        i = close;
        if (i == n) break;
        if (i + 1 < n && line[i + 1] == quote) {
          value += quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
    } else {
      const std::size_t start = i;
      while (i < n && line[i] != delimiter && static_cast<unsigned char>(line[i]) >= 32) ++i;
      value.assign(line.substr(start, i - start));
    }
    values.push_back(std::move(value));
    while (skippable(i)) ++i;
    if (i < n && line[i] == delimiter) {
      ++i;
      if (delimiter == ' ') {
        while (i < n && IsBlank(line[i])) ++i;
      } else {
        while (skippable(i)) ++i;
      }
      // A delimiter right at the end of the line closes the last value and adds none;
      // one followed by another delimiter leaves an empty value between them (the next
      // round reads it).
    } else if (i < n && static_cast<unsigned char>(line[i]) < 32 && line[i] != delimiter) {
      // A control character that is no delimiter ends the value; skip it so the loop
      // always moves on (it is not blank only when it is the character 0).
      ++i;
    }
  }
  return values;
}

bool IsCsvFileName(std::string_view fileName) {
  // Asked for every line of an import: compared in place, without a copy.
  return fileName.size() >= 4 && SameText(fileName.substr(fileName.size() - 4), ".CSV");
}

std::vector<std::string> SplitLine(std::string_view line, std::string_view fileName, char delimiter,
                                   char quote) {
  if (IsCsvFileName(fileName)) return SplitDelimited(line, ',', '"');
  return SplitDelimited(line, delimiter, quote);
}

int TFixedWidths::WidthOf(std::size_t k) const {
  if (k < Cells.size() && !Cells[k].empty()) {
    const std::int32_t width = StrToInt(Cells[k]);
    if (width < 1) throw EConvertError("'" + Cells[k] + "' is not a valid field width");
    return width;
  }
  if (DefaultWidth < 1) {
    throw EConvertError("'" + IntToStr(DefaultWidth) + "' is not a valid field width");
  }
  return DefaultWidth;
}

std::vector<TFixedValue> SplitFixedWidth(std::string_view line, const TFixedWidths& widths) {
  std::vector<TFixedValue> values;
  std::size_t pos = 0;
  for (std::size_t k = 0; pos < line.size(); ++k) {
    const int width = widths.WidthOf(k);
    values.push_back({TrimBlanks(line.substr(pos, static_cast<std::size_t>(width))), width});
    pos += static_cast<std::size_t>(width);
  }
  return values;
}

std::vector<std::string> SplitFixedQualified(std::string_view line, const TFixedWidths& widths,
                                             char quote) {
  std::vector<std::string> values;
  for (TFixedValue& v : SplitFixedWidth(line, widths)) {
    std::string text = TrimBlanks(v.Text);
    if (quote != kNoQualifier) {
      if (!text.empty() && text.front() == quote) text.erase(0, 1);
      if (!text.empty() && text.back() == quote) text.pop_back();
    }
    values.push_back(std::move(text));
  }
  return values;
}
