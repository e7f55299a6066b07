// The window-free search rules: typed search values converted per field type, quick
// index search answers, key value arrays and the quick filter's expression.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/table/SearchValues.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/Exception.h"

namespace {

// Each row of the table is converted on its own, so a new field type or error text is covered by
// adding a row.
TEST(SearchValuesTest, ConvertSearchValuePerFieldType) {
  const TDateTime day = EncodeDate(2021, 3, 14);
  struct Case {
    std::string text;
    TFieldType type;
    std::optional<Variant> expected;  // none: the conversion fails with `error`
    std::string error;
  };
  // The Boolean rows show that a letter decides, not the whole word: "not" gives true, "f" gives
  // false, and "yes", which has neither letter, fails.
  const std::vector<Case> cases = {
      {"true", ftBoolean, Variant(true), ""},
      {"T", ftBoolean, Variant(true), ""},
      {"not", ftBoolean, Variant(true), ""},  // holds a T
      {"false", ftBoolean, Variant(false), ""},
      {"f", ftBoolean, Variant(false), ""},
      {"yes", ftBoolean, std::nullopt, "yes is not a valid boolean data value."},
      {"42", ftInteger, Variant(42), ""},
      {"-7", ftSmallint, Variant(-7), ""},
      {"4x2", ftInteger, std::nullopt, "'4x2' is not a valid integer value"},
      {"2.5", ftFloat, Variant(2.5), ""},
      {"0.25", ftCurrency, Variant(0.25), ""},
      {"two", ftFloat, std::nullopt, "'two' is not a valid floating point value"},
      {DateToStr(day), ftDate, Variant::FromDateTime(day), ""},
      {"not a day", ftDateTime, std::nullopt, "'not a day' is not a valid date and time"},
      {"O'Brien", ftString, Variant("O'Brien"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.expected) {
      const Variant value = ConvertSearchValue(c.text, c.type);
      // The type is compared as well as the text, because the string "42" and the integer 42 would
      // give the same text.
      EXPECT_EQ(value.Type(), c.expected->Type());
      EXPECT_EQ(value.AsString(), c.expected->AsString());
    } else {
      try {
        ConvertSearchValue(c.text, c.type);
        // ADD_FAILURE records the missing exception without leaving the test, so the remaining
        // rows still run.
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    }
  }
  // A bad Boolean is the database's error, a bad number the conversion's.
  EXPECT_THROW(ConvertSearchValue("maybe", ftBoolean), EDatabaseError);
  EXPECT_THROW(ConvertSearchValue("x", ftInteger), EConvertError);
}

TEST(SearchValuesTest, QuickIndexSearchAnswers) {
  struct Case {
    const char* answer;
    int keyFields;
    bool nearest;
    std::vector<std::string> values;
  };
  // The part after the underscore is split at semicolons. A semicolon at the end adds no value, so
  // "x_A;B;" gives two, while an empty place in the middle is kept, so "x_A;;B" gives A, an empty
  // text and B. A lone "n" still asks for the nearest key.
  const std::vector<Case> cases = {
      {"n_A;B", 2, true, {"A", "B"}},
      {"x_A;B;", 2, false, {"A", "B"}},
      {"x_A;B;C;D", 2, false, {"A", "B"}},  // more values than key fields
      {"x_A;;B", 3, false, {"A", "", "B"}},
      {"N_A", 1, false, {"A"}},  // only a lower-case n asks for the nearest key
      {"n_", 2, true, {}},
      {"n", 2, true, {}},
      {"x_A;B", 0, false, {}},  // a table without an index takes no values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const TQuickIndexSearch search = ReadQuickIndexSearch(c.answer, c.keyFields);
    EXPECT_EQ(search.Nearest, c.nearest);
    EXPECT_EQ(search.Values, c.values);
  }
}

TEST(SearchValuesTest, KeyArraysHoldAtMostSeventySixEntriesOf255Characters) {
  TStringList values;
  values.Add(std::string(300, 'a'));
  values.Add("b");
  std::vector<std::string> keys = FillKeyArray(values);
  // Two values still give 76 entries; the places without a value hold empty strings.
  ASSERT_EQ(keys.size(), 76u);
  EXPECT_EQ(keys[0], std::string(255, 'a'));
  EXPECT_EQ(keys[1], "b");
  EXPECT_EQ(keys[2], "");
  // The second argument is the number of entries wanted, so the unused empty ones stay out of the
  // search.
  EXPECT_EQ(KeyArrayPrefix(keys, 2).size(), 2u);
  EXPECT_EQ(KeyArrayPrefix(keys, 0).size(), 0u);

  TStringList many;
  // The values are "0" to "79". The last place, index 75, gets "75", and "76" to "79" are dropped.
  for (int i = 0; i < 80; ++i) many.Add(std::to_string(i));
  keys = FillKeyArray(many);
  ASSERT_EQ(keys.size(), 76u);
  EXPECT_EQ(keys[75], "75");
  // The count of 80 is larger than the array, so the prefix stops at its 76 entries instead of
  // reading past them.
  EXPECT_EQ(KeyArrayPrefix(keys, many.Count()).size(), 76u);
}

TEST(SearchValuesTest, QuickFilterExpressionQuotesStringValuesOnly) {
  struct Case {
    const char* field;
    bool isString;
    const char* lo;
    const char* hi;
    const char* expression;
  };
  // A quote inside a string value is doubled, so the value stays one literal: the last row's "x')
  // or ('a'='a" is compared as text and adds no condition. An empty upper bound is still written,
  // as ''.
  const std::vector<Case> cases = {
      {"NAME", true, "A", "M", "([NAME] >= 'A') and ([NAME] <= 'M')"},
      {"QTY", false, "1", "9", "([QTY] >= 1) and ([QTY] <= 9)"},
      {"NAME", true, "O'Brien", "O'Brien", "([NAME] >= 'O''Brien') and ([NAME] <= 'O''Brien')"},
      {"NAME", true, "x') or ('a'='a", "", "([NAME] >= 'x'') or (''a''=''a') and ([NAME] <= '')"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuickFilterExpression(c.field, c.isString, c.lo, c.hi), c.expression);
  }
}

}  // namespace
