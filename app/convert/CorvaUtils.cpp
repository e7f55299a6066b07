// Date and time reading from free text (see CorvaUtils.h).
#include "app/convert/CorvaUtils.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <string>

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

namespace {

bool IsAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Today's year, month and day in the local calendar.
void Today(int& year, int& month, int& day) {
  const auto now = std::chrono::system_clock::now();
  const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now)};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// The decimal value of a token of digits only; anything else (an empty token, a letter,
// a value beyond the integer range) is refused as the integer conversion refuses it.
int TokenToInt(const std::string& token) {
  long long value = 0;
  bool ok = !token.empty();
  for (char c : token) {
    if (!IsDigit(c)) {
      ok = false;
      break;
    }
    value = value * 10 + (c - '0');
    if (value > INT_MAX) {
      ok = false;
      break;
    }
  }
  if (!ok) throw EConvertError("'" + token + "' is not a valid integer value");
  return static_cast<int>(value);
}

// The 1-based position of the first name that contains the token (first letter upper
// case, the rest lower case), or -1 when no name does.
template <typename Names>
int NamePosition(const std::string& token, const Names& names) {
  std::string key = token;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!key.empty()) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].find(key) != std::string::npos) return static_cast<int>(i) + 1;
  }
  return -1;
}

// The position (1-based) of the first character at or after pos for which pred holds,
// or length + 1 when there is none.
template <typename Pred>
int NextWhere(std::string_view text, int pos, Pred pred) {
  const int length = static_cast<int>(text.size());
  while (pos <= length && !pred(text[pos - 1])) ++pos;
  return pos;
}

int SkipSpaces(std::string_view text, int pos) {
  return NextWhere(text, pos, [](char c) { return c != ' '; });
}

}  // namespace

int ParseDateText(std::string_view text, std::string_view order, int startPos, TDateTime& value) {
  int year = 0, month = 0, day = 0;
  Today(year, month, day);
  const int century = (year / 100) * 100;
  const FormatSettings& fs = GlobalFormatSettings();
  const int length = static_cast<int>(text.size());
  int pos = SkipSpaces(text, startPos < 1 ? 1 : startPos);
  int part = 1;
  if (pos > length) return -1;
  while (part < 4) {
    const int end = NextWhere(text, pos, [](char c) { return !IsAlnum(c); });
    const std::string token(text.substr(pos - 1, end - pos));
    const char letter = part - 1 < static_cast<int>(order.size())
                            ? static_cast<char>(std::toupper(static_cast<unsigned char>(order[part - 1])))
                            : ' ';
    if (letter == 'D') {
      day = token.size() <= 2 ? TokenToInt(token) : NamePosition(token, fs.LongDayNames);
    } else if (letter == 'M') {
      month = token.size() <= 2 ? TokenToInt(token) : NamePosition(token, fs.LongMonthNames);
    } else if (letter == 'Y') {
      year = TokenToInt(token);
      if (year < 100) year += century;
    }
    const int next = NextWhere(text, end, IsAlnum);
    pos = next;
    if (next > length) break;
    ++part;
  }
  if (part < 3) return -1;
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) {
    throw EConvertError(std::string(text) + " is not a valid date");
  }
  value = date;
  return pos;
}

int ParseTimeText(std::string_view text, int startPos, TDateTime& value) {
  value = 0;
  const int length = static_cast<int>(text.size());
  int pos = SkipSpaces(text, startPos < 1 ? 1 : startPos);
  if (pos > length) return -1;
  int parts[3] = {0, 0, 0};
  for (int part = 1; part < 4;) {
    const int end = NextWhere(text, pos, [](char c) { return !IsDigit(c); });
    const std::string digits(text.substr(pos - 1, end - pos));
    if (part == 1 && digits.empty()) throw EConvertError(std::string(text) + " is not a valid time");
    try {
      parts[part - 1] = TokenToInt(digits);
    } catch (const EConvertError&) {
      throw EConvertError(std::string(text) + " is not a valid time");
    }
    const int next = NextWhere(text, end, IsDigit);
    pos = next;
    if (next > length) break;
    ++part;
  }
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int hour = parts[0];
  if (upper.find("PM") != std::string::npos && hour < 12) hour += 12;
  if (upper.find("AM") != std::string::npos && hour == 12) hour = 0;
  TDateTime time = 0;
  if (!TryEncodeTime(hour, parts[1], parts[2], 0, time)) {
    throw EConvertError(std::string(text) + " is not a valid time");
  }
  value = time;
  return pos;
}
