// Tests of the six-byte real: known byte images both ways, rounding to nearest with
// ties to even and the carry into the exponent, the range boundaries, and round trips
// over many values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/common/SVcomm.h"

namespace {

using Bytes = std::array<std::uint8_t, 6>;

// Lets the ESVBError of a value out of range through to the caller, which the test over random
// doubles relies on.
Bytes ToReal48(double value) {
  Bytes out{};
  DoubleToReal48(value, out.data());
  return out;
}

double FromReal48(const Bytes& in) { return Real48ToDouble(in.data()); }

// Exponent byte 1 with an empty fraction. The byte holds the exponent plus 129, as 1.0 with its
// 0x81 shows, so 1 stands for 2^-128.
const double kSmallest = std::ldexp(1.0, -128);
// 2^40 - 1 is forty one-bits: the leading bit, which is not stored, and 39 fraction bits. Scaled
// by 2^87, the top bit weighs 2^126, which gives the exponent byte 126 + 129 = 255.
const double kLargest = std::ldexp(std::ldexp(1.0, 40) - 1, 87);  // (2 - 2^-39) x 2^126

// Byte 0 is the exponent, bytes 1 to 5 hold the fraction from its lowest byte up, and the top bit
// of byte 5 is the sign. For example, -2.75 is -1.375 x 2^1: the exponent byte is 0x82, the
// fraction 0.375 fills the seven low bits of byte 5 with 0x30, and the sign makes that 0xB0.
struct ExactCase {
  double value;
  Bytes bytes;
};

// Values a six-byte real holds exactly: they convert both ways unchanged.
const ExactCase kExact[] = {
    {4.0, {0x83, 0, 0, 0, 0, 0}},
    {1.0, {0x81, 0, 0, 0, 0, 0}},
    {0.5, {0x80, 0, 0, 0, 0, 0}},
    {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
    {1.5, {0x81, 0, 0, 0, 0, 0x40}},
    {3.0, {0x82, 0, 0, 0, 0, 0x40}},
    {100.0, {0x87, 0, 0, 0, 0, 0x48}},
    {-2.75, {0x82, 0, 0, 0, 0, 0xB0}},
    {1.0 + std::ldexp(1.0, -39), {0x81, 1, 0, 0, 0, 0}},      // lowest fraction bit
    {kSmallest, {0x01, 0, 0, 0, 0, 0}},
    {-kSmallest, {0x01, 0, 0, 0, 0, 0x80}},
    {kLargest, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
    {-kLargest, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0.0, {0, 0, 0, 0, 0, 0}},
};

TEST(Real48, ExactValuesConvertBothWays) {
  for (const ExactCase& c : kExact) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ToReal48(c.value), c.bytes);
    EXPECT_EQ(FromReal48(c.bytes), c.value);
  }
}

// Checked in one direction only, since reading the bytes back gives the rounded value. Between 1
// and 2 the last place is 2^-39, so 1 + 2^-40 lies halfway between fractions 0 and 1 and goes to
// 0, while 1 + 3 x 2^-40 lies halfway between 1 and 2 and goes to 2. At 2 - 2^-40 the fraction
// overflows: it becomes zero and the exponent byte rises from 0x81 to 0x82.
struct RoundedCase {
  const char* what;
  double value;
  Bytes bytes;
};

// Values with more than 39 fraction bits: the nearest six-byte value, ties to even.
const RoundedCase kRounded[] = {
    {"0.1", 0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {"-0.1", -0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0xCC}},
    {"pi", 3.14159265358979, {0x82, 0x21, 0xA2, 0xDA, 0x0F, 0x49}},
    {"-123.456", -123.456, {0x87, 0xFE, 0xD4, 0x78, 0xE9, 0xF6}},
    {"tie to even stays down", 1.0 + std::ldexp(1.0, -40), {0x81, 0, 0, 0, 0, 0}},
    {"tie to even goes up", 1.0 + 3 * std::ldexp(1.0, -40), {0x81, 2, 0, 0, 0, 0}},
    {"just above a tie", 1.0 + std::ldexp(1.0, -40) + std::ldexp(1.0, -52),
     {0x81, 1, 0, 0, 0, 0}},
    {"just below a tie", 1.0 + 3 * std::ldexp(1.0, -40) - std::ldexp(1.0, -52),
     {0x81, 1, 0, 0, 0, 0}},
    {"carry into the exponent", 2.0 - std::ldexp(1.0, -40), {0x82, 0, 0, 0, 0, 0}},
    {"negative carry", -(2.0 - std::ldexp(1.0, -40)), {0x82, 0, 0, 0, 0, 0x80}},
    {"carry from 254 to 255", std::ldexp(2.0 - std::ldexp(1.0, -40), 125),
     {0xFF, 0, 0, 0, 0, 0}},
    {"no carry below a tie at 254",
     std::ldexp(2.0 - std::ldexp(1.0, -39) - std::ldexp(1.0, -41), 125),
     {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
};

TEST(Real48, InexactValuesRoundToNearestEven) {
  for (const RoundedCase& c : kRounded) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToReal48(c.value), c.bytes);
  }
}

// There is nothing between zero and 2^-128, and no rounding up to it: even the double just below
// becomes zero. The sign is dropped as well, so negative values and -0.0 also give six zero bytes.
TEST(Real48, MagnitudesBelowTheSmallestBecomeZero) {
  const double below[] = {
      std::nextafter(kSmallest, 0.0), -std::nextafter(kSmallest, 0.0),
      std::ldexp(1.0, -129), std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(), -0.0, 0.0,
  };
  for (double value : below) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ToReal48(value), (Bytes{0, 0, 0, 0, 0, 0}));
  }
}

TEST(Real48, ValuesOutOfRangeRaiseAndWriteNothing) {
  // The first two values lie one double step beyond the largest six-byte value. Rounding to
  // nearest would bring them back into range, yet they raise, so the limit applies to the value
  // before rounding.
  const double outside[] = {
      std::nextafter(kLargest, 1e300), -std::nextafter(kLargest, 1e300),
      std::ldexp(1.0, 127), 1e39, -1e300,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (double value : outside) {
    SCOPED_TRACE(value);
    // Six distinct non-zero bytes make even a partial write before the error visible.
    Bytes out{1, 2, 3, 4, 5, 6};
    try {
      DoubleToReal48(value, out.data());
      ADD_FAILURE() << "no error";
    } catch (const ESVBError& e) {
      EXPECT_NE(e.Message().find(" is out of range for a Real field"), std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6}));
  }
}

TEST(Real48, OutOfRangeMessagesNameTheValue) {
  // Returns the text instead of checking it. If nothing is raised, "no error" comes back and fails
  // the comparison.
  auto messageOf = [](double value) {
    Bytes out{};
    try {
      DoubleToReal48(value, out.data());
    } catch (const ESVBError& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(messageOf(std::numeric_limits<double>::quiet_NaN()),
            "NaN is out of range for a Real field");
  EXPECT_EQ(messageOf(std::numeric_limits<double>::infinity()),
            "INF is out of range for a Real field");
  EXPECT_EQ(messageOf(-std::numeric_limits<double>::infinity()),
            "-INF is out of range for a Real field");
  EXPECT_EQ(messageOf(1e39), "1E39 is out of range for a Real field");
}

TEST(Real48, ZeroExponentMeansZeroWhateverTheOtherBytes) {
  const Bytes zeros[] = {
      {0, 0, 0, 0, 0, 0}, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0x80},
      {0, 1, 2, 3, 4, 5},
  };
  for (const Bytes& bytes : zeros) {
    const double value = FromReal48(bytes);
    EXPECT_EQ(value, 0.0);
    // Needed besides the comparison, because -0.0 == 0.0 holds. The pattern with only the sign bit
    // set must read as positive zero.
    EXPECT_FALSE(std::signbit(value));
  }
}

// Every six-byte pattern with a non-zero exponent is a double exactly and comes back
// unchanged.
TEST(Real48, EveryBytePatternSurvivesARoundTrip) {
  // The fixed seed produces the same patterns in each run, so a reported pattern number can be
  // found again.
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t draw = random();
    Bytes bytes{};
    // Byte k takes bits 8k to 8k + 7 of the draw, and the upper 16 bits stay unused.
    for (int k = 0; k < 6; ++k) bytes[k] = static_cast<std::uint8_t>(draw >> (8 * k));
    // A pattern with exponent byte 0 reads as zero and would come back as six zero bytes, whatever
    // its fraction was.
    if (bytes[0] == 0) bytes[0] = 1;
    // Equality can be demanded because the 40 significant bits fit into the 53 of a double, so
    // neither direction rounds.
    ASSERT_EQ(ToReal48(FromReal48(bytes)), bytes) << "pattern " << i;
  }
}

// A double in range converts to the nearest six-byte value: the error is at most half
// the last place, and a result exactly halfway has an even last fraction bit.
TEST(Real48, DoublesInRangeComeBackWithinHalfTheLastPlace) {
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  // These are the limits of the six-byte exponent. With a mantissa of at least 1 no value falls
  // below 2^-128, so none turns into zero here.
  std::uniform_int_distribution<int> exponent(-128, 126);
  for (int i = 0; i < 200000; ++i) {
    const int e = exponent(random);
    const double value = std::ldexp(mantissa(random), e) * (i % 2 == 0 ? 1.0 : -1.0);
    // Possible only at exponent 126 with a mantissa above 2 - 2^-39, which the draw will rarely if
    // ever produce.
    if (std::fabs(value) > kLargest) {
      EXPECT_THROW(ToReal48(value), ESVBError);
      continue;
    }
    const Bytes bytes = ToReal48(value);
    const double back = FromReal48(bytes);
    // The lowest fraction bit weighs 2^(e-39), so half of the last place is 2^(e-40).
    const double halfPlace = std::ldexp(1.0, e - 40);
    const double error = std::fabs(back - value);  // exact: both share the binade scale
    ASSERT_LE(error, halfPlace) << value;
    if (error == halfPlace) {
      // The lowest fraction bit is bit 0 of byte 1, the first byte after the exponent.
      ASSERT_EQ(bytes[1] & 1, 0) << value;
    }
    ASSERT_EQ(std::signbit(back), std::signbit(value)) << value;
  }
}

}  // namespace
