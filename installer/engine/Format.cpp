// Format: a checked reading of placeholders; each argument is converted by type here.
#include "installer/engine/Format.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"

namespace {

// Expands a format string in one pass from left to right: literal text is copied, and each
// placeholder is parsed, matched with an argument, converted, padded and appended. The parsing
// position and the next argument index are shared with the small readers inside Format, so a "*"
// uses up its argument before the value it applies to. Floating-point text comes from snprintf
// with patterns fixed in the code, or from FloatToStr, and takes its separators from
// FormatSettings. Any mismatch throws, so a caller never receives a partly filled text.
[[noreturn]] void Invalid(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

// The loop runs at least once, so 0 gives "0" and not an empty text.
std::string Digits(std::uint64_t value, unsigned base) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % base]);
    value /= base;
  } while (value);
  return out;
}

std::string WithSeparators(const std::string& fixed, const FormatSettings& fs, bool thousands) {
  // `fixed` is printf's "%f" text: optional "-", digits, optional "." and decimals.
  bool negative = !fixed.empty() && fixed[0] == '-';
  // The sign is set aside before grouping; otherwise "-123" would count as four characters and get
  // a separator right after the minus.
  std::string whole = negative ? fixed.substr(1) : fixed, decimals;
  if (auto dot = whole.find('.'); dot != std::string::npos) {
    decimals = whole.substr(dot + 1);
    whole.erase(dot);
  }
  // A zero separator character turns grouping off. Working from the right keeps the remaining
  // positions valid: "1234567" gets a separator at 4, then at 1, giving "1,234,567", while "123"
  // gets none.
  if (thousands && fs.ThousandSeparator)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
      whole.insert(static_cast<std::size_t>(i), 1, fs.ThousandSeparator);
  std::string out;
  if (negative) out += '-';
  out += whole;
  if (!decimals.empty()) {
    out += fs.DecimalSeparator;
    out += decimals;
  }
  return out;
}

std::string Fixed(double value, int decimals) {
  // The largest double has 309 digits before the point; with a sign, a point, the 18 decimals
  // Format allows and the NUL, that is 330 characters.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

std::string Scientific(double value, int digits, const FormatSettings& fs) {
  if (digits < 1) digits = 1;
  if (digits > 18) digits = 18;
  char buffer[64];
  // `digits` counts significant digits, one of which stands before the point, hence the minus one.
  // 12345.678 with 3 digits prints as "1.23E+04", and the exponent is then filled to three digits:
  // "1.23E+004".
  std::snprintf(buffer, sizeof buffer, "%.*E", digits - 1, value);
  std::string text = buffer;
  auto e = text.find('E');
  if (e == std::string::npos) return text;  // "INF", "NAN"
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 2);  // after the sign
  while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
  if (auto dot = mantissa.find('.'); dot != std::string::npos) mantissa[dot] = fs.DecimalSeparator;
  return mantissa + "E" + text[e + 1] + exponent;
}

std::string General(double value, int digits, const FormatSettings& fs) {
  // With no usable digit count, or with 15 and more, the library's own conversion decides the
  // text.
  if (digits <= 0 || digits >= 15) return FloatToStr(value, fs);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  std::string text = buffer;
  auto e = text.find('E');
  if (e != std::string::npos) {  // "1.5E+07" -> "1.5E7", "1E-07" -> "1E-7"
    std::string sign = text[e + 1] == '-' ? "-" : "";
    std::string exponent = text.substr(e + 2);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    text = text.substr(0, e) + "E" + sign + exponent;
  }
  if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = fs.DecimalSeparator;
  return text;
}

}  // namespace

std::string Format(std::string_view format, const std::vector<FormatArg>& args) {
  const FormatSettings& fs = GlobalFormatSettings();
  std::string out;
  std::size_t next = 0;  // the argument of the next placeholder without an index
  std::size_t i = 0;
  auto takeInteger = [&](std::size_t at) -> std::int64_t {
    if (at >= args.size() || args[at].kind() != FormatArg::Kind::Integer) Invalid(format);
    return args[at].integer();
  };
  // A number in the placeholder, "*" (from the arguments) or nothing (-1).
  auto readNumber = [&]() -> std::int64_t {
    if (i < format.size() && format[i] == '*') {
      ++i;
      // Taking the argument also moves `next` on, so for "%*d" the width comes first and the value
      // second.
      return takeInteger(next++);
    }
    if (i >= format.size() || format[i] < '0' || format[i] > '9') return -1;
    std::int64_t n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      n = n * 10 + (format[i++] - '0');
      // Checked after each digit, so a long run of digits is refused before `n` can overflow.
      if (n > 100000) Invalid(format);
    }
    return n;
  };

  while (i < format.size()) {
    char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // This number may be an index or a width; only a following ":" tells. In "%2:5d" the 2 becomes
    // the index and 5 is read later as the width, while in "%5d" the 5 is kept as the width.
    std::int64_t number = readNumber();
    if (i < format.size() && format[i] == ':') {
      if (number < 0) Invalid(format);
      next = static_cast<std::size_t>(number);
      ++i;
      number = -2;  // the index is used up
    }
    bool left = false;
    // A "-" is accepted only before the width. In "%5-d" it is taken for the type character and
    // rejected.
    if (number < 0 && i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    std::int64_t width = number >= 0 ? number : readNumber();
    std::int64_t precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = readNumber();
      // A "." needs a number after it, so "%.f" is invalid, as is a negative precision taken from
      // an argument.
      if (precision < 0) Invalid(format);
    }
    if (i >= format.size()) Invalid(format);
    char type = static_cast<char>(format[i++] | 0x20);  // lower case
    if (next >= args.size()) Invalid(format);
    // An explicit index has already moved `next`, so after "%1:s" a plain "%s" takes argument 2.
    const FormatArg& arg = args[next++];

    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (arg.kind() != FormatArg::Kind::Integer) Invalid(format);
        std::int64_t v = arg.integer();
        bool negative = false;
        std::uint64_t magnitude;
        if (type == 'd') {
          negative = v < 0;
          // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
          // positive counterpart does not fit in a signed one.
          magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        } else if (v < 0 && v >= INT32_MIN) {
          // Thus -1 with %x gives "FFFFFFFF" and not sixteen F's; values below the 32-bit range
          // keep all 64 bits.
          magnitude = static_cast<std::uint32_t>(v);  // a 32-bit value's bit pattern
        } else {
          magnitude = static_cast<std::uint64_t>(v);
        }
        text = Digits(magnitude, type == 'x' ? 16 : 10);
        if (precision > static_cast<std::int64_t>(text.size()))
          text.insert(0, static_cast<std::size_t>(precision) - text.size(), '0');
        // Added after the zeros so that it stays in front and does not count towards the
        // precision: -42 with "%.5d" gives "-00042".
        if (negative) text.insert(text.begin(), '-');
        break;
      }
      case 'p':
        if (arg.kind() != FormatArg::Kind::Pointer) Invalid(format);
        text = Digits(static_cast<std::uint64_t>(arg.integer()), 16);
        // Eight digits is the least; a longer address is kept whole.
        if (text.size() < 8) text.insert(0, 8 - text.size(), '0');
        break;
      case 's':
        if (arg.kind() != FormatArg::Kind::String) Invalid(format);
        text = arg.text();
        if (precision >= 0 && static_cast<std::size_t>(precision) < text.size())
          text.resize(static_cast<std::size_t>(precision));
        break;
      case 'f':
      case 'n':
      case 'm':
      case 'e':
      case 'g': {
        // Integers are not converted: passing 3 for %f throws, passing 3.0 works.
        if (arg.kind() != FormatArg::Kind::Float) Invalid(format);
        double v = arg.floating();
        // Infinities and NaN have no digits to group or round, so they bypass the numeric layouts,
        // and %m adds no currency string to them.
        if (!std::isfinite(v)) {
          text = FloatToStr(v, fs);
        } else if (type == 'e') {
          text = Scientific(v, precision < 0 ? 15 : static_cast<int>(precision), fs);
        } else if (type == 'g') {
          text = General(v, precision < 0 ? 15 : static_cast<int>(precision), fs);
        } else {
          int decimals = precision < 0 ? 2 : static_cast<int>(std::min<std::int64_t>(precision, 18));
          // Money is formatted without its sign so that the minus can go before the currency
          // string: -1234.5 with "$" gives "-$1,234.50".
          text = WithSeparators(Fixed(type == 'm' ? std::fabs(v) : v, decimals), fs, type != 'f');
          if (type == 'm') text = (v < 0 ? "-" : "") + fs.CurrencyString + text;
        }
        break;
      }
      default:
        Invalid(format);
    }
    // The width is a minimum: longer text is never cut, and an absent width (-1) adds nothing.
    if (width > static_cast<std::int64_t>(text.size())) {
      std::string pad(static_cast<std::size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}
