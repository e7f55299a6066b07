// Format: texts with placeholders filled from a list of arguments, checked against them.
//
// Usage:
//   std::string s = Format("%s cannot open %d files", {name, count});
//   Format("%1:s before %0:s", {"b", "a"});   // "a before b": a translation may reorder
//
// Format strings come from translations, so they are data: every placeholder is checked
// against its argument and a mismatch (a string for %d, a number for %s, a missing
// argument, an unknown or unfinished placeholder) raises EConvertError
// "Format '<format>' invalid or incompatible with argument". Nothing is passed to printf.
//
// Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision may be "*" (taken from the next integer argument), and type is one of
//   d  decimal integer (precision: least digits)     u  unsigned decimal
//   x  upper-case hexadecimal integer                 p  pointer (8 hexadecimal digits)
//   s  text (precision: most characters)
//   f  fixed (precision: decimals, 2 by default)     n  like f with thousand separators
//   e  scientific (precision: digits, 15)            g  shortest general (15 digits)
//   m  money (currency string, then like n)
// in either case; "%%" is one "%". "-" pads on the right, otherwise on the left with
// blanks. After "%N:" the next placeholder without an index takes argument N+1. Numbers
// use the decimal and thousand separators of the process's FormatSettings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class FormatArg {
 public:
  enum class Kind { Integer, Float, String, Pointer };

  FormatArg(int v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(long v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(long long v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(unsigned v) : kind_(Kind::Integer), integer_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::Integer), integer_(static_cast<std::int64_t>(v)) {}
  FormatArg(unsigned long long v) : kind_(Kind::Integer), integer_(static_cast<std::int64_t>(v)) {}
  FormatArg(double v) : kind_(Kind::Float), float_(v) {}
  FormatArg(const char* v) : kind_(Kind::String), text_(v ? v : "") {}
  FormatArg(std::string v) : kind_(Kind::String), text_(std::move(v)) {}
  FormatArg(std::string_view v) : kind_(Kind::String), text_(v) {}
  FormatArg(const void* v) : kind_(Kind::Pointer), integer_(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(v))) {}

  Kind kind() const { return kind_; }
  std::int64_t integer() const { return integer_; }
  double floating() const { return float_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  std::int64_t integer_ = 0;
  double float_ = 0;
  std::string text_;
};

// Fills the placeholders of `format` from `args` (see the top of this file).
std::string Format(std::string_view format, const std::vector<FormatArg>& args);
