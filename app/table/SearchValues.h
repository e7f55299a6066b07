// The window-free rules of the table searches: converting a typed search value for its
// field's type, reading a quick index search answer ("n_A;B"), filling the key value
// arrays of a range or key search, naming the range value a table could not take, and
// building the quick filter's range expression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/db/DBTypes.h"

class TSandrovel;

// The number of entries of a key value array.
inline constexpr int KeyArraySize = 76;
// The longest text of one key value entry.
inline constexpr std::size_t KeyValueLength = 255;

// Text converted for a field of type FieldType: an integer for integer fields, true
// or false for Boolean fields (upper-cased text holding "T" is true, else holding "F"
// is false), a floating-point number for float and currency fields, a date-time for
// date and time fields, the text unchanged for any other type. Raises EConvertError
// with the conversion's own message for a text that does not read as the number or
// date, EDatabaseError "<text> is not a valid boolean data value." for a Boolean text
// with neither letter, and EDatabaseError "<text> is not a valid data value" when the
// value cannot be held as a variant.
Variant ConvertSearchValue(const std::string& Text, TFieldType FieldType);

// A quick index search answer read: a first character "n" (lower case only) asks for
// the nearest key, any other for an exact key; the first two
// characters are dropped and the rest is split at ";" (a text after the last ";" is a
// last value when it is not empty). At most maxValues values are kept; the rest are
// ignored.
struct TQuickIndexSearch {
  bool Nearest = false;
  std::vector<std::string> Values;
};
TQuickIndexSearch ReadQuickIndexSearch(std::string_view answer, int maxValues);

// The key value array of a range: entries from 0 in list order, each cut to 255
// characters, all other entries of the 76 empty. Entries beyond the 76th are left out.
std::vector<std::string> FillKeyArray(const TStringList& values);

// The first count entries of a key value array (all of them when count is larger).
std::vector<std::string> KeyArrayPrefix(const std::vector<std::string>& keys, int count);

// The first range value the open table cannot take for its key field, for the user:
// "Minimum value "<value>" for field <name>: <the conversion's message>" ("Maximum" for
// a value of maxs). keyFields are the current index's key fields in key order; mins and
// maxs the range values by key field. Each value is tried the way the engine converts a
// key value into the field's stored form; empty values and the null words ("Nil",
// "Null", "NIL", "NULL") are passed over as the engine passes them. Empty when every
// value converts.
std::string DescribeBadRangeValue(TSandrovel& table, const TStringList& keyFields, const TStringList& mins,
                                  const TStringList& maxs);

// The quick filter's expression "([F] >= Lo) and ([F] <= Hi)". For a string field each
// value is put in single quotes with every quote inside doubled, so the value cannot
// end its literal early; values of other types are inserted as typed.
std::string QuickFilterExpression(const std::string& fieldName, bool stringField, const std::string& lo,
                                  const std::string& hi);
