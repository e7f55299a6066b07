// The fuzz target of the core library's number, date and time texts under format
// settings other than the defaults. The input's first bytes choose the settings
// (separators, short date and time formats, AM/PM words, the two-digit year window), the
// rest is a text that is parsed as a number, a date, a time and a date-time and used as
// a format. Besides not crashing, a value that parses must come back from its own text:
// a number to within the 15 digits it is written with, a date exactly, a date-time to
// the second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text, const std::string& detail) {
  std::fprintf(stderr, "core format fuzz: %s: '%.*s' %s\n", what, static_cast<int>(text.size()),
               text.data(), detail.c_str());
  std::abort();
}

struct Choice {
  FormatSettings Settings;
  bool RoundTrips = true;  // the settings write texts their own parsing reads back
};

Choice Decode(const std::uint8_t*& data, std::size_t& size) {
  const auto next = [&]() -> std::uint8_t {
    if (size == 0) return 0;
    --size;
    return *data++;
  };
  static const char kDecimal[] = {'.', ',', '\'', ';'};
  static const char kDate[] = {'/', '-', '.', ' '};
  static const char kTime[] = {':', '.', '-', 'h'};
  // "/" in a format stands for the date separator.
  static const char* const kShortDate[] = {"m/d/yyyy", "dd/mm/yyyy", "yyyy/mm/dd", "d/m/yy",
                                           "d/mm/yyyy", "yyyy/m/d"};
  static const char* const kLongTime[] = {"h:nn:ss", "hh:nn:ss", "h:nn:ss am/pm", "hh:nn:ss ampm"};
  static const char* const kAm[] = {"AM", "vorm.", "", "a"};
  static const char* const kPm[] = {"PM", "nachm.", "", "p"};
  Choice c;
  FormatSettings& s = c.Settings;
  s.DecimalSeparator = kDecimal[next() % 4];
  s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
  s.DateSeparator = kDate[next() % 4];
  s.TimeSeparator = kTime[next() % 4];
  const std::uint8_t date = next();
  s.ShortDateFormat = kShortDate[date % 6];
  const std::uint8_t time = next();
  s.LongTimeFormat = kLongTime[time % 4];
  s.ShortTimeFormat = s.LongTimeFormat.substr(0, s.LongTimeFormat.find(":ss"));
  const std::uint8_t words = next();
  s.TimeAMString = kAm[words % 4];
  s.TimePMString = kPm[words % 4];
  s.TwoDigitYearCenturyWindow = next() % 100;
  // Texts read back only where no separator doubles as another part's: a date separator
  // that is a blank (it also parts the date from the time) or equals the time or decimal
  // separator, or a two-digit year, or AM/PM
  // words that are not words, make a text that means something else.
  c.RoundTrips = s.DateSeparator != ' ' && s.DateSeparator != s.TimeSeparator &&
                 s.DateSeparator != s.DecimalSeparator &&
                 s.TimeSeparator != s.DecimalSeparator && date % 6 != 3 && words % 4 < 2;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Choice choice = Decode(data, size);
  const FormatSettings& s = choice.Settings;
  const std::string_view text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 200));

  double number = 0;
  if (TryStrToFloat(text, number, s) && std::isfinite(number)) {
    const std::string written = FloatToStr(number, s);
    double back = 0;
    if (!TryStrToFloat(written, back, s)) Fail("a number's own text does not read", text, written);
    if (std::fabs(back - number) > std::fabs(number) * 1e-14) {
      Fail("a number does not come back from its text", text, written);
    }
  }

  TDateTime date = 0;
  if (TryStrToDate(text, date, s) && choice.RoundTrips) {
    const std::string written = DateToStr(date, s);
    TDateTime back = 0;
    if (!TryStrToDate(written, back, s) || back != date) {
      Fail("a date does not come back from its text", text, written);
    }
  }

  TDateTime moment = 0;
  if (TryStrToDateTime(text, moment, s) && choice.RoundTrips) {
    const std::string written = DateTimeToStr(moment, s);
    TDateTime back = 0;
    if (!TryStrToDateTime(written, back, s) || std::fabs(back - moment) > 1.0 / 86400) {
      Fail("a date and time do not come back from their text", text, written);
    }
  }

  TDateTime time = 0;
  if (TryStrToTime(text, time, s)) TimeToStr(time, s);

  // The text as a format: any text formats any value without failing.
  for (const TDateTime value : {date, moment, 36526.75, -700000.5, 1e12}) {
    try {
      FormatDateTime(text, value, s);
    } catch (const Exception&) {
      // A value outside the calendar may be refused; it must be refused cleanly.
    }
  }
  return 0;
}
