// Conversions between date-times, time stamps and millisecond counts.
//
// A TDateTime before day 0 keeps its fraction counting forward from midnight
// (-1.25 is 29 December 1899, 06:00), so the day is the truncated value and the time
// the absolute fraction; the rounding carry always moves to the next calendar day.
#include "platform/core/TimeStamp.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Exception.h"

namespace {

// The first TDateTime day after 31 December 9999.
constexpr double kDayAfterLast = MaxTimeStampDate - DateDelta + 1;  // 2958466

[[noreturn]] void InvalidDateTime() { throw EConvertError("Invalid date/time value"); }

[[noreturn]] void InvalidTimeStamp(const TTimeStamp& stamp) {
  throw EConvertError("'" + std::to_string(stamp.Time) + "." + std::to_string(stamp.Date) +
                      "' is not a valid timestamp");
}

// std::round (halves away from zero) without the library call: the difference between
// a value and its truncation is exact, and a value of 2^52 or more has no fraction.
// NaN and infinities come back as they went in.
inline double RoundHalfAway(double x) {
  const double whole = std::trunc(x);
  const double fraction = x - whole;
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

// The bodies of the conversions, inlined into the public functions and into the two
// combined ones below, so that a field value's round trip costs no calls.
inline bool ValidStamp(const TTimeStamp& stamp) {
  return stamp.Date >= 1 && stamp.Date <= MaxTimeStampDate && stamp.Time >= 0 &&
         stamp.Time < MSecsPerDay;
}

inline TTimeStamp ToTimeStamp(TDateTime value) {
  // The values before day 0 count backwards by whole days only; -693593.x is still year 1.
  if (!std::isfinite(value) || value <= -693594.0 || value >= kDayAfterLast) InvalidDateTime();
  const double day = std::trunc(value);
  const double ms = RoundHalfAway(std::fabs(value - day) * MSecsPerDay);
  TTimeStamp stamp;
  stamp.Date = static_cast<std::int32_t>(day) + DateDelta;
  stamp.Time = static_cast<std::int32_t>(ms);
  if (stamp.Time >= MSecsPerDay) {
    stamp.Time -= MSecsPerDay;
    stamp.Date += 1;
  }
  if (!ValidStamp(stamp)) InvalidDateTime();
  return stamp;
}

inline TDateTime ToDateTime(const TTimeStamp& stamp) {
  if (!ValidStamp(stamp)) InvalidTimeStamp(stamp);
  const double day = static_cast<double>(stamp.Date - DateDelta);
  const double fraction = static_cast<double>(stamp.Time) / MSecsPerDay;
  return day >= 0 ? day + fraction : day - fraction;
}

inline double ToMSecs(const TTimeStamp& stamp) {
  if (!ValidStamp(stamp)) InvalidTimeStamp(stamp);
  return static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
}

inline TTimeStamp FromMSecs(double msecs) {
  if (!std::isfinite(msecs)) InvalidDateTime();
  const double rounded = RoundHalfAway(msecs);
  const double limit = (static_cast<double>(MaxTimeStampDate) + 1) * MSecsPerDay;
  if (rounded < MSecsPerDay || rounded >= limit) InvalidDateTime();
  TTimeStamp stamp;
  stamp.Date = static_cast<std::int32_t>(std::floor(rounded / MSecsPerDay));
  stamp.Time = static_cast<std::int32_t>(rounded - static_cast<double>(stamp.Date) * MSecsPerDay);
  return stamp;
}

}  // namespace

bool IsValidTimeStamp(const TTimeStamp& stamp) { return ValidStamp(stamp); }

TTimeStamp DateTimeToTimeStamp(TDateTime value) { return ToTimeStamp(value); }

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) { return ToDateTime(stamp); }

double TimeStampToMSecs(const TTimeStamp& stamp) { return ToMSecs(stamp); }

TTimeStamp MSecsToTimeStamp(double msecs) { return FromMSecs(msecs); }

double DateTimeToMSecs(TDateTime value) { return ToMSecs(ToTimeStamp(value)); }

TDateTime MSecsToDateTime(double msecs) { return ToDateTime(FromMSecs(msecs)); }

// FromMSecs(ToMSecs(stamp)) gives back every valid stamp unchanged: the count is a whole
// number below 2^49, so it is exact, and its quotient by MSecsPerDay stays more than a
// rounding step below the next whole day. The middle steps can therefore be left out.
//
// It runs for every date-time a dataset reads, so it is ToDateTime(ToTimeStamp(value))
// written for that one purpose: inside the accepted range the truncations fit a 64-bit
// integer (so they need no library rounding), the rounded time is never negative, and the
// stamp once checked is not checked again.
TDateTime RoundDateTimeToMSecs(TDateTime value) {
  // NaN fails both comparisons, the infinities one of them.
  if (!(value > -693594.0 && value < kDayAfterLast)) InvalidDateTime();
  const auto whole = static_cast<std::int64_t>(value);  // truncated towards zero
  const double scaled = std::fabs(value - static_cast<double>(whole)) * MSecsPerDay;
  auto ms = static_cast<std::int64_t>(scaled);
  if (scaled - static_cast<double>(ms) >= 0.5) ++ms;  // halves away from zero
  TTimeStamp stamp;
  stamp.Date = static_cast<std::int32_t>(whole) + DateDelta;
  stamp.Time = static_cast<std::int32_t>(ms);
  // The accepted range puts the date in 1..MaxTimeStampDate and the time in
  // 0..MSecsPerDay: only the carry of a time rounded up to midnight can leave the stamp
  // invalid, past the last day.
  if (stamp.Time >= MSecsPerDay) {
    stamp.Time -= MSecsPerDay;
    stamp.Date += 1;
    if (stamp.Date > MaxTimeStampDate) InvalidDateTime();
  }
  const double day = static_cast<double>(stamp.Date - DateDelta);
  const double fraction = static_cast<double>(stamp.Time) / MSecsPerDay;
  return day >= 0 ? day + fraction : day - fraction;
}
