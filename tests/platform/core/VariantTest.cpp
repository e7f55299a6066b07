// Tests of variants: conversions between kinds as a table of cases (good and refused),
// the order of VarCompare across kinds (null below values, numbers across kinds,
// Booleans, strings, arrays), and the conversions that must refuse instead of wrapping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/FormatSettings.h"
#include "platform/core/Variant.h"

namespace {

// Checks what a variant says of its kind, which conversions give a value and which raise
// EVariantError, and how VarCompare ranks two values. Text conversions depend on process-wide
// format settings, so the fixture resets them before and after each test, and a test may change a
// separator without disturbing the next one. Two tables drive loops that print the current case
// into the trace, so a failure names the row it came from. Separate tests cover the pairs and
// kinds that must be refused.
class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalFormatSettings(); }
  void TearDown() override { ResetGlobalFormatSettings(); }
};

TEST_F(VariantTest, KindsAndEmptiness) {
  // An empty variant and Null are distinct kinds, and IsClear holds for both.
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_TRUE(Variant().IsClear());
  EXPECT_TRUE(Variant::Null().IsNull());
  EXPECT_TRUE(Variant::Null().IsClear());
  EXPECT_EQ(Variant(true).Type(), varBoolean);
  EXPECT_EQ(Variant(3).Type(), varInteger);
  EXPECT_EQ(Variant(1.5).Type(), varDouble);
  EXPECT_EQ(Variant("x").Type(), varString);
  EXPECT_EQ(Variant::FromDateTime(1.0).Type(), varDate);
  EXPECT_EQ(VarArrayOf({1, "a"}).Type(), varArray);
  EXPECT_EQ(VarArrayOf({1, "a"}).Items().size(), 2u);
  EXPECT_THROW(Variant(1).Items(), EVariantError);
}

struct Conversion {
  Variant value;
  const char* asString;  // nullptr: not checked
  bool intOk;
  std::int32_t asInteger;
  bool floatOk;
  double asDouble;  // NaN: only checked to convert
};

TEST_F(VariantTest, ConversionTable) {
  // Where intOk or floatOk is false, the number beside it is ignored and the conversion must
  // raise. An empty variant converts to "" and 0, unlike Null, which the next test expects to
  // refuse. Text passes through its numeric value, so "1.25" gives the integer 1.
  const Conversion cases[] = {
      {Variant(), "", true, 0, true, 0},
      {Variant(true), "True", true, 1, true, 1},
      {Variant(false), "False", true, 0, true, 0},
      {Variant(-7), "-7", true, -7, true, -7},
      {Variant(2.5), "2.5", true, 2, true, 2.5},  // half to even
      {Variant(3.5), "3.5", true, 4, true, 3.5},
      {Variant("12"), "12", true, 12, true, 12},
      {Variant("1.25"), "1.25", true, 1, true, 1.25},
      {Variant("abc"), "abc", false, 0, false, 0},
      {Variant(1e10), "10000000000", false, 0, true, 1e10},  // beyond 32 bits
      {Variant(std::nan("")), nullptr, false, 0, true, std::nan("")},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value));
    if (c.asString != nullptr) {
      EXPECT_EQ(c.value.AsString(), c.asString);
    }
    if (c.intOk) {
      EXPECT_EQ(c.value.AsInteger(), c.asInteger);
    } else {
      EXPECT_THROW(c.value.AsInteger(), EVariantError);
    }
    if (!c.floatOk) {
      // NaN needs its own branch because it never equals itself, so the comparison below would
      // fail even for a correct result.
      EXPECT_THROW(c.value.AsDouble(), EVariantError);
    } else if (std::isnan(c.asDouble)) {
      EXPECT_TRUE(std::isnan(c.value.AsDouble()));
    } else {
      EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble);
    }
  }
}

TEST_F(VariantTest, NullAndArraysNeverConvert) {
  const Variant values[] = {Variant::Null(), VarArrayOf({1})};
  for (const Variant& v : values) {
    EXPECT_THROW(v.AsString(), EVariantError);
    EXPECT_THROW(v.AsInteger(), EVariantError);
    EXPECT_THROW(v.AsDouble(), EVariantError);
    EXPECT_THROW(v.AsBoolean(), EVariantError);
    EXPECT_THROW(v.AsDateTime(), EVariantError);
  }
  try {
    Variant::Null().AsInteger();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Integer)");
  }
}

TEST_F(VariantTest, BooleanTexts) {
  // Letter case is ignored, and numeric text counts as true when it is not zero: "2" is true, "0"
  // is false.
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("False").AsBoolean());
  EXPECT_TRUE(Variant("2").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_THROW(Variant("yes").AsBoolean(), EVariantError);
}

TEST_F(VariantTest, FollowsTheProcessFormatSettings) {
  // The comma replaces the dot instead of being accepted beside it, so "2.25" no longer reads as a
  // number.
  GlobalFormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(Variant(1.5).AsString(), "1,5");
  EXPECT_DOUBLE_EQ(Variant("2,25").AsDouble(), 2.25);
  EXPECT_THROW(Variant("2.25").AsDouble(), EVariantError);
}

TEST_F(VariantTest, DateTimeFromText) {
  // The variant is built before the formats are set, so the text must be parsed when AsDateTime is
  // called, under the settings of that moment.
  const Variant d("12/25/1999");
  GlobalFormatSettings().ShortDateFormat = "m/d/yyyy";
  GlobalFormatSettings().DateSeparator = '/';
  EXPECT_DOUBLE_EQ(d.AsDateTime(), EncodeDate(1999, 12, 25));
  EXPECT_THROW(Variant("not a date").AsDateTime(), EVariantError);
}

struct Order {
  Variant a;
  Variant b;
  int sign;
};

// VarCompare is checked by sign only, so a result of any size on the right side of zero passes.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST_F(VariantTest, CompareOrderTable) {
  // Arrays compare element by element, and a shorter array that is a prefix of the other comes
  // first: {1} is below {1, 2}.
  const Order cases[] = {
      {Variant::Null(), Variant::Null(), 0},
      {Variant::Null(), Variant(), 0},
      {Variant::Null(), Variant(-1000000), -1},
      {Variant::Null(), Variant(""), -1},
      {Variant(false), Variant::Null(), 1},
      {Variant(false), Variant(true), -1},
      {Variant(true), Variant(1), 0},
      {Variant(1), Variant(1.0), 0},
      {Variant(2), Variant(1.5), 1},
      {Variant(-3), Variant(2.0), -1},
      {Variant::FromDateTime(2.0), Variant(2), 0},
      {Variant::FromDateTime(2.5), Variant(2), 1},
      {Variant("abc"), Variant("abd"), -1},
      {Variant("abc"), Variant("ABC"), 1},  // with case: 'a' > 'A'
      {Variant("ab"), Variant("abc"), -1},
      {Variant("10"), Variant(9), 1},  // the text reads as a number
      {Variant("True"), Variant(true), 0},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), -1},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), 0},
      {VarArrayOf({1}), VarArrayOf({1, 2}), -1},
  };
  for (const Order& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
    EXPECT_EQ(Sign(VarCompare(c.a, c.b)), c.sign);
    // Swapping the operands must flip the sign; an equal pair expects 0 both ways.
    EXPECT_EQ(Sign(VarCompare(c.b, c.a)), -c.sign);
  }
}

TEST_F(VariantTest, IncomparablePairsRaise) {
  EXPECT_THROW(VarCompare(VarArrayOf({1}), Variant(1)), EVariantError);
  // "x" has no numeric reading, whereas "10" against 9 in the table above does and compares as a
  // number.
  EXPECT_THROW(VarCompare(Variant("x"), Variant(1)), EVariantError);
}

}  // namespace
