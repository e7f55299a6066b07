// The process-wide number, currency, date and time formats.
//
// Conversions between texts and numbers or date-times read these settings. They start
// with fixed defaults (decimal ".", currency "$", short date "m/d/yyyy", long time
// "h:nn:ss") and are never taken from the process locale, so a table's texts mean the
// same on every machine. The application changes them at run time where it must.
#pragma once

#include <array>
#include <string>

struct FormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string CurrencyString = "$";
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h:nn";
  std::string LongTimeFormat = "h:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Two-digit years when parsing: 0 puts them in the current century; N > 0 puts them
  // in the hundred years that start N years before the current year.
  int TwoDigitYearCenturyWindow = 0;
};

// The settings every conversion uses unless it is given others.
// Not thread-safe to change while other threads convert (the system is single-threaded).
FormatSettings& GlobalFormatSettings();

// Restores the defaults above (tests use it to undo their changes).
void ResetGlobalFormatSettings();
