// Reading dates and times from free text in each order of day, month and year.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/convert/CorvaUtils.h"
#include "platform/core/Exception.h"

namespace {

// Feeds texts to ParseDateText and ParseTimeText and checks the value, the returned position and
// the error message. Positions count from 1, and the position where a date ends is where reading
// the time can start. A result of -1 means that nothing was found, while text that is present but
// makes no date or time raises EConvertError. Two-digit years are expected in the current century,
// which is worked out from the UTC clock, so 2031 gives 2000.
int CurrentCentury() {
  const std::chrono::year_month_day today{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return static_cast<int>(today.year()) / 100 * 100;
}

// A year below 100 stands for one written with two digits. The end lies past the last character
// read: 11 for the ten characters of 12/25/1999, but 10 for "1/2/2000 1:30 PM", where the blank
// after the date is passed as well.
struct DateCase {
  std::string text;
  std::string order;
  int year, month, day;
  int end;  // where reading stopped
};

class DateText : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateText, ReadsTheDate) {
  const DateCase& c = GetParam();
  // No case expects this value, so a parser that leaves it untouched fails the comparison.
  TDateTime value = -99999;
  EXPECT_EQ(ParseDateText(c.text, c.order, 1, value), c.end) << c.text;
  const int year = c.year < 100 ? CurrentCentury() + c.year : c.year;
  EXPECT_EQ(value, EncodeDate(year, c.month, c.day)) << c.text << " " << c.order;
}

// Beyond the six orders, the cases cover month names in any case, leading blanks, an order in
// lower case and a leap day. A day name is read as a number counted from Sunday, so Monday gives
// day 2.
INSTANTIATE_TEST_SUITE_P(
    Orders, DateText,
    ::testing::Values(DateCase{"12/25/1999", "MDY", 1999, 12, 25, 11},
                      DateCase{"25.12.99", "DMY", 99, 12, 25, 9},
                      DateCase{"1999-12-25", "YMD", 1999, 12, 25, 11},
                      DateCase{"1999 25 12", "YDM", 1999, 12, 25, 11},
                      DateCase{"12 1999 25", "MYD", 1999, 12, 25, 11},
                      DateCase{"25 1999 12", "DYM", 1999, 12, 25, 11},
                      DateCase{"12 Jan 2000", "DMY", 2000, 1, 12, 12},
                      DateCase{"  3 december 1850", "DMY", 1850, 12, 3, 18},
                      DateCase{"Monday 12 1999", "DMY", 1999, 12, 2, 15},
                      DateCase{"1/2/2000 1:30 PM", "MDY", 2000, 1, 2, 10},
                      DateCase{"2/29/2000", "mdy", 2000, 2, 29, 10},
                      DateCase{"1/2/00", "MDY", 0, 1, 2, 7}));

// Too few parts are no error: the result is -1 and the caller's value stays as it was.
TEST(DateText, FewerThanThreePartsGiveNoDate) {
  for (const char* text : {"12/25", "", "   ", "2000", "Jan 2000 "}) {
    TDateTime value = 7;
    EXPECT_EQ(ParseDateText(text, "MDY", 1, value), -1) << text;
    EXPECT_EQ(value, 7) << text;
  }
}

// The message depends on the part. One that is no integer, is empty or overflows is quoted alone,
// while numbers that form no date, such as month 13, and an unknown month name quote the whole
// text.
TEST(DateText, RefusesWhatMakesNoDate) {
  struct Bad {
    std::string text;
    std::string message;
  };
  for (const Bad& bad : {Bad{"2/30/2000", "2/30/2000 is not a valid date"},
                         Bad{"13/1/2000", "13/1/2000 is not a valid date"},
                         Bad{"xy/2/2000", "'xy' is not a valid integer value"},
                         Bad{"1/2/20x0", "'20x0' is not a valid integer value"},
                         Bad{"1/2/99999999999", "'99999999999' is not a valid integer value"},
                         Bad{"123/2/2000", "123/2/2000 is not a valid date"},
                         Bad{"1/Smarch/2000", "1/Smarch/2000 is not a valid date"},
                         Bad{"--/--/--", "'' is not a valid integer value"}}) {
    TDateTime value = 0;
    try {
      ParseDateText(bad.text, "MDY", 1, value);
      ADD_FAILURE() << bad.text << " was read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), bad.message);
    }
  }
}

// start is the position, counted from 1, where reading begins.
struct TimeCase {
  std::string text;
  int start;
  int hour, minute, second;
};

class TimeText : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeText, ReadsTheTime) {
  const TimeCase& c = GetParam();
  TDateTime value = -1;
  EXPECT_GT(ParseTimeText(c.text, c.start, value), 0) << c.text;
  EXPECT_EQ(value, EncodeTime(c.hour, c.minute, c.second, 0)) << c.text;
}

// 12 AM is hour 0 and 12 PM stays 12. In "pm 3" reading starts at the 3, yet the marker before it
// still counts and gives 15.
INSTANTIATE_TEST_SUITE_P(Times, TimeText,
                         ::testing::Values(TimeCase{"1/2/2000 1:30 PM", 10, 13, 30, 0},
                                           TimeCase{"1/2/2000 12:15 AM", 10, 0, 15, 0},
                                           TimeCase{"1/2/2000 12:15 PM", 10, 12, 15, 0},
                                           TimeCase{"23:59:58", 1, 23, 59, 58},
                                           TimeCase{"7h 5m 3s", 1, 7, 5, 3},
                                           TimeCase{"pm 3", 4, 15, 0, 0}));

// Here the value is set to 0 although no time is found, whereas ParseDateText leaves it alone.
// Position 9 is just past the eight characters.
TEST(TimeText, NothingLeftIsMidnightAndNoTime) {
  TDateTime value = 5;
  EXPECT_EQ(ParseTimeText("1/2/2000", 9, value), -1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ParseTimeText("abc   ", 4, value), -1);
}

// Every failure quotes the whole text, even an hour too large for an integer, which in a date is
// reported by its part.
TEST(TimeText, RefusesWhatMakesNoTime) {
  for (const char* text : {"25:00", "10:61", "noon", "12:00:99", "99999999999:00"}) {
    TDateTime value = 0;
    try {
      ParseTimeText(text, 1, value);
      ADD_FAILURE() << text << " was read";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string(text) + " is not a valid time");
    }
  }
}

}  // namespace
