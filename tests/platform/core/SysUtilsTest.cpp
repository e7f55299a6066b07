// Tests of the number conversions and ASCII text helpers: integer texts good and bad
// (range edges, hexadecimal forms, blanks), float texts under '.' and ',' separators,
// the general and fixed float formats (exact halves away from zero) and the round trip,
// case mapping and trimming of 8-bit text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

namespace {

// ---------------------------------------------------------------------------------
// Integers

struct GoodInt {
  const char* text;
  std::int32_t value;
};

// Hexadecimal texts give the 32-bit pattern, so $80000000 is the smallest integer and $FFFFFFFF is
// -1, although the decimal text 2147483648 is refused below. Leading blanks are skipped, and a
// sign comes before the prefix, as in -$10.
const GoodInt kGoodInts[] = {
    {"0", 0},
    {"42", 42},
    {"+42", 42},
    {"-42", -42},
    {"   7", 7},
    {"007", 7},
    {"2147483647", 2147483647},
    {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"$1F", 31},
    {"$1f", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {"-$10", -16},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", std::numeric_limits<std::int32_t>::min()},
    {"$FFFFFFFF", -1},
    {" -0x0", 0},
};

TEST(StrToInt, AcceptsDecimalAndHexadecimalTexts) {
  for (const GoodInt& c : kGoodInts) {
    SCOPED_TRACE(c.text);
    // No row expects 12345, so a call that reports success without storing a value is caught.
    std::int32_t value = 12345;
    EXPECT_TRUE(TryStrToInt(c.text, value));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

// Blanks may only lead: one after the digits or between sign and digits spoils the text, and a tab
// is no blank here. $100000000 needs 33 bits. 18446744073709551616 is 2^64, which would wrap to 0
// in an unsigned 64-bit sum and pass for a good value if overflow went unnoticed.
const char* const kBadInts[] = {
    "",          " ",           "+",         "-",          "7 ",         "1 2",
    "12a",       "1.0",         "1e3",       "$",          "0x",         "$G",
    "--1",       "+-1",         "- 1",       "\t7",        "2147483648", "-2147483649",
    "99999999999999999999999",  "$100000000", "0x1FFFFFFFF", "18446744073709551616",
};

TEST(StrToInt, RejectsMalformedAndOutOfRangeTexts) {
  for (const char* text : kBadInts) {
    SCOPED_TRACE(text);
    std::int32_t value = 12345;
    EXPECT_FALSE(TryStrToInt(text, value));
    EXPECT_EQ(value, 12345) << "a failed parse must leave the value alone";
  }
}

TEST(StrToInt, FailureRaisesConvertErrorNamingTheText) {
  try {
    StrToInt("12x");
    FAIL() << "no error raised";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12x' is not a valid integer value");
  }
}

TEST(StrToInt64, CoversTheFull64BitRange) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  // Hexadecimal texts fill 64 bits here, so $FFFFFFFF is the positive 4294967295 and it takes
  // sixteen F digits to reach -1. $10000000000000000 needs 65 bits and is refused. The value in
  // refused rows is a filler that is not compared.
  const Case cases[] = {
      {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
      {"2147483648", true, 2147483648LL},
      {"$FFFFFFFFFFFFFFFF", true, -1},
      {"$FFFFFFFF", true, 4294967295LL},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"$10000000000000000", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t value = 0;
    ASSERT_EQ(TryStrToInt64(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
  EXPECT_THROW(StrToInt64("1 "), EConvertError);
}

TEST(IntToStr, WritesPlainDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-17), "-17");
  // The smallest value has no positive counterpart in 64 bits, so code that simply negates it
  // before writing digits would overflow.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

// ---------------------------------------------------------------------------------
// Floats

FormatSettings CommaSettings() {
  FormatSettings s;
  // Both separators change together, so that the comma and the point do not end up with the same
  // role.
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  return s;
}

struct FloatCase {
  const char* text;
  bool ok;
  double value;
};

// Unlike integers, floats may have trailing blanks, and digits on one side of the separator are
// enough. Too small a value becomes zero, while too large a one is refused. A zero mantissa stays
// zero whatever its exponent, so 0e999999999999 passes where 1e999999999999 fails. The words INF
// and NAN are refused, although FloatToStr writes them.
const FloatCase kDotFloats[] = {
    {"0", true, 0.0},
    {"1.5", true, 1.5},
    {"-1.5", true, -1.5},
    {"+2", true, 2.0},
    {"  3.25  ", true, 3.25},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"1E3", true, 1000.0},
    {"1e+3", true, 1000.0},
    {"2.5e-3", true, 0.0025},
    {"1.7976931348623157E308", true, 1.7976931348623157E308},
    {"1e-400", true, 0.0},
    {"0e999999999999", true, 0.0},
    {"1e999999999999", false, 0},
    {"1E309", false, 0},
    {"-1E309", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"1,5", false, 0},
    {"1.5.1", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"e5", false, 0},
    {"1 000", false, 0},
    {"$12.50", false, 0},
    {"INF", false, 0},
    {"-inf", false, 0},
    {"NAN", false, 0},
    {"nan", false, 0},
    {"0x1p3", false, 0},
    {"\t1", false, 0},
};

// The point is now the thousand separator, yet 1.000,5 is refused: parsing takes no thousand
// separators at all.
const FloatCase kCommaFloats[] = {
    {"1,5", true, 1.5},
    {"-0,25", true, -0.25},
    {" 1,5E2 ", true, 150.0},
    {"3", true, 3.0},
    {"1.5", false, 0},
    {"1.000,5", false, 0},
};

// Takes a half-open range, so tables of different lengths share one check. Refused texts go
// through both forms: TryStrToFloat must return false and leave the value alone, and StrToFloat
// must raise.
void CheckFloatCases(const FloatCase* begin, const FloatCase* end, const FormatSettings& s) {
  for (const FloatCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->text);
    double value = 999.0;
    // A failed ASSERT leaves this helper, so the remaining rows of the table are not run.
    ASSERT_EQ(TryStrToFloat(c->text, value, s), c->ok);
    if (c->ok) {
      EXPECT_EQ(value, c->value);
    } else {
      EXPECT_EQ(value, 999.0);
      EXPECT_THROW(StrToFloat(c->text, s), EConvertError);
    }
  }
}

TEST(StrToFloat, DotSeparatorTable) {
  CheckFloatCases(std::begin(kDotFloats), std::end(kDotFloats), FormatSettings{});
}

TEST(StrToFloat, CommaSeparatorTable) {
  CheckFloatCases(std::begin(kCommaFloats), std::end(kCommaFloats), CommaSettings());
}

TEST(StrToFloat, UsesTheGlobalSettingsByDefault) {
  // The settings are shared by the whole process, so the test starts from the defaults and puts
  // them back at the end; a leftover comma would change the results of later calls that pass no
  // settings.
  ResetGlobalFormatSettings();
  EXPECT_EQ(StrToFloat("2.5"), 2.5);
  GlobalFormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("2,5"), 2.5);
  EXPECT_THROW(StrToFloat("2.5"), EConvertError);
  ResetGlobalFormatSettings();
}

TEST(StrToFloat, FailureMessageNamesTheText) {
  try {
    StrToFloat("abc");
    FAIL() << "no error raised";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
  }
}

TEST(StrToFloat, NegativeUnderflowKeepsItsSign) {
  double value = 1.0;
  ASSERT_TRUE(TryStrToFloat("-1e-999", value, FormatSettings{}));
  EXPECT_EQ(value, 0.0);
  // -0.0 and 0.0 compare equal, so only the sign bit shows that the sign was kept.
  EXPECT_TRUE(std::signbit(value));
}

struct FloatText {
  double value;
  const char* text;
};

// At most 15 significant digits are written, which turns 0.1 + 0.2 into 0.3. Rounding comes before
// the choice of form: 999999999999999.5 rounds up to 1E15 and so takes the exponent form, while
// 999999999999999 stays plain. At the small end, 0.00001 is still plain and 0.0000099999 is not.
// Negative zero loses its sign.
const FloatText kFloatTexts[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1.0, "1"},
    {-1.0, "-1"},
    {1.5, "1.5"},
    {100.0, "100"},
    {0.1, "0.1"},
    {0.3, "0.3"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {123456789012345.0, "123456789012345"},
    {999999999999999.0, "999999999999999"},
    {1e15, "1E15"},
    {1234567890123456.0, "1.23456789012346E15"},
    {9999999999999999.0, "1E16"},
    {1e20, "1E20"},
    {-2.5e-7, "-2.5E-7"},
    {1.5e-7, "1.5E-7"},
    {0.00001, "0.00001"},
    {0.000015, "0.000015"},
    {0.0000099999, "9.9999E-6"},
    {1e-300, "1E-300"},
    {1.7976931348623157e308, "1.79769313486232E308"},
    {4.9406564584124654e-324, "4.94065645841247E-324"},
    {12.5, "12.5"},
    {-1234.5678, "-1234.5678"},
    // Exactly halfway at the 15th digit: away from zero, like every formatted number.
    {1000000000000.125, "1000000000000.13"},
    {100000000000000.5, "100000000000001"},
    {-100000000000000.5, "-100000000000001"},
    {999999999999999.5, "1E15"},
    {1000000000000005.0, "1.00000000000001E15"},
    {2.384185791015625e-7, "2.38418579101563E-7"},  // 2^-22
    // The 16th digit is a 5 only after rounding: the value lies off the half.
    {0.1000000000000005, "0.100000000000001"},  // 0.10000000000000050515...
    {0.10000000000000049, "0.1"},                // 0.10000000000000049127...
    {1000000000000.1251, "1000000000000.13"},
    {1000000000000.1249, "1000000000000.12"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

TEST(FloatToStr, GeneralFormatTable) {
  const FormatSettings dot;
  for (const FloatText& c : kFloatTexts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatToStr(c.value, dot), c.text);
  }
}

TEST(FloatToStr, UsesTheDecimalSeparatorOfTheSettings) {
  const FormatSettings comma = CommaSettings();
  EXPECT_EQ(FloatToStr(1.5, comma), "1,5");
  // The exponent form takes its separator from the settings as well.
  EXPECT_EQ(FloatToStr(-2.5e-7, comma), "-2,5E-7");
  EXPECT_EQ(FloatToStr(1234567.0, comma), "1234567") << "no thousand separators";
}

struct FixedText {
  double value;
  int decimals;
  const char* text;
};

// A value is a true half only if binary can hold it: 0.125 is 1/8, or 12.5 hundredths, and goes to
// 0.13, while 2.675 is stored slightly lower and goes to 2.67. Doubles above 2^53 are at least 2
// apart, so the literal 12345678901234567 is already ...568 before any formatting.
const FixedText kFixedTexts[] = {
    // Exact halves go away from zero.
    {0.125, 2, "0.13"},
    {2.5, 0, "3"},
    {11.625, 2, "11.63"},
    {-0.5, 0, "-1"},
    {-11.625, 2, "-11.63"},
    {0.375, 2, "0.38"},
    {3.5, 0, "4"},
    {9.5, 0, "10"},
    {-99.5, 0, "-100"},
    {0.0078125, 6, "0.007813"},  // 2^-7
    {-0.0078125, 6, "-0.007813"},
    {562949953421312.125, 2, "562949953421312.13"},  // 2^49 + 1/8: the last bit is the half
    {1.5, 0, "2"},
    // Not halves: the exact value of the double decides.
    {1.005, 2, "1.00"},  // 1.00499999999999989...
    {2.675, 2, "2.67"},  // 2.67499999999999982...
    {1.015, 2, "1.01"},  // 1.01499999999999990...
    {0.125, 3, "0.125"},
    {2.5, 2, "2.50"},
    {0.124999, 2, "0.12"},
    {12.5, 2, "12.50"},
    {1e22, 2, "10000000000000000000000.00"},
    {12345678901234567.0, 2, "12345678901234568.00"},
    // Zero and values that round to it carry no sign.
    {0.0, 2, "0.00"},
    {-0.0, 2, "0.00"},
    {-0.004, 2, "0.00"},
    {-0.25, 0, "0"},
    {0.0, 0, "0"},
    {std::numeric_limits<double>::quiet_NaN(), 2, "NAN"},
    {std::numeric_limits<double>::infinity(), 2, "INF"},
    {-std::numeric_limits<double>::infinity(), 0, "-INF"},
};

TEST(FloatToFixed, RoundsExactHalvesAwayFromZero) {
  const FormatSettings dot;
  for (const FixedText& c : kFixedTexts) {
    SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals));
    EXPECT_EQ(FloatToFixed(c.value, c.decimals, dot), c.text);
  }
}

TEST(FloatToFixed, UsesTheDecimalSeparatorAndKeepsTheDecimalsWithinBounds) {
  EXPECT_EQ(FloatToFixed(11.625, 2, CommaSettings()), "11,63");
  // A negative number of decimals counts as 0, so the half in 2.5 still rounds to 3.
  EXPECT_EQ(FloatToFixed(2.5, -3, FormatSettings{}), "3");
  const std::string many = FloatToFixed(0.1, 10000, FormatSettings{});
  // The request for 10000 decimals is cut to the limit; the 2 stands for the leading "0.".
  EXPECT_EQ(many.size(), 2u + kMaxFixedDecimals);
  EXPECT_EQ(many.substr(0, 22), "0.10000000000000000555");  // the double's exact digits
  // The largest double has 309 digits before the separator, and the minus sign makes 310. With 0
  // decimals no separator is written.
  EXPECT_EQ(FloatToFixed(-1.7976931348623157e308, 0, FormatSettings{}).size(), 310u);
}

TEST(FloatToStr, RoundTripsValuesOf15SignificantDigits) {
  const double values[] = {0.1,      0.7,       1.1,      3.14159265358979, 1e-5, 1.5e-7,
                           123.456,  -987654.321, 1e14,   12345678901234.5, 1e15, 2.5e100,
                           1e-100,   6.02214076e23, -0.000123, 99.99,      1e300, 0.2};
  const FormatSettings comma = CommaSettings();
  for (double v : values) {
    SCOPED_TRACE(v);
    // The comparison is exact, which works because a decimal of up to 15 significant digits
    // survives the trip through a double. Each text must be read with the settings that wrote it,
    // since the comma form is refused under a point.
    EXPECT_EQ(StrToFloat(FloatToStr(v, FormatSettings{}), FormatSettings{}), v);
    EXPECT_EQ(StrToFloat(FloatToStr(v, comma), comma), v);
  }
}

// ---------------------------------------------------------------------------------
// ASCII text helpers

TEST(CaseMapping, ChangesOnlyAsciiLetters) {
  const std::string mixed = "abcXYZ 09_\xE4\xC4\xFF";
  // The bytes E4 and C4 are a lower and upper case pair in Windows-1252, yet they stay as they
  // are; the string list search, by contrast, does match such pairs.
  EXPECT_EQ(UpperCase(mixed), "ABCXYZ 09_\xE4\xC4\xFF");
  EXPECT_EQ(LowerCase(mixed), "abcxyz 09_\xE4\xC4\xFF");
  EXPECT_EQ(UpperCase(""), "");
  // The explicit length keeps the zero byte in the string, and the letter after it must still be
  // mapped.
  EXPECT_EQ(UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(CompareText, IgnoresAsciiCaseAndOrdersBytesUnsigned) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // As a signed char, E4 would be negative and sort before "z"; compared unsigned it comes after.
  // "[" lies between the upper and lower case letters, so its row shows which case is used: it is
  // above "A" but would be below "a". A text that is the start of another sorts first.
  const Case cases[] = {
      {"abc", "ABC", 0},   {"", "", 0},        {"abc", "abd", -1}, {"ABD", "abc", 1},
      {"ab", "abc", -1},   {"abc", "ab", 1},   {"", "a", -1},      {"z", "\xE4", -1},
      {"\xE4", "\xC4", 1}, {"[", "a", 1},  // compared in upper case: "[" > "A"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int r = CompareText(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because only its sign is checked, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    EXPECT_EQ(SameText(c.a, c.b), c.sign == 0);
  }
}

TEST(Trim, RemovesBlanksAndControlCharactersOnly) {
  // The blank between the letters stays; only the ends are cut.
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  // The explicit length keeps the leading zero byte, which is trimmed like any other control
  // character.
  EXPECT_EQ(Trim(std::string("\0x\x01", 3)), "x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  // A0 is the no-break space in Windows-1252, but trimming does not count it as a blank.
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0") << "bytes above 127 are text";
  EXPECT_EQ(TrimLeft("  x  "), "x  ");
  EXPECT_EQ(TrimRight("  x  "), "  x");
}

}  // namespace
