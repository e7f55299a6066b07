// Tests of date-time values: encoding and decoding at the calendar's edges (years 1 and
// 9999, leap days, days before day 0), rounding to the millisecond with its carry into
// the next day, values that cannot be decoded, parsing under month-, day- and year-first
// settings, times with AM/PM, the format letters, and text round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

namespace {

// Most checks are tables whose rows go through the Try form of a function, with the output preset
// to an odd value so that a failed call can be seen to leave it alone. A value counts days from
// 1899-12-30, and the fraction is the time of day even before that date, so negative days subtract
// their time. The encoding tests pin literal numbers first, and the parsing tests then use
// EncodeDate and EncodeTime for their expected values. Settings are mostly passed in explicitly;
// one test changes the global ones and resets them. Texts with short or absent years depend on the
// current year, which is read here from the local clock.
int ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

FormatSettings DayFirst() {
  FormatSettings s;
  // The format decides the order of the parts and DateSeparator decides which sign the parser
  // accepts, so both are set together: here 5.2 is 5 February and 2/1/2000 is refused.
  s.ShortDateFormat = "dd.mm.yyyy";
  s.DateSeparator = '.';
  return s;
}

FormatSettings YearFirst() {
  FormatSettings s;
  s.ShortDateFormat = "yyyy-mm-dd";
  s.DateSeparator = '-';
  return s;
}

struct Parts {
  int year, month, day, hour, minute, second, msec;
};

Parts Decode(TDateTime value) {
  // Date and time are decoded by separate calls, so when rounding carries past midnight both must
  // apply the same carry, or the parts would name a moment one day off.
  Parts p{};
  DecodeDate(value, p.year, p.month, p.day);
  DecodeTime(value, p.hour, p.minute, p.second, p.msec);
  return p;
}

void ExpectParts(TDateTime value, const Parts& expected) {
  const Parts p = Decode(value);
  EXPECT_EQ(p.year, expected.year);
  EXPECT_EQ(p.month, expected.month);
  EXPECT_EQ(p.day, expected.day);
  EXPECT_EQ(p.hour, expected.hour);
  EXPECT_EQ(p.minute, expected.minute);
  EXPECT_EQ(p.second, expected.second);
  EXPECT_EQ(p.msec, expected.msec);
}

// ---------------------------------------------------------------------------------
// Calendar

TEST(Calendar, LeapYearsAndMonthLengths) {
  struct Case {
    int year, month, days;
  };
  // 1900 is divisible by 100 but not by 400 and has 28 days in February, while 1600 and 2000 have
  // 29. Months 0 and 13 give 0 days instead of an error.
  const Case cases[] = {{2000, 2, 29}, {1900, 2, 28}, {2004, 2, 29}, {2023, 2, 28},
                        {1600, 2, 29}, {1, 2, 28},    {9999, 12, 31}, {2023, 4, 30},
                        {2023, 1, 31}, {2023, 0, 0},  {2023, 13, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
}

TEST(EncodeDate, KnownDayNumbers) {
  struct Case {
    int year, month, day;
    double value;
  };
  // 1900-03-01 is day 61: 1 January is day 2, plus 31 and 28 days, so there is no 29 February in
  // 1900. Whole day numbers are exact in a double, which allows plain equality below.
  const Case cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},     {1899, 12, 29, -1},
      {1900, 3, 1, 61},      {1970, 1, 1, 25569},    {2000, 2, 29, 36585}, {2024, 2, 29, 45351},
      {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
    ExpectParts(c.value, {c.year, c.month, c.day, 0, 0, 0, 0});
  }
}

TEST(EncodeDate, RejectsPartsOutsideTheCalendar) {
  struct Case {
    int year, month, day;
  };
  const Case cases[] = {{0, 1, 1},    {10000, 1, 1}, {-5, 1, 1},   {2023, 2, 29}, {1900, 2, 29},
                        {2000, 13, 1}, {2000, 0, 1}, {2000, 1, 0}, {2000, 4, 31}, {2000, 1, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    TDateTime value = 123.0;
    EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day, value));
    EXPECT_EQ(value, 123.0);
    try {
      EncodeDate(c.year, c.month, c.day);
      // ADD_FAILURE records the failure and goes on to the next row, where FAIL would leave the
      // test.
      ADD_FAILURE() << "no error raised";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
  }
}

// Walks every day of years 1 to 9999 in calendar order: consecutive day numbers, the
// same parts back, and weekdays in an unbroken cycle.
TEST(EncodeDate, EveryDayOfTheCalendarRoundTrips) {
  double expected = -693593;
  int expectedWeekday = 2;  // 0001-01-01 was a Monday
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        TDateTime value = 0;
        // The loop covers more than three and a half million days, so ASSERT stops at the first
        // mismatch instead of reporting every later day as well.
        ASSERT_TRUE(TryEncodeDate(y, m, d, value));
        ASSERT_EQ(value, expected) << y << "-" << m << "-" << d;
        int yy = 0, mm = 0, dd = 0;
        DecodeDate(value, yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
        ASSERT_EQ(DayOfWeek(value), expectedWeekday) << y << "-" << m << "-" << d;
        expected += 1;
        // Weekdays run from 1 for Sunday to 7 for Saturday: 2 becomes 3, and 7 % 7 + 1 wraps to 1.
        expectedWeekday = expectedWeekday % 7 + 1;
      }
    }
  }
  // The counter was raised once more after 9999-12-31, so it ends one past that day's number,
  // 2958465.
  EXPECT_EQ(expected, 2958466);
}

TEST(DayOfWeek, KnownDays) {
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30, Saturday
  EXPECT_EQ(DayOfWeek(1), 1);                        // Sunday
  // The day part is cut toward zero: -1.25 belongs to day -1, a Friday. Rounding down would give
  // day -2, a Thursday.
  EXPECT_EQ(DayOfWeek(-1.25), 6);                    // 1899-12-29, Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(2003, 2, 5)), 4);   // Wednesday
  // 0 lies outside 1 to 7 and marks a value without a weekday.
  EXPECT_EQ(DayOfWeek(std::nan("")), 0);
}

// ---------------------------------------------------------------------------------
// Times and decoding

TEST(EncodeTime, ValidAndInvalidParts) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0.0);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // The latest time stays below 1, so adding a time to a day number does not reach the next day.
  EXPECT_LT(EncodeTime(23, 59, 59, 999), 1.0);
  struct Case {
    int hour, minute, second, msec;
  };
  const Case bad[] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, -1, 0, 0},
                      {0, 0, 60, 0}, {0, 0, 0, 1000}, {0, 0, 0, -1}};
  for (const Case& c : bad) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                 std::to_string(c.second) + "." + std::to_string(c.msec));
    TDateTime value = 9.0;
    EXPECT_FALSE(TryEncodeTime(c.hour, c.minute, c.second, c.msec, value));
    EXPECT_EQ(value, 9.0);
  }
  try {
    EncodeTime(25, 0, 0, 0);
    FAIL() << "no error raised";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to time encode");
  }
}

// One millisecond short of midnight after rounding half a millisecond each way.
constexpr double kAlmostMidnight = 86399999.6 / 86400000.0;

TEST(Decode, EdgeValues) {
  struct Case {
    const char* name;
    double value;
    Parts parts;
  };
  // These have no calendar day and must decode to zeros. Converting such a double to an integer is
  // undefined in C++, so they cannot simply be cast.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // kAlmostMidnight is 86399999.6 ms, which rounds to a full day of 86400000. Added to day 1 it
  // therefore becomes day 2 at 00:00, and subtracted from day -1 it becomes day 0 at 00:00. The
  // last day has no successor, so there the result is held at 23:59:59.999. By contrast, 1.4999 ms
  // rounds down to 1 ms and carries nothing.
  const Case cases[] = {
      {"day 0", 0, {1899, 12, 30, 0, 0, 0, 0}},
      {"noon of day 0", 0.5, {1899, 12, 30, 12, 0, 0, 0}},
      {"before day 0: fraction is the time", -1.25, {1899, 12, 29, 6, 0, 0, 0}},
      {"negative fraction of day 0", -0.25, {1899, 12, 30, 6, 0, 0, 0}},
      {"first day, noon", -693593.5, {1, 1, 1, 12, 0, 0, 0}},
      {"last day", 2958465.75, {9999, 12, 31, 18, 0, 0, 0}},
      {"rounds up into the next day", 1 + kAlmostMidnight, {1900, 1, 1, 0, 0, 0, 0}},
      {"rounds up into the next day before day 0", -1 - kAlmostMidnight,
       {1899, 12, 30, 0, 0, 0, 0}},
      {"last moment stays on the last day", 2958465 + kAlmostMidnight,
       {9999, 12, 31, 23, 59, 59, 999}},
      {"rounds to the nearest millisecond", 1 + 1.4999 / 86400000, {1899, 12, 31, 0, 0, 0, 1}},
      {"after the last day", 2958466, {0, 0, 0, 0, 0, 0, 0}},
      {"before the first day", -693594, {0, 0, 0, 0, 0, 0, 0}},
      {"huge", 1e300, {0, 0, 0, 0, 0, 0, 0}},
      {"huge negative", -1e300, {0, 0, 0, 0, 0, 0, 0}},
      {"NaN", nan, {0, 0, 0, 0, 0, 0, 0}},
      {"infinity", inf, {0, 0, 0, 0, 0, 0, 0}},
      {"minus infinity", -inf, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectParts(c.value, c.parts);
  }
}

// Every second of a day with a varying millisecond, on a day after day 0 and on one
// before it, decodes to the parts it was encoded from.
TEST(Decode, TimesRoundTripOnBothSidesOfDayZero) {
  const double days[] = {0, 45000, -1000};
  for (double day : days) {
    for (int s = 0; s < 86400; ++s) {
      // 7 and 1000 share no factor, so the milliseconds run through all values from 0 to 999.
      // Second 3725 becomes 01:02:05.075.
      const int msec = (s * 7) % 1000;
      const TDateTime time = EncodeTime(s / 3600, s / 60 % 60, s % 60, msec);
      // Before day 0 the time moves the value away from zero: 06:00 on day -1000 is -1000.25, not
      // -999.75.
      const TDateTime value = day >= 0 ? day + time : day - time;
      int h = 0, n = 0, sec = 0, ms = 0;
      DecodeTime(value, h, n, sec, ms);
      ASSERT_TRUE(h == s / 3600 && n == s / 60 % 60 && sec == s % 60 && ms == msec)
          << "day " << day << " second " << s;
    }
  }
}

// ---------------------------------------------------------------------------------
// Parsing dates

struct DateCase {
  const char* text;
  bool ok;
  // Read only when ok is true; rows that must fail fill these with zeros.
  int year, month, day;
};

void CheckDates(const DateCase* begin, const DateCase* end, const FormatSettings& s) {
  for (const DateCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string("\"") + c->text + "\"");
    TDateTime value = -7.0;
    // ASSERT_EQ returns from this helper, which must therefore be void. The remaining rows are
    // skipped, but the calling test continues.
    ASSERT_EQ(TryStrToDate(c->text, value, s), c->ok);
    if (c->ok) {
      EXPECT_EQ(value, EncodeDate(c->year, c->month, c->day));
    } else {
      EXPECT_EQ(value, -7.0);
    }
  }
}

TEST(StrToDate, MonthFirstSettings) {
  // Integer division drops the last two digits, so 2024 gives 2000. Under the default settings a
  // year of one or two digits is added to this, which makes 99 the end of the current century,
  // while 0005 has four digits and means year 5.
  const int century = ThisYear() / 100 * 100;
  const DateCase cases[] = {
      {"2/29/2000", true, 2000, 2, 29},
      {" 12/31/1999 ", true, 1999, 12, 31},
      {"1 / 2 / 2003", true, 2003, 1, 2},
      {"1/2/2003/", true, 2003, 1, 2},
      {"01/02/0005", true, 5, 1, 2},
      {"1/1/1", true, century + 1, 1, 1},
      {"1/1/99", true, century + 99, 1, 1},
      {"1/1/00", true, century, 1, 1},
      {"12/31/9999", true, 9999, 12, 31},
      {"1/1/0001", true, 1, 1, 1},
      {"1/2", true, ThisYear(), 1, 2},
      {"2/30/2000", false, 0, 0, 0},
      {"2/29/1900", false, 0, 0, 0},
      {"13/1/2000", false, 0, 0, 0},
      {"0/1/2000", false, 0, 0, 0},
      {"1/1/0000", false, 0, 0, 0},
      {"1/1/10000", false, 0, 0, 0},
      {"1/2/3/4", false, 0, 0, 0},
      {"1//2003", false, 0, 0, 0},
      {"1-2-2003", false, 0, 0, 0},
      {"1/2/2003x", false, 0, 0, 0},
      {"1/2/2003 10:00", false, 0, 0, 0},
      {"-1/2/2003", false, 0, 0, 0},
      {"1", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"  ", false, 0, 0, 0},
  };
  CheckDates(std::begin(cases), std::end(cases), FormatSettings{});
}

TEST(StrToDate, DayFirstSettings) {
  // 12.31.1999 must fail: the parser keeps to the order of the settings and does not swap day and
  // month to rescue a date.
  const DateCase cases[] = {
      {"29.02.2000", true, 2000, 2, 29},
      {"31.12.1999", true, 1999, 12, 31},
      {"5.2", true, ThisYear(), 2, 5},
      {"12.31.1999", false, 0, 0, 0},
      {"2/1/2000", false, 0, 0, 0},
  };
  CheckDates(std::begin(cases), std::end(cases), DayFirst());
}

TEST(StrToDate, YearFirstSettings) {
  const int century = ThisYear() / 100 * 100;
  // With two numbers the year is the one left out, so 3-4 is 4 March. In 29-02-2000 the last
  // number is the day, and 2000 is out of range.
  const DateCase cases[] = {
      {"2000-02-29", true, 2000, 2, 29},
      {"0001-01-01", true, 1, 1, 1},
      {"99-1-2", true, century + 99, 1, 2},
      {"3-4", true, ThisYear(), 3, 4},
      {"2000-29-02", false, 0, 0, 0},
      {"29-02-2000", false, 0, 0, 0},
  };
  CheckDates(std::begin(cases), std::end(cases), YearFirst());
}

TEST(StrToDate, OrderComesFromTheFirstDateLetter) {
  struct Case {
    const char* format;
    int year, month, day;
  };
  // "1/2/3" under each format; a 1-digit year lands in the current century.
  const int century = ThisYear() / 100 * 100;
  // Letter case in the format does not matter, and an empty format falls back to month first.
  const Case cases[] = {{"m/d/yyyy", century + 3, 1, 2},  {"M/D/YY", century + 3, 1, 2},
                        {"d/m/yy", century + 3, 2, 1},    {"'day' dd/mm/yyyy", century + 3, 2, 1},
                        {"yy/mm/dd", century + 1, 2, 3},  {"", century + 3, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    FormatSettings s;
    s.ShortDateFormat = c.format;
    EXPECT_EQ(StrToDate("1/2/3", s), EncodeDate(c.year, c.month, c.day));
  }
}

TEST(StrToDate, TwoDigitYearsFollowTheCenturyWindow) {
  FormatSettings s;
  s.TwoDigitYearCenturyWindow = 50;
  const int base = ThisYear() - 50;
  // The last two samples are the first and last year of the window, where an error of one would
  // move the result by a century.
  const int samples[] = {0, 1, 49, 50, 99, base % 100, (base + 99) % 100};
  for (int yy : samples) {
    SCOPED_TRACE(yy);
    // If base is 1974, then 74 stays 1974, 0 gives (0 - 74 + 100) % 100 = 26 and so 2000, and 73
    // gives 99 and so 2073. Adding 100 keeps the left side of % from going negative.
    const int expected = base + ((yy - base % 100) + 100) % 100;
    ASSERT_GE(expected, base);
    ASSERT_LE(expected, base + 99);
    EXPECT_EQ(StrToDate("6/15/" + std::to_string(yy), s), EncodeDate(expected, 6, 15));
  }
  EXPECT_EQ(StrToDate("6/15/0050", s), EncodeDate(50, 6, 15)) << "four digits are taken as written";
}

TEST(StrToDate, FailureMessageAndGlobalDefaults) {
  // The global settings outlive a test, so start from the defaults whatever ran before in this
  // process.
  ResetGlobalFormatSettings();
  EXPECT_EQ(StrToDate("2/29/2000"), 36585);
  GlobalFormatSettings() = DayFirst();
  EXPECT_EQ(StrToDate("29.02.2000"), 36585);
  // Back to slashes and month first before the failure check; under day-first settings the
  // separator alone would make the text invalid, and 30 February would not be tested.
  ResetGlobalFormatSettings();
  try {
    StrToDate("2/30/2000");
    FAIL() << "no error raised";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'2/30/2000' is not a valid date");
  }
}

// ---------------------------------------------------------------------------------
// Parsing times and date-times

struct TimeCase {
  const char* text;
  bool ok;
  int hour, minute, second, msec;
};

void CheckTimes(const TimeCase* begin, const TimeCase* end, const FormatSettings& s) {
  for (const TimeCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string("\"") + c->text + "\"");
    TDateTime value = -7.0;
    ASSERT_EQ(TryStrToTime(c->text, value, s), c->ok);
    if (c->ok) {
      // Compared exactly, so the parser must arrive at the very same double that EncodeTime gives
      // for these parts.
      EXPECT_EQ(value, EncodeTime(c->hour, c->minute, c->second, c->msec));
    } else {
      EXPECT_EQ(value, -7.0);
    }
  }
}

TEST(StrToTime, HoursMinutesSecondsAndMilliseconds) {
  // Digits after the decimal sign are a fraction of a second, not a count: .5 is 500 ms, .05 is 50
  // and .005 is 5. A fourth digit is refused, not rounded, and a fraction is accepted only after
  // seconds.
  const TimeCase cases[] = {
      {"0:00", true, 0, 0, 0, 0},
      {"12:00", true, 12, 0, 0, 0},
      {"6", true, 6, 0, 0, 0},
      {" 9:05 ", true, 9, 5, 0, 0},
      {"13:00", true, 13, 0, 0, 0},
      {"23:59:59", true, 23, 59, 59, 0},
      {"23:59:59.999", true, 23, 59, 59, 999},
      {"12:00:00.5", true, 12, 0, 0, 500},
      {"12:00:00.05", true, 12, 0, 0, 50},
      {"12:00:00.005", true, 12, 0, 0, 5},
      {"12:00:00.1234", false, 0, 0, 0, 0},
      {"12:00:00.", false, 0, 0, 0, 0},
      {"12:00.5", false, 0, 0, 0, 0},
      {"24:00", false, 0, 0, 0, 0},
      {"12:60", false, 0, 0, 0, 0},
      {"12:00:60", false, 0, 0, 0, 0},
      {"9:", false, 0, 0, 0, 0},
      {"9::00", false, 0, 0, 0, 0},
      {"9.30", false, 0, 0, 0, 0},
      {"-1:00", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  CheckTimes(std::begin(cases), std::end(cases), FormatSettings{});
}

TEST(StrToTime, AmPmSuffixesAndPrefixes) {
  // With a marker the hour must be 1 to 12, so 0 AM and 13 PM fail. 12 AM becomes hour 0, 12 PM
  // stays 12, and other PM hours gain 12. The marker may stand before or after the time, but only
  // once.
  const TimeCase cases[] = {
      {"12 AM", true, 0, 0, 0, 0},
      {"12:30 am", true, 0, 30, 0, 0},
      {"12 PM", true, 12, 0, 0, 0},
      {"1 pm", true, 13, 0, 0, 0},
      {"11:59:59 PM", true, 23, 59, 59, 0},
      {"1 P", true, 13, 0, 0, 0},
      {"1a", true, 1, 0, 0, 0},
      {"9:15 Am", true, 9, 15, 0, 0},
      {"AM 9:00", true, 9, 0, 0, 0},
      {"pm 9:00", true, 21, 0, 0, 0},
      {"0 AM", false, 0, 0, 0, 0},
      {"13 PM", false, 0, 0, 0, 0},
      {"9:00 XM", false, 0, 0, 0, 0},
      {"9:00 PM PM", false, 0, 0, 0, 0},
      {"AM", false, 0, 0, 0, 0},
  };
  CheckTimes(std::begin(cases), std::end(cases), FormatSettings{});
}

TEST(StrToTime, WordsAndSeparatorsFromTheSettings) {
  FormatSettings s;
  s.TimeAMString = "vorm";
  s.TimePMString = "nachm";
  s.TimeSeparator = '.';
  s.DecimalSeparator = ',';
  // The words from the settings match in either case, and PM still works beside them. With a dot
  // between the parts, 9.30.15,25 ends in 250 ms, while a second dot after the seconds is not a
  // decimal sign and fails.
  const TimeCase cases[] = {
      {"9.30 nachm", true, 21, 30, 0, 0},
      {"9.30 VORM", true, 9, 30, 0, 0},
      {"9 PM", true, 21, 0, 0, 0},
      {"9.30.15,25", true, 9, 30, 15, 250},
      {"9:30", false, 0, 0, 0, 0},
      {"9.30.15.25", false, 0, 0, 0, 0},
  };
  CheckTimes(std::begin(cases), std::end(cases), s);

  // Empty words must match nothing: 9:30 stays a morning time, and the built-in PM is still
  // recognised.
  FormatSettings noWords;
  noWords.TimeAMString.clear();
  noWords.TimePMString.clear();
  const TimeCase plain[] = {{"9:30", true, 9, 30, 0, 0}, {"9:30 PM", true, 21, 30, 0, 0}};
  CheckTimes(std::begin(plain), std::end(plain), noWords);
}

TEST(StrToDateTime, DateTimeDateAloneAndTimeAlone) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const double feb29 = 36585;
  const double t1345 = EncodeTime(13, 45, 0, 0);
  // The time is subtracted when the day is negative, so 06:00 on 1899-12-29 is -1 - 0.25. A time
  // alone lands on day 0. The blank between date and time is required, as 2/29/200013:45 shows.
  const Case cases[] = {
      {"2/29/2000 13:45", true, feb29 + t1345},
      {"  2/29/2000   1:45 PM  ", true, feb29 + t1345},
      {"2/29/2000 PM 1:45", true, feb29 + t1345},
      {"2/29/2000", true, feb29},
      {"13:45", true, t1345},
      {"1:45 pm", true, t1345},
      {"12/29/1899 06:00", true, -1.25},
      {"12/30/1899 06:00", true, 0.25},
      {"1/1/0001 12:00", true, -693593.5},
      {"2/29/200013:45", false, 0},
      {"2/29/2000 25:00", false, 0},
      {"2/29/2000 13:45 x", false, 0},
      {"2/30/2000 13:45", false, 0},
      {"2/29/2000x", false, 0},
      {"x 13:45", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    TDateTime value = 5.5;
    ASSERT_EQ(TryStrToDateTime(c.text, value, FormatSettings{}), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 5.5);
  }
}

TEST(StrToDateTime, FailureMessagesNameTheText) {
  const struct {
    // A call through a pointer cannot use default arguments, so the settings are passed explicitly
    // below.
    TDateTime (*parse)(std::string_view, const FormatSettings&);
    const char* message;
  } cases[] = {
      {StrToDate, "'bad' is not a valid date"},
      {StrToTime, "'bad' is not a valid time"},
      {StrToDateTime, "'bad' is not a valid date and time"},
  };
  for (const auto& c : cases) {
    try {
      c.parse("bad", FormatSettings{});
      ADD_FAILURE() << "no error raised for " << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// ---------------------------------------------------------------------------------
// Formatting

// Wednesday 2003-02-05 14:07:09.045
const TDateTime kSample = 37657 + (((14 * 60 + 7) * 60 + 9) * 1000 + 45) / 86400000.0;

struct FormatCase {
  // A run of one letter counts as one item, and a run longer than the longest form gives the same
  // text as that form: nnn gives 07 and zzzz gives 045.
  const char* format;
  const char* text;
};

// An m after an hour means minutes, even across a colon or blank, so hh:mm gives 14:07; in h d m
// the day comes between and m is the month again. An AM/PM marker turns the nearest hour to the
// 12-hour clock, so h h am/pm gives 14 2 pm, and it also works ahead of the hour. Quoted text is
// copied without any such effect, and an unclosed quote runs to the end.
const FormatCase kFormats[] = {
    {"d", "5"},           {"dd", "05"},          {"ddd", "Wed"},       {"dddd", "Wednesday"},
    {"ddddd", "2/5/2003"}, {"dddddd", "Wednesday, February 5, 2003"},
    {"m", "2"},           {"mm", "02"},          {"mmm", "Feb"},       {"mmmm", "February"},
    {"MMMM", "February"}, {"y", "03"},           {"yy", "03"},         {"yyy", "2003"},
    {"yyyy", "2003"},     {"h", "14"},           {"hh", "14"},         {"n", "7"},
    {"nn", "07"},         {"nnn", "07"},         {"s", "9"},           {"ss", "09"},
    {"z", "45"},          {"zzz", "045"},        {"zzzz", "045"},      {"t", "14:07"},
    {"tt", "14:07:09"},   {"c", "2/5/2003 14:07:09"}, {"", "2/5/2003 14:07:09"},
    {"h:m", "14:7"},      {"hh:mm", "14:07"},    {"hh mm", "14 07"},   {"h d m", "14 5 2"},
    {"mm/dd/yy", "02/05/03"},
    {"h:nn am/pm", "2:07 pm"},  {"h:nn AM/PM", "2:07 PM"},  {"h:nn Am/pM", "2:07 pM"},
    {"h a/p", "2 p"},           {"h A/P", "2 P"},           {"hh:nn ampm", "02:07 PM"},
    {"ampm h", "PM 2"},         {"h 'am/pm'", "14 am/pm"},  {"h h am/pm", "14 2 pm"},
    {"aaa", "Wed"},             {"aaaa", "Wednesday"},      {"a", "a"},
    {"'at' h \"o'clock\"", "at 14 o'clock"},                {"'open", "open"},
    {"x-q", "x-q"},
};

TEST(FormatDateTime, FormatLetterTable) {
  const FormatSettings s;
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(std::string("\"") + c.format + "\"");
    EXPECT_EQ(FormatDateTime(c.format, kSample, s), c.text);
  }
}

TEST(FormatDateTime, TwelveHourClockAtMidnightAndNoon) {
  const FormatSettings s;
  // Hours 0 and 12 both print as 12, so only the marker tells them apart.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0), s), "12:05 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0), s), "12:05 pm");
  EXPECT_EQ(FormatDateTime("h:nn ampm", EncodeTime(11, 59, 0, 0), s), "11:59 AM");
}

TEST(FormatDateTime, SeparatorsAndNamesFromTheSettings) {
  FormatSettings s = YearFirst();
  s.TimeSeparator = '.';
  // The month names are indexed from 0, so 1 is February.
  s.LongMonthNames[1] = "Februar";
  s.TimePMString = "nachm";
  // The slash and colon in a format stand for the separators of the settings and are not copied as
  // they are.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", kSample, s), "2003-02-05 14.07");
  EXPECT_EQ(FormatDateTime("mmmm ampm", kSample, s), "Februar nachm");
  EXPECT_EQ(FormatDateTime("c", kSample, s), "2003-02-05 14.07.09");
  // A zero separator writes nothing, so day 5 and month 2 run together as 52.
  s.DateSeparator = '\0';
  EXPECT_EQ(FormatDateTime("d/m", kSample, s), "52");
}

TEST(FormatDateTime, NestedFormatsExpandOnlyOneLevel) {
  FormatSettings s;
  s.ShortDateFormat = "ddddd";  // refers to itself
  s.LongTimeFormat = "tt";
  EXPECT_EQ(FormatDateTime("ddddd", kSample, s), "");
  // Date and time each expand to nothing at the inner level, which leaves just the blank that
  // joins them. Without the limit, a format naming itself would recurse without end.
  EXPECT_EQ(FormatDateTime("c", kSample, s), " ");
  EXPECT_EQ(DateToStr(kSample, s), "");
}

TEST(FormatDateTime, UndecodableValuesGiveZeroPartsWithoutNames) {
  const FormatSettings s;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Weekday and month 0 have no name, so only the two blanks of the format remain before the year.
  EXPECT_EQ(FormatDateTime("dddd mmmm yyyy", nan, s), "  0000");
  EXPECT_EQ(FormatDateTime("c", 1e300, s), "0/0/0000");
}

TEST(DateTimeToStr, DateAndTimeTextsInThreeOrders) {
  EXPECT_EQ(DateToStr(kSample, FormatSettings{}), "2/5/2003");
  EXPECT_EQ(DateToStr(kSample, DayFirst()), "05.02.2003");
  EXPECT_EQ(DateToStr(kSample, YearFirst()), "2003-02-05");
  EXPECT_EQ(DateToStr(EncodeDate(1, 1, 1), FormatSettings{}), "1/1/0001");
  EXPECT_EQ(TimeToStr(0.75, FormatSettings{}), "18:00:00");
  EXPECT_EQ(DateTimeToStr(-1.25, FormatSettings{}), "12/29/1899 6:00:00");
  EXPECT_EQ(DateTimeToStr(37657, FormatSettings{}), "2/5/2003") << "midnight shows no time";
  EXPECT_EQ(DateTimeToStr(37657 + 0.5 / 86400, FormatSettings{}), "2/5/2003")
      << "milliseconds alone do not count as a time";
}

// The texts DateTimeToStr writes parse back to the same value in every order, for days
// before and after day 0 and at the calendar's ends.
TEST(DateTimeToStr, TextsParseBackToTheSameValue) {
  const FormatSettings settings[] = {FormatSettings{}, DayFirst(), YearFirst()};
  const TDateTime days[] = {0, 1, -1, 36585, 45351, -693593, 2958465, -36522};
  // Whole seconds only, because the default texts carry no milliseconds to read back.
  const TDateTime times[] = {0, EncodeTime(6, 0, 0, 0), EncodeTime(23, 59, 59, 0),
                             EncodeTime(12, 0, 1, 0), EncodeTime(0, 0, 1, 0)};
  for (const FormatSettings& s : settings) {
    for (TDateTime day : days) {
      for (TDateTime time : times) {
        // Day 0 takes the adding branch on purpose: -0.25 would also show as 06:00 there, but
        // parsing returns 0.25 and the comparison would fail.
        const TDateTime value = day >= 0 ? day + time : day - time;
        const std::string text = DateTimeToStr(value, s);
        SCOPED_TRACE(text);
        EXPECT_EQ(StrToDateTime(text, s), value);
      }
    }
  }
}

}  // namespace
