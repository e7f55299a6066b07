// Time stamps: a date-time split into a day number and the milliseconds since
// midnight, the form in which the dataset layer hands date, time and date-time field
// values to its fields.
//
// Day 1 is 1 January of year 1; day 693594 (DateDelta) is 30 December 1899, day 0 of
// TDateTime. A date-time field's value in a field buffer is the time stamp as one
// double counting milliseconds (TimeStampToMSecs); a date field's value is the day
// number, a time field's value the milliseconds.
//
// Every conversion checks its range (years 1 to 9999, times 0 to 86399999 ms) and
// raises EConvertError instead of producing another date: NaN, infinite and huge
// values never reach an integer cast.
#pragma once

#include <cstdint>

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

struct TTimeStamp {
  std::int32_t Time = 0;  // milliseconds since midnight, 0 .. 86399999
  std::int32_t Date = 0;  // day number, 1 = 1 January of year 1
};

inline constexpr std::int32_t DateDelta = 693594;
inline constexpr std::int32_t MSecsPerDay = 86400000;
// Day number of 31 December 9999, the last day a time stamp may hold.
inline constexpr std::int32_t MaxTimeStampDate = 3652059;

// REQUIRES nothing. The time is rounded to the nearest millisecond (a time that rounds
// to midnight moves to the next day). NaN, infinities and values outside years 1 to
// 9999 raise EConvertError "Invalid date/time value".
TTimeStamp DateTimeToTimeStamp(TDateTime value);

// REQUIRES nothing. A stamp whose date is outside 1..MaxTimeStampDate or whose time is
// outside 0..MSecsPerDay-1 raises EConvertError "'<time>.<date>' is not a valid timestamp".
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);

// Milliseconds since the start of day 1 as a double; the stamp must be valid (as above).
double TimeStampToMSecs(const TTimeStamp& stamp);

// The inverse: the count is rounded to the nearest millisecond; NaN, infinite, negative
// or too large counts (beyond 31 December 9999) raise EConvertError "Invalid date/time value".
TTimeStamp MSecsToTimeStamp(double msecs);

// The two steps a date-time field's value takes between a stored TDateTime and its
// buffer form, done in one call each: TimeStampToMSecs(DateTimeToTimeStamp(value)) and
// TimeStampToDateTime(MSecsToTimeStamp(msecs)), with the same results and errors.
double DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(double msecs);
// The whole round trip MSecsToDateTime(DateTimeToMSecs(value)) in one step, with the
// same result and errors: the value with its time rounded to the millisecond.
TDateTime RoundDateTimeToMSecs(TDateTime value);

// True when the stamp lies in the valid range above.
bool IsValidTimeStamp(const TTimeStamp& stamp);
