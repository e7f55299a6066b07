// Text conversions of the class library that the system relies on: integers and
// floating-point numbers to and from text, and ASCII case mapping.
//
// Texts are 8-bit (Windows-1252) bytes; nothing here assumes UTF-8. Parsing never
// consults the process locale: the decimal separator comes from FormatSettings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/FormatSettings.h"

// Integer parsing: optional leading blanks (spaces), an optional sign, then decimal
// digits or a hexadecimal number written "$1F" or "0x1F"; nothing may follow, not even a
// blank. Decimal texts outside the range of the result type fail. Hexadecimal texts
// give the bit pattern of the result's width ("$FFFFFFFF" is -1 for StrToInt) and fail
// beyond it. Empty or malformed texts fail.
// StrToInt raises EConvertError "'<text>' is not a valid integer value".
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int64_t StrToInt64(std::string_view text);

// Floating-point parsing: optional leading and trailing blanks (spaces), an optional
// sign, digits with at most one decimal separator (settings.DecimalSeparator; any other
// separator fails), an optional exponent "E+12"/"e-3". No thousand separators, no
// currency symbol, no "INF"/"NAN" texts. Results too large for a double fail; results
// too small for one become zero.
// StrToFloat raises EConvertError "'<text>' is not a valid floating point value".
bool TryStrToFloat(std::string_view text, double& value,
                   const FormatSettings& settings = GlobalFormatSettings());
double StrToFloat(std::string_view text, const FormatSettings& settings = GlobalFormatSettings());

std::string IntToStr(std::int64_t value);

// General format with up to 15 significant digits, no exponent for values from 1E-5 to
// below 1E15, the decimal separator of `settings`; "1.5", "100", "1E20", "-2.5E-7".
// Rounds to 15 digits as FloatToFixed rounds: a value exactly halfway away from zero
// (1000000000000.125 gives "1000000000000.13"). Zero is "0"; NaN and infinities give
// "NAN", "INF" and "-INF".
std::string FloatToStr(double value, const FormatSettings& settings = GlobalFormatSettings());

// Fixed format with `decimals` digits after the decimal separator of `settings` (none for
// 0; the count is taken within 0 to kMaxFixedDecimals), as "%.*f" of the class library's
// Format: "11.63" for 11.625 with 2 decimals, "3" for 2.5 and "-1" for -0.5 with none.
// The double's exact value is rounded to the nearest text; a value exactly halfway goes
// away from zero, and one even slightly below the half goes down (1.005, stored as
// 1.00499999999999989..., gives "1.00"). A value that rounds to zero has no sign. No
// thousand separators, no exponent. NaN and infinities give "NAN", "INF" and "-INF".
inline constexpr int kMaxFixedDecimals = 400;
std::string FloatToFixed(double value, int decimals,
                         const FormatSettings& settings = GlobalFormatSettings());

// ASCII-only case mapping (bytes above 127 stay as they are).
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Compares ASCII-case-insensitively; <0, 0, >0 like strcmp.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Removes leading and trailing characters up to and including the blank (codes 0 to 32).
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
