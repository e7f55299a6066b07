// Tests of time stamps: the day delta, round trips through date-times and millisecond
// counts, the rounding carry into the next day, and the refused inputs (NaN, infinities,
// values outside years 1 to 9999) that must raise instead of reaching an integer cast,
// the rounding of half milliseconds, and the one-step forms against the steps they join.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/TimeStamp.h"

namespace {

TEST(TimeStampTest, DayZeroIsTheDayDelta) {
  const TTimeStamp s = DateTimeToTimeStamp(0.0);
  EXPECT_EQ(s.Date, 693594);
  EXPECT_EQ(s.Time, 0);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(9999, 12, 31)).Date, MaxTimeStampDate);
}

struct RoundTrip {
  TDateTime value;
  std::int32_t date;
  std::int32_t time;
};

TEST(TimeStampTest, RoundTripTable) {
  const RoundTrip cases[] = {
      {0.5, 693594, 43200000},
      {1.25, 693595, 21600000},
      {-1.25, 693593, 21600000},  // before day 0 the fraction still counts from midnight
      {36525.75, 693594 + 36525, 64800000},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.value);
    const TTimeStamp s = DateTimeToTimeStamp(c.value);
    EXPECT_EQ(s.Date, c.date);
    EXPECT_EQ(s.Time, c.time);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(s), c.value);
    const double ms = TimeStampToMSecs(s);
    const TTimeStamp back = MSecsToTimeStamp(ms);
    EXPECT_EQ(back.Date, s.Date);
    EXPECT_EQ(back.Time, s.Time);
  }
}

TEST(TimeStampTest, RoundingCarriesIntoTheNextDay) {
  const TTimeStamp s = DateTimeToTimeStamp(1.0 - 1e-10);
  EXPECT_EQ(s.Date, 693595);
  EXPECT_EQ(s.Time, 0);
}

TEST(TimeStampTest, RefusedInputsRaise) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {nan, inf, -inf, 1e300, -1e300, 2958466.0, -693594.0}) {
    SCOPED_TRACE(v);
    EXPECT_THROW(DateTimeToTimeStamp(v), EConvertError);
  }
  for (double ms : {nan, inf, -inf, 1e300, (MaxTimeStampDate + 1.0) * MSecsPerDay}) {
    SCOPED_TRACE(ms);
    EXPECT_THROW(MSecsToTimeStamp(ms), EConvertError);
  }
  EXPECT_THROW(MSecsToTimeStamp(-1), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(0), EConvertError);  // day 0 does not exist
  EXPECT_THROW(TimeStampToDateTime({-1, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime({0, 0}), EConvertError);
  EXPECT_THROW(TimeStampToMSecs({86400000, 5}), EConvertError);
  try {
    TimeStampToDateTime({7, 0});
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'7.0' is not a valid timestamp");
  }
}

TEST(TimeStampTest, OneStepConversionsMatchTheTwoSteps) {
  // The field read path uses the one-step forms: same bits, same refusals.
  for (double v : {0.0, 0.5, 1.25, -1.25, -693593.5, 1.0 - 1e-10, 36525.123456789, 2958465.9999999,
                   41000.5}) {
    SCOPED_TRACE(v);
    const double ms = DateTimeToMSecs(v);
    EXPECT_EQ(ms, TimeStampToMSecs(DateTimeToTimeStamp(v)));
    EXPECT_EQ(MSecsToDateTime(ms), TimeStampToDateTime(MSecsToTimeStamp(ms)));
    EXPECT_EQ(MSecsToDateTime(ms + 0.4), TimeStampToDateTime(MSecsToTimeStamp(ms + 0.4)));
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {nan, 2958466.0, -693594.0}) EXPECT_THROW(DateTimeToMSecs(v), EConvertError);
  for (double ms : {nan, 0.0, -1.0, (MaxTimeStampDate + 1.0) * MSecsPerDay}) {
    EXPECT_THROW(MSecsToDateTime(ms), EConvertError);
  }
}

}  // namespace

namespace {

TEST(TimeStampTest, HalfMillisecondsRoundAwayFromZero) {
  struct Case {
    double msecs;
    std::int32_t time;
  };
  const double day = MSecsPerDay;  // day 1, midnight
  for (const Case& c : std::initializer_list<Case>{{day + 0.5, 1},
                                                   {day + 1234.5, 1235},
                                                   {day + 1234.4999999, 1234},
                                                   {day + 1233.5000001, 1234},
                                                   {day + MSecsPerDay - 0.5, 0},
                                                   {day + MSecsPerDay - 0.5000001, MSecsPerDay - 1}}) {
    SCOPED_TRACE(c.msecs);
    EXPECT_EQ(MSecsToTimeStamp(c.msecs).Time, c.time);
  }
  // Times of day: half a millisecond up is the next one, a hair below stays.
  EXPECT_EQ(DateTimeToTimeStamp(1.5 / MSecsPerDay).Time, 2);
  EXPECT_EQ(DateTimeToTimeStamp(-1.0 - 1.5 / MSecsPerDay).Time, 2);
  EXPECT_EQ(DateTimeToTimeStamp(1.4999 / MSecsPerDay).Time, 1);
}

TEST(TimeStampTest, RoundingToMillisecondsMatchesTheRoundTrip) {
  // Same bits as MSecsToDateTime(DateTimeToMSecs(v)) and the same refusals, over chosen
  // values (carries to the next day, days before day 0, both ends of the range) and a
  // spread over the whole range.
  std::vector<double> values = {0.0, 0.5, 1.25, -1.25, -693593.5, -693593.9999999999,
                                1.0 - 1e-10, -1.0 + 1e-10, 36525.123456789, 2958465.9999999,
                                2958465.99999999999, 41000.5, 1e-9, -1e-9, -0.0, -0.5,
                                -693593.0, 2958465.0, 45000.99999999999,
                                12345.0 + 0.5 / MSecsPerDay, -12345.0 - 0.5 / MSecsPerDay,
                                12345.0 + 1.5 / MSecsPerDay, 7.0 + (MSecsPerDay - 0.5) / MSecsPerDay,
                                2958464.0 + (MSecsPerDay - 0.4) / MSecsPerDay,
                                2958465.0 + (MSecsPerDay - 0.4) / MSecsPerDay};
  std::uint64_t seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;  // [0, 1)
    values.push_back(-693593.999 + unit * (2958466.0 + 693593.999));
  }
  for (double v : values) {
    SCOPED_TRACE(v);
    double expected = 0;
    try {
      expected = MSecsToDateTime(DateTimeToMSecs(v));
    } catch (const EConvertError&) {
      EXPECT_THROW(RoundDateTimeToMSecs(v), EConvertError);
      continue;
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(RoundDateTimeToMSecs(v)),
              std::bit_cast<std::uint64_t>(expected));
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {nan, inf, -inf, 2958466.0, -693594.0, 1e300}) {
    SCOPED_TRACE(v);
    EXPECT_THROW(RoundDateTimeToMSecs(v), EConvertError);
  }
}

}  // namespace
