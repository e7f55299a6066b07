// Text conversions of numbers and ASCII case mapping.
//
// Parsing is done by hand on the bytes (never through the process locale): integers are
// accumulated in 64 unsigned bits with an overflow check on every digit, so no text can
// cause undefined behaviour; floating-point texts are checked against a strict grammar,
// rewritten into the locale-independent form std::from_chars reads, and converted there.
// Formatting of doubles takes its digits from std::to_chars, which rounds the double's
// exact value correctly but puts an exact half on the even neighbour; the class library
// rounds an exact half away from zero, so a double that lies exactly halfway (found from
// its lowest set bit, not from its digits) gets the digit after the half dropped and the
// last kept digit raised instead.
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/core/Exception.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int DigitValue(char c, unsigned base) {
  if (base == 16) return HexDigitValue(c);
  return IsDigit(c) ? c - '0' : -1;
}

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

std::size_t SkipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// ---------------------------------------------------------------------------------
// Integers

// An integer text taken apart: its sign, whether it was written in hexadecimal, and its
// magnitude (not yet checked against the target type).
struct IntegerText {
  bool negative = false;
  bool hex = false;
  std::uint64_t magnitude = 0;
};

// Reads all of `digits` in `base`. Fails on an empty text, a foreign character or a
// magnitude beyond 64 bits.
bool ReadMagnitude(std::string_view digits, unsigned base, std::uint64_t& magnitude) {
  if (digits.empty()) return false;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t result = 0;
  for (char c : digits) {
    const int d = DigitValue(c, base);
    if (d < 0) return false;
    if (result > (max - static_cast<unsigned>(d)) / base) return false;
    result = result * base + static_cast<unsigned>(d);
  }
  magnitude = result;
  return true;
}

// Leading spaces, a sign, then "$hex", "0xhex" or decimal digits up to the end.
bool SplitIntegerText(std::string_view text, IntegerText& parts) {
  std::size_t pos = SkipSpaces(text, 0);
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    parts.negative = text[pos] == '-';
    ++pos;
  }
  std::string_view rest = text.substr(pos);
  if (!rest.empty() && rest[0] == '$') {
    parts.hex = true;
    rest.remove_prefix(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    parts.hex = true;
    rest.remove_prefix(2);
  }
  return ReadMagnitude(rest, parts.hex ? 16 : 10, parts.magnitude);
}

// Decimal texts must lie in the range of Signed. Hexadecimal texts are the bit pattern
// of the unsigned type of the same width ("$FFFFFFFF" is -1 as a 32-bit value), the
// convention the class library follows for colour and flag constants.
template <typename Signed>
bool ToSigned(const IntegerText& parts, Signed& value) {
  using Unsigned = std::make_unsigned_t<Signed>;
  std::uint64_t limit = std::numeric_limits<Unsigned>::max();
  if (!parts.hex) {
    limit = static_cast<std::uint64_t>(std::numeric_limits<Signed>::max()) + (parts.negative ? 1 : 0);
  }
  if (parts.magnitude > limit) return false;
  Unsigned bits = static_cast<Unsigned>(parts.magnitude);
  if (parts.negative) bits = static_cast<Unsigned>(Unsigned{0} - bits);
  value = static_cast<Signed>(bits);  // modular conversion, well defined since C++20
  return true;
}

template <typename Signed>
bool TryParseInteger(std::string_view text, Signed& value) {
  IntegerText parts;
  return SplitIntegerText(text, parts) && ToSigned(parts, value);
}

[[noreturn]] void RaiseInvalidInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// ---------------------------------------------------------------------------------
// Floating-point parsing

// A float text taken apart; the digit runs point into the original text.
struct FloatText {
  bool negative = false;
  std::string_view integerDigits;
  std::string_view fractionDigits;
  long exponent = 0;  // saturated far beyond the double range, so it never overflows
};

std::string_view TakeDigits(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// "E", an optional sign and at least one digit, starting at `pos`.
bool ReadExponent(std::string_view text, std::size_t& pos, long& exponent) {
  ++pos;  // the 'E' or 'e'
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::string_view digits = TakeDigits(text, pos);
  if (digits.empty()) return false;
  long magnitude = 0;
  for (char c : digits) magnitude = std::min(magnitude * 10 + (c - '0'), 1000000L);
  exponent = negative ? -magnitude : magnitude;
  return true;
}

bool SplitFloatText(std::string_view text, char decimalSeparator, FloatText& parts) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  text = text.substr(0, end);
  std::size_t pos = SkipSpaces(text, 0);
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    parts.negative = text[pos] == '-';
    ++pos;
  }
  parts.integerDigits = TakeDigits(text, pos);
  if (pos < text.size() && text[pos] == decimalSeparator) {
    ++pos;
    parts.fractionDigits = TakeDigits(text, pos);
  }
  if (parts.integerDigits.empty() && parts.fractionDigits.empty()) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    if (!ReadExponent(text, pos, parts.exponent)) return false;
  }
  return pos == text.size();
}

// The power of ten of the first non-zero digit; only meaningful for a non-zero text.
long LeadingPowerOfTen(const FloatText& parts) {
  const std::string_view& whole = parts.integerDigits;
  const std::size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    return parts.exponent + static_cast<long>(whole.size() - 1 - first);
  }
  const std::size_t firstFraction = parts.fractionDigits.find_first_not_of('0');
  return parts.exponent - static_cast<long>(firstFraction + 1);
}

bool ConvertFloatText(const FloatText& parts, double& value) {
  // Short texts stay in the string's own buffer: no allocation for the usual values.
  std::string normalised;
  if (parts.negative) normalised += '-';
  normalised += parts.integerDigits.empty() ? std::string_view("0") : parts.integerDigits;
  if (!parts.fractionDigits.empty()) {
    normalised += '.';
    normalised += parts.fractionDigits;
  }
  if (parts.exponent != 0) {
    normalised += 'e';
    normalised += std::to_string(parts.exponent);
  }

  double result = 0.0;
  const char* first = normalised.data();
  const char* last = first + normalised.size();
  const auto [ptr, ec] = std::from_chars(first, last, result, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (LeadingPowerOfTen(parts) >= 0) return false;  // too large: no infinities
    value = parts.negative ? -0.0 : 0.0;             // too small: underflows to zero
    return true;
  }
  if (ec != std::errc() || ptr != last || !std::isfinite(result)) return false;
  value = result;
  return true;
}

// ---------------------------------------------------------------------------------
// Floating-point formatting

// True when the finite non-zero `value` lies exactly halfway between two multiples of
// 10^p, that is |value| = (N + 1/2) x 10^p for a whole N. With |value| = m x 2^L, m odd:
// |value| / 10^p = m x 2^(L-p) / 5^p is a whole number and a half exactly when L = p - 1
// and (for p > 0) 5^p divides m.
bool IsHalfway(double value, int p) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= zeros;
  const int lowestBit = exponent - 53 + zeros;
  if (lowestBit != p - 1) return false;
  std::uint64_t power = 1;
  for (int i = 0; i < p; ++i) {
    if (power > mantissa / 5) return false;  // 5^p is larger than the odd part
    power *= 5;
  }
  return mantissa % power == 0;
}

// Raises the decimal digits of `text` by one in their last place, skipping any other
// characters (sign, separator); returns true when a carry runs out of the first digit
// (every digit was 9 and is now 0).
bool IncrementDigits(std::string& text) {
  for (std::size_t i = text.size(); i-- > 0;) {
    if (!IsDigit(text[i])) continue;
    if (text[i] != '9') {
      ++text[i];
      return false;
    }
    text[i] = '0';
  }
  return true;
}

// The text of std::to_chars for `value` in `format` with `precision` digits.
std::string ToChars(double value, std::chars_format format, int precision) {
  // The longest fixed text: 309 integer digits, the point, the decimals, the sign.
  std::string buffer(static_cast<std::size_t>(precision) + 320, '\0');
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
  buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
  return buffer;
}

// A finite non-zero double rounded to 15 significant digits: digits without trailing
// zeros, and the power of ten of the first digit.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The digits of the scientific text of `value` with `precision` digits after the first.
DecimalDigits ScientificDigits(double value, int precision) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, precision);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  DecimalDigits d;
  std::size_t pos = 0;
  if (text[pos] == '-') {
    d.negative = true;
    ++pos;
  }
  const std::size_t e = text.find('e');
  for (std::size_t i = pos; i < e; ++i) {
    if (text[i] != '.') d.digits += text[i];
  }
  std::size_t expPos = e + 1;
  if (text[expPos] == '+') ++expPos;
  std::from_chars(text.data() + expPos, text.data() + text.size(), d.exponent);
  return d;
}

DecimalDigits RoundTo15Digits(double value) {
  // Sixteen correctly rounded digits decide the fifteenth, except when the sixteenth is
  // a 5: the value may then lie exactly halfway (raise) or just off it (round it again).
  DecimalDigits d = ScientificDigits(value, 15);
  const char sixteenth = d.digits.back();
  d.digits.pop_back();
  if (sixteenth > '5' || (sixteenth == '5' && IsHalfway(value, d.exponent - 14))) {
    if (IncrementDigits(d.digits)) {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.pop_back();
      ++d.exponent;
    }
  } else if (sixteenth == '5') {
    d = ScientificDigits(value, 14);
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

std::string FixedLayout(const DecimalDigits& d, char separator) {
  std::string out;
  if (d.exponent < 0) {
    out = "0";
    out += separator;
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
    return out;
  }
  const std::size_t integerCount = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= integerCount) {
    out = d.digits;
    out.append(integerCount - d.digits.size(), '0');
    return out;
  }
  out = d.digits.substr(0, integerCount);
  out += separator;
  out += d.digits.substr(integerCount);
  return out;
}

std::string ScientificLayout(const DecimalDigits& d, char separator) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) {
    out += separator;
    out += d.digits.substr(1);
  }
  out += 'E';
  out += std::to_string(d.exponent);
  return out;
}

char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsBlankOrControl(char c) { return Byte(c) <= ' '; }

}  // namespace

// -------------------------------------------------------------------------------------

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  return TryParseInteger(text, value);
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryStrToInt(text, value)) RaiseInvalidInteger(text);
  return value;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
  return TryParseInteger(text, value);
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t value = 0;
  if (!TryStrToInt64(text, value)) RaiseInvalidInteger(text);
  return value;
}

bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& settings) {
  FloatText parts;
  return SplitFloatText(text, settings.DecimalSeparator, parts) && ConvertFloatText(parts, value);
}

double StrToFloat(std::string_view text, const FormatSettings& settings) {
  double value = 0.0;
  if (!TryStrToFloat(text, value, settings)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return value;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string FloatToStr(double value, const FormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";
  const DecimalDigits d = RoundTo15Digits(value);
  const bool fixed = d.exponent >= -5 && d.exponent < 15;
  const std::string body = fixed ? FixedLayout(d, settings.DecimalSeparator)
                                 : ScientificLayout(d, settings.DecimalSeparator);
  return d.negative ? "-" + body : body;
}

std::string FloatToFixed(double value, int decimals, const FormatSettings& settings) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  std::string text;
  if (value != 0.0 && IsHalfway(value, -decimals)) {
    // The exact text ends in the 5 of the half: drop it and raise the last kept digit.
    text = ToChars(value, std::chars_format::fixed, decimals + 1);
    text.pop_back();
    if (decimals == 0) text.pop_back();  // the point
    if (IncrementDigits(text)) text.insert(text[0] == '-' ? 1 : 0, 1, '1');
  } else {
    text = ToChars(value, std::chars_format::fixed, decimals);
  }
  // A value that rounds to zero is written without a sign.
  if (text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  if (decimals > 0) text[text.size() - static_cast<std::size_t>(decimals) - 1] = settings.DecimalSeparator;
  return text;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperByte(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerByte(c);
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int ca = Byte(UpperByte(a[i]));
    const int cb = Byte(UpperByte(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string TrimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlankOrControl(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlankOrControl(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}
