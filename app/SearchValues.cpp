// The window-free rules of the table searches.
#include "app/SearchValues.h"

#include <algorithm>

#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/SysUtils.h"

// Turns search texts into typed values, lists of index keys and filter expressions. The functions
// share no state: each works on its arguments alone and returns a new object. Conversion goes by
// the field's type, while the key functions limit how many values there are and how long they get.
Variant ConvertSearchValue(const std::string& Text, TFieldType FieldType) {
  try {
    switch (FieldType) {
      case ftSmallint:
      case ftInteger:
      case ftWord:
      case ftAutoInc:
        return Variant(static_cast<int>(StrToInt(Text)));
      case ftBoolean: {
        const std::string upper = UpperCase(Text);
        if (upper.find('T') != std::string::npos) return Variant(true);
        if (upper.find('F') != std::string::npos) return Variant(false);
        throw EDatabaseError(Text + " is not a valid boolean data value.");
      }
      case ftFloat:
      case ftCurrency:
      case ftBCD:
        return Variant(StrToFloat(Text));
      case ftDate:
      case ftTime:
      case ftDateTime:
        return Variant::FromDateTime(StrToDateTime(Text));
      default:
        return Variant(Text);
    }
  } catch (const EVariantError&) {
    throw EDatabaseError(Text + " is not a valid data value");
  }
}

TQuickIndexSearch ReadQuickIndexSearch(std::string_view answer, int maxValues) {
  TQuickIndexSearch search;
  search.Nearest = !answer.empty() && answer.front() == 'n';
  // The values start at the third character: "n;10;20" gives Nearest with the values 10 and 20.
  std::string_view rest = answer.size() > 2 ? answer.substr(2) : std::string_view();
  // An empty value between two semicolons is kept, but nothing is added after a final semicolon,
  // because the rest is then empty.
  while (!rest.empty() && static_cast<int>(search.Values.size()) < maxValues) {
    const std::size_t semi = rest.find(';');
    search.Values.emplace_back(rest.substr(0, semi));
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return search;
}

std::vector<std::string> FillKeyArray(const TStringList& values) {
  // The result has KeyArraySize entries for any input: missing values stay empty texts, and
  // surplus ones are dropped.
  std::vector<std::string> keys(KeyArraySize);
  const int count = std::min(values.Count(), KeyArraySize);
  for (int i = 0; i < count; ++i) keys[static_cast<std::size_t>(i)] = values[i].substr(0, KeyValueLength);
  return keys;
}

std::vector<std::string> KeyArrayPrefix(const std::vector<std::string>& keys, int count) {
  // A negative count is raised to 0 before the cast, which would otherwise make it a huge number
  // and return all the keys.
  const std::size_t n = std::min(keys.size(), static_cast<std::size_t>(std::max(count, 0)));
  return std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
}

namespace {

std::string QuotedLiteral(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    quoted.push_back(c);
    // A quote inside the value is doubled so that it does not end the literal: O'Neil becomes
    // 'O''Neil'.
    if (c == '\'') quoted.push_back('\'');
  }
  quoted.push_back('\'');
  return quoted;
}

}  // namespace

std::string QuickFilterExpression(const std::string& fieldName, bool stringField, const std::string& lo,
                                  const std::string& hi) {
  // Both limits belong to the range: Age with 5 and 9 gives ([Age] >= 5) and ([Age] <= 9).
  const std::string low = stringField ? QuotedLiteral(lo) : lo;
  const std::string high = stringField ? QuotedLiteral(hi) : hi;
  return "([" + fieldName + "] >= " + low + ") and ([" + fieldName + "] <= " + high + ")";
}
