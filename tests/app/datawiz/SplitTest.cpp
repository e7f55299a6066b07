// Cutting import lines: delimited with and without a qualifier, the ".CSV" rule, and
// fixed widths with the widths the guide's grid gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/convert/TextSplit.h"
#include "platform/core/Exception.h"

namespace {

using Values = std::vector<std::string>;

// One line to cut and the values it must give. INSTANTIATE_TEST_SUITE_P feeds each case to
// GivesTheValues, and its last argument makes name the test's suffix, so names must be unique and
// use only letters, digits and underscores. The line is a std::string so that it can hold a NUL
// byte. Fixed widths, which need a width list instead, have their own tests further down.
struct DelimitedCase {
  const char* name;
  std::string line;
  char delimiter;
  char quote;
  Values expected;
};

class DelimitedSplit : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(DelimitedSplit, GivesTheValues) {
  const DelimitedCase& c = GetParam();
  EXPECT_EQ(SplitDelimited(c.line, c.delimiter, c.quote), c.expected) << c.name;
}

// A delimiter at the end closes the last value and opens no new one, while one at the start gives
// an empty first value. Tabs in a row give empty values, but blanks as the delimiter collapse. A
// control character ends a value whatever the delimiter is. The literal with \x01 is split in two
// because the hex escape would otherwise swallow the b after it, and the NUL case passes its
// length of 3.
INSTANTIATE_TEST_SUITE_P(
    Lines, DelimitedSplit,
    ::testing::Values(
        DelimitedCase{"EmptyBetweenCommas", "a,,b", ',', '"', {"a", "", "b"}},
        DelimitedCase{"TrailingComma", "a,b,", ',', '"', {"a", "b"}},
        DelimitedCase{"LeadingComma", ",a", ',', '"', {"", "a"}},
        DelimitedCase{"TwoTabsGiveAnEmptyValue", "a\t\tb", '\t', kNoQualifier, {"a", "", "b"}},
        DelimitedCase{"LeadingTabGivesAnEmptyFirstValue", "\ta\tb", '\t', kNoQualifier, {"", "a", "b"}},
        DelimitedCase{"SpacesCollapse", "  a   b  c ", ' ', kNoQualifier, {"a", "b", "c"}},
        DelimitedCase{"DoubledQuotesInside", "\"say \"\"hi\"\" now\",2", ',', '"', {"say \"hi\" now", "2"}},
        DelimitedCase{"DelimiterInsideQuotes", "\"a,b\",c", ',', '"', {"a,b", "c"}},
        DelimitedCase{"SingleQuoteQualifier", "'it''s',x", ',', '\'', {"it's", "x"}},
        DelimitedCase{"DoubleQuoteIsTextUnderSingleQuote", "\"a\",b", ',', '\'', {"\"a\"", "b"}},
        DelimitedCase{"UnterminatedQuoteRunsToTheEnd", "1,\"abc,def", ',', '"', {"1", "abc,def"}},
        DelimitedCase{"NoQualifierKeepsQuotes", "\"a\",b", ',', kNoQualifier, {"\"a\"", "b"}},
        DelimitedCase{"LeadingBlanksDropTrailingKept", "  a ,  b", ',', '"', {"a ", "b"}},
        DelimitedCase{"TextAfterClosingQuoteIsAFurtherValue", "\"a\"b,c", ',', '"', {"a", "b", "c"}},
        DelimitedCase{"TypedDelimiter", "a|b||c", '|', '"', {"a", "b", "", "c"}},
        DelimitedCase{"ControlCharacterEndsAValue", std::string("a\x01" "b,c"), ',', '"', {"a", "b", "c"}},
        DelimitedCase{"NulCharacterDoesNotStall", std::string("a\0b", 3), ',', '"', {"a", "b"}},
        DelimitedCase{"EmptyLine", "", ',', '"', {}},
        DelimitedCase{"AccentedBytesKept", "caf\xE9,\xFC", ',', '"', {"caf\xE9", "\xFC"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitLine, CsvFilesAreCutOnCommasWithDoubleQuotesWhateverIsChosen) {
  const std::string line = "\"a;b\",c;d";
  // The extension is matched in any case and overrides the chosen semicolon and single quote.
  // Under another extension the same line is cut at both semicolons and keeps its double quotes.
  EXPECT_EQ(SplitLine(line, "/tmp/data.CsV", ';', '\''), (Values{"a;b", "c;d"}));
  EXPECT_EQ(SplitLine(line, "/tmp/data.txt", ';', '\''), (Values{"\"a", "b\",c", "d"}));
  // The dot is part of the extension, so a bare "csv" is an ordinary name.
  EXPECT_FALSE(IsCsvFileName("csv"));
  EXPECT_TRUE(IsCsvFileName("x.csv"));
}

TEST(FixedWidthSplit, CutsByTheWidthCellsThenByTheDefault) {
  TFixedWidths widths{{"3", "1"}, 40};
  EXPECT_EQ(SplitFixedWidth("abcd", widths), (std::vector<TFixedValue>{{"abc", 3}, {"d", 1}}));
  // The second number is the width of the slot, not the length of the text, so a short last value
  // still reports 3.
  EXPECT_EQ(SplitFixedWidth("a", widths), (std::vector<TFixedValue>{{"a", 3}}));
  EXPECT_TRUE(SplitFixedWidth("", widths).empty());
  // Past the cells, and for an empty cell, the default width applies.
  TFixedWidths sparse{{"2", ""}, 3};
  // The cuts are "ab", " cd", " ef" and "gh", and the leading blanks are then dropped. The last
  // slot reports 3 although only two characters were left.
  EXPECT_EQ(SplitFixedWidth("ab cd efgh", sparse),
            (std::vector<TFixedValue>{{"ab", 2}, {"cd", 3}, {"ef", 3}, {"gh", 3}}));
}

TEST(FixedWidthSplit, QualifiedValuesLoseOneQualifierAtEachEnd) {
  TFixedWidths widths{{"7", "5"}, 40};
  // The trailing blanks of the slot go first, since the closing qualifier must be at the end to be
  // removed. Quotes of the other kind stay as text.
  EXPECT_EQ(SplitFixedQualified("\"ab\"   'x'  ", widths, '"'), (Values{"ab", "'x'"}));
  EXPECT_EQ(SplitFixedQualified("\"ab\"   'x'  ", widths, '\''), (Values{"\"ab\"", "x"}));
  EXPECT_EQ(SplitFixedQualified("\"ab\"   'x'  ", widths, kNoQualifier), (Values{"\"ab\"", "'x'"}));
}

TEST(FixedWidthSplit, RefusesWidthsThatAreNoWholeNumberOfAtLeastOne) {
  // A single blank is refused, unlike an empty cell, which takes the default width. A width of 0
  // would take no characters from the line.
  for (const char* cell : {"0", "-2", "x", "1.5", " "}) {
    TFixedWidths widths{{cell}, 40};
    EXPECT_THROW(SplitFixedWidth("abcdef", widths), EConvertError) << cell;
  }
  TFixedWidths zeroDefault{{}, 0};
  EXPECT_THROW(SplitFixedWidth("abc", zeroDefault), EConvertError);
  // A bad cell that the line never reaches is not read.
  TFixedWidths unused{{"3", "x"}, 40};
  EXPECT_EQ(SplitFixedWidth("abc", unused).size(), 1u);
}

}  // namespace
