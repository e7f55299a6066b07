// Date-time values in the class library's convention: a double counting days since
// 1899-12-30 (day 0), the fraction being the time of day. For days before day 0 the
// integral part is negative and the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00). Years run from 1 to 9999.
//
// Text forms follow the process-wide FormatSettings (ShortDateFormat "m/d/yyyy" and
// LongTimeFormat "h:nn:ss" by default).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/FormatSettings.h"

using TDateTime = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

// REQUIRES nothing; invalid parts fail (Try* returns false, the others raise
// EConvertError "Invalid argument to date encode" / "Invalid argument to time encode").
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// Splits a value into its parts; the time is rounded to the nearest millisecond, and a
// time that rounds up to midnight belongs to the next day (on 9999-12-31 it stays at
// 23:59:59.999). Values that are not finite or lie outside years 1..9999 give all parts
// 0 (never undefined behaviour).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday; 0 when not decodable

// Parsing. A date is three numbers (or two: day and month in the order of the short
// date format, current year) separated by the date separator, in the order of
// ShortDateFormat (m-d-y, d-m-y or y-m-d; the first of the letters d, m, y decides),
// a year of one or two digits placed by TwoDigitYearCenturyWindow; a time is hours,
// minutes and optional seconds separated by the time separator, then optionally the
// decimal separator and 1 to 3 digits of a fraction of a second (".5" is 500 ms), with
// an optional AM/PM word (TimeAMString/TimePMString, "AM"/"PM", "A"/"P", any case)
// after or before it. Blanks (spaces) may surround every part. A date-time is a date,
// blanks, then a time; a date alone, or a time alone (on day 0), is accepted too.
// Failures raise EConvertError "'<text>' is not a valid date" / "... valid time" /
// "... valid date and time".
bool TryStrToDate(std::string_view text, TDateTime& value,
                  const FormatSettings& settings = GlobalFormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& value,
                  const FormatSettings& settings = GlobalFormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime& value,
                      const FormatSettings& settings = GlobalFormatSettings());
TDateTime StrToDate(std::string_view text, const FormatSettings& settings = GlobalFormatSettings());
TDateTime StrToTime(std::string_view text, const FormatSettings& settings = GlobalFormatSettings());
TDateTime StrToDateTime(std::string_view text,
                        const FormatSettings& settings = GlobalFormatSettings());

// Formatting with the class library's specifiers: c, d, dd, ddd, dddd, ddddd (short
// date), dddddd (long date), m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz,
// t (short time), tt (long time), am/pm, a/p, ampm, / (date separator), : (time
// separator), 'quoted' and "quoted" literals. m after h is minutes. An empty format
// means "c". Formats named inside settings expand one level deep only. A value that
// does not decode is written with zero parts and no names.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings = GlobalFormatSettings());
std::string DateToStr(TDateTime value, const FormatSettings& settings = GlobalFormatSettings());
std::string TimeToStr(TDateTime value, const FormatSettings& settings = GlobalFormatSettings());
// Date, then the time unless it is exactly midnight.
std::string DateTimeToStr(TDateTime value,
                          const FormatSettings& settings = GlobalFormatSettings());
