// The window-free rules of the table searches.
#include "app/table/SearchValues.h"

#include <algorithm>
#include <array>
#include <exception>

#include "component/SVImport.h"
#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/SysUtils.h"

// Turns typed search and range texts into the forms the table works with: variants, key value
// arrays and a filter expression. The functions keep no state between calls; the range check alone
// reads an open table, asking the engine for each key field's type letter and size and then trying
// the conversion on a scratch buffer. Bad input is reported in two ways: ConvertSearchValue
// raises, while DescribeBadRangeValue returns a message, empty when nothing is wrong.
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
        // T is tested before F: "True" stops here, "false" has no T and reaches the next test, and
        // "1" has neither and raises.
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
  // The length test is needed because substr throws when its start lies past the end. "n_A;B"
  // leaves "A;B", and "n_" leaves nothing and gives no values.
  std::string_view rest = answer.size() > 2 ? answer.substr(2) : std::string_view();
  while (!rest.empty() && static_cast<int>(search.Values.size()) < maxValues) {
    const std::size_t semi = rest.find(';');
    search.Values.emplace_back(rest.substr(0, semi));
    // Without this break, npos + 1 would wrap to 0 and the same last value would be added again
    // until maxValues. An empty value between separators is kept: "n_;B" gives "" and "B".
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return search;
}

// The result has KeyArraySize entries however short the list is, so callers can index it without
// checking the list's length.
std::vector<std::string> FillKeyArray(const TStringList& values) {
  std::vector<std::string> keys(KeyArraySize);
  const int count = std::min(values.Count(), KeyArraySize);
  for (int i = 0; i < count; ++i) keys[static_cast<std::size_t>(i)] = values[i].substr(0, KeyValueLength);
  return keys;
}

std::vector<std::string> KeyArrayPrefix(const std::vector<std::string>& keys, int count) {
  // Negative counts become 0 before the cast; as an unsigned number, -1 would be huge and select
  // the whole array.
  const std::size_t n = std::min(keys.size(), static_cast<std::size_t>(std::max(count, 0)));
  return std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
}

namespace {

// O'Neil becomes 'O''Neil'.
std::string QuotedLiteral(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
  }
  quoted.push_back('\'');
  return quoted;
}

}  // namespace

std::string QuickFilterExpression(const std::string& fieldName, bool stringField, const std::string& lo,
                                  const std::string& hi) {
  // Only string fields are quoted: Price from 10 to 20 gives ([Price] >= 10) and ([Price] <= 20).
  const std::string low = stringField ? QuotedLiteral(lo) : lo;
  const std::string high = stringField ? QuotedLiteral(hi) : hi;
  return "([" + fieldName + "] >= " + low + ") and ([" + fieldName + "] <= " + high + ")";
}

namespace {

// The texts a key value array holds for null.
bool IsNullKeyText(std::string_view text) {
  // The spellings are matched exactly, so "null" in lower case is treated as a real value and
  // tried.
  return text.empty() || text == "Nil" || text == "Null" || text == "NIL" || text == "NULL";
}

// The letter and stored size of the engine field named name; false when the table has
// no such field.
bool EngineFieldOf(TSandrovel& table, const std::string& name, char& letter, int& size) {
  // The name must match exactly, including case. letter and size are written only on a match, so
  // the caller's defaults survive a false result.
  const TSandrovelBinding& engine = SVBinding();
  const std::int32_t h = table.EngineHandle();
  const std::int32_t count = engine.DLL_FieldCount(h);
  for (std::int32_t i = 0; i < count; ++i) {
    sv_shortstr text{};
    engine.DLL_FieldName(&text, h, i);
    if (FromSVText(text) != name) continue;
    std::int32_t offset = 0, stored = 0;
    engine.DLL_FieldInfo(h, i, &offset, &stored, &letter);
    size = stored;
    return true;
  }
  return false;
}

// The conversion's message when value does not convert for the field, else empty.
std::string ConversionFailure(const std::string& value, char letter, int size) {
  // Room for the stored form of any type: a text of up to 255 characters and its end.
  std::array<std::uint8_t, 264> scratch{};
  std::uint8_t present = 0;
  try {
    // The stored bytes are thrown away; only whether the conversion raises matters. The length
    // passed is one less than the stored size, so 21 gives 20, and the clamp keeps a size of 0
    // from giving -1.
    StringToSVField(present, scratch.data(), ShortString255::Cut(value), letter, std::clamp(size - 1, 0, 255));
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace

std::string DescribeBadRangeValue(TSandrovel& table, const TStringList& keyFields, const TStringList& mins,
                                  const TStringList& maxs) {
  for (int k = 0; k < keyFields.Count(); ++k) {
    char letter = 'X';
    int size = 0;
    // A key field the engine does not list is passed over, not reported.
    if (!EngineFieldOf(table, keyFields[k], letter, size)) continue;
    // For each key field the minimum is tried before the maximum, so the first failure follows key
    // order. Pointers are paired to avoid copying the lists.
    for (const auto& [values, what] : {std::pair{&mins, "Minimum"}, std::pair{&maxs, "Maximum"}}) {
      // Either list may be shorter than the key; a missing entry counts as no value.
      if (k >= values->Count() || IsNullKeyText((*values)[k])) continue;
      const std::string failure = ConversionFailure((*values)[k], letter, size);
      if (!failure.empty()) {
        return std::string(what) + " value \"" + (*values)[k] + "\" for field " + keyFields[k] + ": " + failure;
      }
    }
  }
  return {};
}
