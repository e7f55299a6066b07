// Tests of the Windows-1252 folding table and the comparisons on it: accented letters
// and the 80..9F pairs fold, letters without a one-byte capital and the signs stay, and
// the comparisons order prefixes first.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Cp1252.h"

namespace {

TEST(Cp1252Test, FoldingPairs) {
  const struct {
    unsigned char small, capital;
  } pairs[] = {{'a', 'A'}, {'z', 'Z'}, {0xE9, 0xC9}, {0xFE, 0xDE}, {0x9A, 0x8A}, {0x9C, 0x8C},
               {0x9E, 0x8E}, {0xFF, 0x9F}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(int{p.small});
    EXPECT_EQ(Cp1252Upper(p.small), p.capital);
    EXPECT_EQ(Cp1252Lower(p.capital), p.small);
  }
  for (int same : {0xDF, 0xB5, 0xF7, 0xD7, int{'1'}, int{'_'}}) {
    EXPECT_EQ(Cp1252Upper(static_cast<unsigned char>(same)), same);
    EXPECT_EQ(Cp1252Lower(static_cast<unsigned char>(same)), same);
  }
}

TEST(Cp1252Test, Comparisons) {
  EXPECT_TRUE(AnsiSameText("M\xFCller", "M\xDCLLER"));
  EXPECT_EQ(AnsiCompareText("abc", "ABD"), -1);
  EXPECT_EQ(AnsiCompareText("ab", "ABC"), -1);
  EXPECT_EQ(AnsiCompareStr("abc", "ABC"), 1);
  EXPECT_EQ(AnsiStrLIComp("Smith", "SMALL", 2), 0);
  EXPECT_NE(AnsiStrLIComp("Smith", "SMALL", 3), 0);
  EXPECT_EQ(AnsiUpperCase("\xE0la"), "\xC0LA");
  EXPECT_EQ(AnsiLowerCase("\xC0LA"), "\xE0la");
}

}  // namespace
