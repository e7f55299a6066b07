// Date-time values as day counts from 1899-12-30, their parts, and their text forms.
//
// Calendar arithmetic goes through std::chrono's proleptic Gregorian civil calendar;
// day 0 is 25569 days before the Unix epoch. Every decode first splits a value into a
// whole day (truncated toward zero) and the absolute fraction as milliseconds rounded to
// the nearest, carrying a rounded-up midnight into the next calendar day; values that are
// not finite or lie outside years 1 to 9999 decode to zeros, so no input reaches an
// undefined conversion. Parsing scans the bytes left to right with the class library's
// rules (numbers, separators and AM/PM words, blanks between them); formatting walks
// the format once, expanding the nested formats (c, ddddd, dddddd, t, tt) one level deep.
#include "platform/core/DateTime.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/core/Exception.h"

namespace {

constexpr long long kMsPerDay = 86400000;
constexpr long long kDayZeroFromUnixEpoch = -25569;  // 1899-12-30
constexpr long long kFirstDay = -693593;              // 0001-01-01
constexpr long long kLastDay = 2958465;               // 9999-12-31

// ---------------------------------------------------------------------------------
// Splitting and calendar

// A value taken apart: its calendar day (relative to day 0) and the milliseconds since
// that day's midnight.
struct DayAndTime {
  long long day = 0;
  long long msOfDay = 0;
};

// Fails for values that are not finite or whose day lies outside years 1 to 9999.
// A time that rounds up to midnight moves to the next day, except on the last day,
// where it stays at 23:59:59.999 so the result remains a valid date.
bool SplitValue(TDateTime value, DayAndTime& parts) {
  if (!std::isfinite(value)) return false;
  const double whole = std::trunc(value);
  if (whole < static_cast<double>(kFirstDay) || whole > static_cast<double>(kLastDay)) {
    return false;
  }
  parts.day = static_cast<long long>(whole);
  parts.msOfDay = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
  if (parts.msOfDay >= kMsPerDay) {
    if (parts.day < kLastDay) {
      ++parts.day;
      parts.msOfDay = 0;
    } else {
      parts.msOfDay = kMsPerDay - 1;
    }
  }
  return true;
}

std::chrono::year_month_day CivilDate(long long day) {
  const std::chrono::sys_days date{std::chrono::days{day + kDayZeroFromUnixEpoch}};
  return std::chrono::year_month_day{date};
}

long long DayNumber(int year, int month, int day) {
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  return std::chrono::sys_days{date}.time_since_epoch().count() - kDayZeroFromUnixEpoch;
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Combines a date and a time of day the way values are laid out: before day 0 the
// fraction is subtracted so that its absolute value is still the time.
TDateTime CombineDateAndTime(TDateTime date, TDateTime time) {
  return date >= 0 ? date + time : date - time;
}

// ---------------------------------------------------------------------------------
// Parsing

enum class DateOrder { MDY, DMY, YMD };

// The first of the letters d, m, y in the short date format decides the order.
DateOrder DateOrderOf(std::string_view shortDateFormat) {
  for (char c : shortDateFormat) {
    switch (c) {
      case 'd': case 'D': return DateOrder::DMY;
      case 'm': case 'M': return DateOrder::MDY;
      case 'y': case 'Y': return DateOrder::YMD;
      default: break;
    }
  }
  return DateOrder::MDY;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

// Reads a date or time text from left to right; every read skips blanks (spaces) first.
class TextScanner {
 public:
  explicit TextScanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  bool AtEndAfterBlanks() {
    SkipBlanks();
    return pos_ == text_.size();
  }

  bool FollowsBlank() const { return pos_ > 0 && text_[pos_ - 1] == ' '; }

  // A run of digits, read while the number stays below 1000 (so at most 4 digits once
  // the number is non-zero; leading zeros are counted too).
  bool ScanNumber(int& number, int& digitCount) {
    SkipBlanks();
    const std::size_t start = pos_;
    int n = 0;
    while (pos_ < text_.size() && IsDigit(text_[pos_]) && n < 1000) {
      n = n * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) return false;
    number = n;
    digitCount = static_cast<int>(pos_ - start);
    return true;
  }

  bool ScanChar(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // An ASCII-case-insensitive word; an empty word never matches.
  bool ScanWord(std::string_view word) {
    SkipBlanks();
    if (word.empty() || !StartsWithNoCase(text_.substr(pos_), word)) return false;
    pos_ += word.size();
    return true;
  }

  // One to three digits read as a fraction of a second: ".5" is 500 ms, ".05" 50 ms.
  bool ScanMilliseconds(int& msec) {
    std::size_t end = pos_;
    while (end < text_.size() && IsDigit(text_[end])) ++end;
    const std::size_t count = end - pos_;
    if (count == 0 || count > 3) return false;
    int value = 0;
    for (std::size_t i = 0; i < 3; ++i) value = value * 10 + (i < count ? text_[pos_ + i] - '0' : 0);
    pos_ = end;
    msec = value;
    return true;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

int ExpandShortYear(int year, int centuryWindow) {
  const int centuryBase = CurrentYear() - centuryWindow;
  year += centuryBase / 100 * 100;
  if (centuryWindow > 0 && year < centuryBase) year += 100;
  return year;
}

struct DateNumbers {
  int first = 0, second = 0, third = 0;
  int firstLength = 0, secondLength = 0, thirdLength = 0;
};

// Puts three numbers read in the format's order into year, month and day.
void OrderThreeNumbers(const DateNumbers& n, DateOrder order, int& year, int& yearLength,
                       int& month, int& day) {
  switch (order) {
    case DateOrder::MDY:
      year = n.third, yearLength = n.thirdLength, month = n.first, day = n.second;
      break;
    case DateOrder::DMY:
      year = n.third, yearLength = n.thirdLength, month = n.second, day = n.first;
      break;
    case DateOrder::YMD:
      year = n.first, yearLength = n.firstLength, month = n.second, day = n.third;
      break;
  }
}

// Two or three numbers separated by the date separator; a separator may also follow.
bool ScanDate(TextScanner& scanner, const FormatSettings& settings, TDateTime& date) {
  const char separator = settings.DateSeparator;
  DateNumbers n;
  if (!scanner.ScanNumber(n.first, n.firstLength) || !scanner.ScanChar(separator) ||
      !scanner.ScanNumber(n.second, n.secondLength)) {
    return false;
  }
  const DateOrder order = DateOrderOf(settings.ShortDateFormat);
  int year = 0, yearLength = 0, month = 0, day = 0;
  if (scanner.ScanChar(separator)) {
    if (!scanner.ScanNumber(n.third, n.thirdLength)) return false;
    OrderThreeNumbers(n, order, year, yearLength, month, day);
    if (yearLength <= 2) year = ExpandShortYear(year, settings.TwoDigitYearCenturyWindow);
  } else {
    year = CurrentYear();
    month = order == DateOrder::DMY ? n.second : n.first;
    day = order == DateOrder::DMY ? n.first : n.second;
  }
  scanner.ScanChar(separator);
  return TryEncodeDate(year, month, day, date);
}

// Returns 0 for an AM word, 12 for a PM word, -1 when neither follows.
int ScanAmPm(TextScanner& scanner, const FormatSettings& settings) {
  if (scanner.ScanWord(settings.TimeAMString) || scanner.ScanWord("AM")) return 0;
  if (scanner.ScanWord(settings.TimePMString) || scanner.ScanWord("PM")) return 12;
  if (scanner.ScanWord("A")) return 0;
  if (scanner.ScanWord("P")) return 12;
  return -1;
}

bool ScanTime(TextScanner& scanner, const FormatSettings& settings, TDateTime& time) {
  int baseHour = ScanAmPm(scanner, settings);
  int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
  if (!scanner.ScanNumber(hour, digits)) return false;
  if (scanner.ScanChar(settings.TimeSeparator)) {
    if (!scanner.ScanNumber(minute, digits)) return false;
    if (scanner.ScanChar(settings.TimeSeparator)) {
      if (!scanner.ScanNumber(second, digits)) return false;
      if (scanner.ScanChar(settings.DecimalSeparator) && !scanner.ScanMilliseconds(msec)) {
        return false;
      }
    }
  }
  if (baseHour < 0) baseHour = ScanAmPm(scanner, settings);
  if (baseHour >= 0) {
    if (hour == 0 || hour > 12) return false;
    hour = hour % 12 + baseHour;
  }
  return TryEncodeTime(hour, minute, second, msec, time);
}

bool ScanWholeDate(std::string_view text, const FormatSettings& settings, TDateTime& date) {
  TextScanner scanner(text);
  return ScanDate(scanner, settings, date) && scanner.AtEndAfterBlanks();
}

bool ScanWholeTime(std::string_view text, const FormatSettings& settings, TDateTime& time) {
  TextScanner scanner(text);
  return ScanTime(scanner, settings, time) && scanner.AtEndAfterBlanks();
}

[[noreturn]] void RaiseNotValid(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

// ---------------------------------------------------------------------------------
// Formatting

// Writes one value by a format; the value is decoded once up front.
class DateTimeFormatter {
 public:
  DateTimeFormatter(TDateTime value, const FormatSettings& settings) : settings_(settings) {
    DecodeDate(value, year_, month_, day_);
    DecodeTime(value, hour_, minute_, second_, msec_);
    dayOfWeek_ = DayOfWeek(value);
  }

  std::string Format(std::string_view format) {
    out_.clear();
    AppendFormat(format.empty() ? std::string_view("c") : format, 0);
    return out_;
  }

 private:
  // Nested formats expand one level deep: a format named inside a nested format is
  // ignored, which also stops self-referring settings from recursing.
  static constexpr int kMaxDepth = 2;

  struct FormatState {
    std::string_view format;
    std::size_t pos = 0;
    int depth = 0;
    char lastLetter = ' ';
    bool twelveHour = false;
  };

  void AppendFormat(std::string_view format, int depth);
  void AppendItem(FormatState& st, char starter);
  void AppendYear(int count) { AppendNumber(count <= 2 ? year_ % 100 : year_, count <= 2 ? 2 : 4); }
  void AppendMonth(int count);
  void AppendDay(FormatState& st, int count);
  void AppendHour(FormatState& st, int count);
  void AppendAmPm(FormatState& st, char starter);
  void AppendDateAndTime(FormatState& st);
  void AppendQuoted(FormatState& st, char quote);
  void AppendNumber(int number, int minDigits);
  template <std::size_t N>
  void AppendName(const std::array<std::string, N>& names, int oneBasedIndex);

  static int CountRun(FormatState& st, char starter);
  static bool AmPmFollows(const FormatState& st);

  const FormatSettings& settings_;
  std::string out_;
  int year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
};

void DateTimeFormatter::AppendFormat(std::string_view format, int depth) {
  if (depth >= kMaxDepth) return;
  FormatState st;
  st.format = format;
  st.depth = depth;
  while (st.pos < format.size()) AppendItem(st, format[st.pos++]);
}

// Counts the run of `starter` that began just before st.pos and moves past it.
int DateTimeFormatter::CountRun(FormatState& st, char starter) {
  int count = 1;
  while (st.pos < st.format.size() && st.format[st.pos] == starter) {
    ++st.pos;
    ++count;
  }
  return count;
}

void DateTimeFormatter::AppendItem(FormatState& st, char starter) {
  char token = UpperAscii(starter);
  if (token >= 'A' && token <= 'Z') {
    if (token == 'M' && st.lastLetter == 'H') token = 'N';  // "h:mm" means minutes
    st.lastLetter = token;
  }
  switch (token) {
    case 'Y': AppendYear(CountRun(st, starter)); break;
    case 'M': AppendMonth(CountRun(st, starter)); break;
    case 'D': AppendDay(st, CountRun(st, starter)); break;
    case 'H': AppendHour(st, CountRun(st, starter)); break;
    case 'N': AppendNumber(minute_, std::min(CountRun(st, starter), 2)); break;
    case 'S': AppendNumber(second_, std::min(CountRun(st, starter), 2)); break;
    case 'Z': AppendNumber(msec_, std::min(CountRun(st, starter), 3)); break;
    case 'T':
      AppendFormat(CountRun(st, starter) == 1 ? settings_.ShortTimeFormat
                                               : settings_.LongTimeFormat,
                   st.depth + 1);
      break;
    case 'C': CountRun(st, starter); AppendDateAndTime(st); break;
    case 'A': AppendAmPm(st, starter); break;
    case '/': if (settings_.DateSeparator != '\0') out_ += settings_.DateSeparator; break;
    case ':': if (settings_.TimeSeparator != '\0') out_ += settings_.TimeSeparator; break;
    case '\'': case '"': AppendQuoted(st, starter); break;
    default: out_ += starter; break;
  }
}

void DateTimeFormatter::AppendMonth(int count) {
  if (count <= 2) {
    AppendNumber(month_, count);
  } else {
    AppendName(count == 3 ? settings_.ShortMonthNames : settings_.LongMonthNames, month_);
  }
}

void DateTimeFormatter::AppendDay(FormatState& st, int count) {
  switch (count) {
    case 1: case 2: AppendNumber(day_, count); break;
    case 3: AppendName(settings_.ShortDayNames, dayOfWeek_); break;
    case 4: AppendName(settings_.LongDayNames, dayOfWeek_); break;
    case 5: AppendFormat(settings_.ShortDateFormat, st.depth + 1); break;
    default: AppendFormat(settings_.LongDateFormat, st.depth + 1); break;
  }
}

// An hour is written on the 12-hour clock when an am/pm, a/p or ampm item follows
// before the next hour item (or one came earlier in the same format).
void DateTimeFormatter::AppendHour(FormatState& st, int count) {
  if (AmPmFollows(st)) st.twelveHour = true;
  int hour = hour_;
  if (st.twelveHour) {
    if (hour == 0) hour = 12;
    else if (hour > 12) hour -= 12;
  }
  AppendNumber(hour, std::min(count, 2));
}

// Looks ahead from st.pos, outside quoted literals, for the first 'a' or 'h'.
bool DateTimeFormatter::AmPmFollows(const FormatState& st) {
  bool quoted = false;
  for (std::size_t i = st.pos; i < st.format.size(); ++i) {
    const char c = st.format[i];
    if (c == '\'' || c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == 'a' || c == 'A')) {
      const std::string_view rest = st.format.substr(i);
      return StartsWithNoCase(rest, "am/pm") || StartsWithNoCase(rest, "a/p") ||
             StartsWithNoCase(rest, "ampm");
    } else if (!quoted && (c == 'h' || c == 'H')) {
      return false;
    }
  }
  return false;
}

// am/pm and a/p keep the letters' case as written; ampm writes the settings' words;
// aaa and aaaa are the short and long day names; a lone 'a' is a literal.
void DateTimeFormatter::AppendAmPm(FormatState& st, char starter) {
  const std::string_view rest = st.format.substr(st.pos - 1);
  const bool pm = hour_ >= 12;
  if (StartsWithNoCase(rest, "am/pm")) {
    out_ += rest.substr(pm ? 3 : 0, 2);
    st.pos += 4;
    st.twelveHour = true;
  } else if (StartsWithNoCase(rest, "a/p")) {
    out_ += rest[pm ? 2 : 0];
    st.pos += 2;
    st.twelveHour = true;
  } else if (StartsWithNoCase(rest, "ampm")) {
    out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
    st.pos += 3;
    st.twelveHour = true;
  } else if (StartsWithNoCase(rest, "aaaa")) {
    AppendName(settings_.LongDayNames, dayOfWeek_);
    st.pos += 3;
  } else if (StartsWithNoCase(rest, "aaa")) {
    AppendName(settings_.ShortDayNames, dayOfWeek_);
    st.pos += 2;
  } else {
    out_ += starter;
  }
}

// The short date, then a blank and the long time unless the time is midnight.
void DateTimeFormatter::AppendDateAndTime(FormatState& st) {
  AppendFormat(settings_.ShortDateFormat, st.depth + 1);
  if (hour_ != 0 || minute_ != 0 || second_ != 0) {
    out_ += ' ';
    AppendFormat(settings_.LongTimeFormat, st.depth + 1);
  }
}

// Copies up to the closing quote (or the end of an unterminated literal).
void DateTimeFormatter::AppendQuoted(FormatState& st, char quote) {
  const std::size_t close = st.format.find(quote, st.pos);
  const std::size_t end = close == std::string_view::npos ? st.format.size() : close;
  out_ += st.format.substr(st.pos, end - st.pos);
  st.pos = close == std::string_view::npos ? end : close + 1;
}

void DateTimeFormatter::AppendNumber(int number, int minDigits) {
  const std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < minDigits) {
    out_.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  out_ += digits;
}

// Names are looked up only for a decodable value (index 1..N); otherwise nothing.
template <std::size_t N>
void DateTimeFormatter::AppendName(const std::array<std::string, N>& names, int oneBasedIndex) {
  if (oneBasedIndex >= 1 && oneBasedIndex <= static_cast<int>(N)) out_ += names[oneBasedIndex - 1];
}

}  // namespace

// -------------------------------------------------------------------------------------
// Calendar

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  value = static_cast<TDateTime>(DayNumber(year, month, day));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) {
    throw EConvertError("Invalid argument to date encode");
  }
  return value;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  if (second < 0 || second > 59 || msec < 0 || msec > 999) return false;
  const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
  value = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime value = 0;
  if (!TryEncodeTime(hour, minute, second, msec, value)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  DayAndTime parts;
  if (!SplitValue(value, parts)) {
    year = month = day = 0;
    return;
  }
  const std::chrono::year_month_day date = CivilDate(parts.day);
  year = static_cast<int>(date.year());
  month = static_cast<int>(static_cast<unsigned>(date.month()));
  day = static_cast<int>(static_cast<unsigned>(date.day()));
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  DayAndTime parts;
  if (!SplitValue(value, parts)) {
    hour = minute = second = msec = 0;
    return;
  }
  const long long ms = parts.msOfDay;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime value) {
  DayAndTime parts;
  if (!SplitValue(value, parts)) return 0;
  // Day 0 was a Saturday (7).
  const long long weekday = ((parts.day + 6) % 7 + 7) % 7;
  return static_cast<int>(weekday) + 1;
}

// -------------------------------------------------------------------------------------
// Parsing

bool TryStrToDate(std::string_view text, TDateTime& value, const FormatSettings& settings) {
  TDateTime date = 0;
  if (!ScanWholeDate(text, settings, date)) return false;
  value = date;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const FormatSettings& settings) {
  TDateTime time = 0;
  if (!ScanWholeTime(text, settings, time)) return false;
  value = time;
  return true;
}

// A date alone, a date then blanks then a time, or a time alone (on day 0).
bool TryStrToDateTime(std::string_view text, TDateTime& value, const FormatSettings& settings) {
  TextScanner scanner(text);
  TDateTime date = 0;
  TDateTime time = 0;
  if (ScanDate(scanner, settings, date)) {
    if (!scanner.AtEndAfterBlanks()) {
      if (!scanner.FollowsBlank() || !ScanTime(scanner, settings, time) ||
          !scanner.AtEndAfterBlanks()) {
        return false;
      }
    }
    value = CombineDateAndTime(date, time);
    return true;
  }
  if (!ScanWholeTime(text, settings, time)) return false;
  value = time;
  return true;
}

TDateTime StrToDate(std::string_view text, const FormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value, settings)) RaiseNotValid(text, "date");
  return value;
}

TDateTime StrToTime(std::string_view text, const FormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value, settings)) RaiseNotValid(text, "time");
  return value;
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value, settings)) RaiseNotValid(text, "date and time");
  return value;
}

// -------------------------------------------------------------------------------------
// Formatting

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const FormatSettings& settings) {
  return DateTimeFormatter(value, settings).Format(format);
}

std::string DateToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
