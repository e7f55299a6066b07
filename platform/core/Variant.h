// Variant values: the value type through which fields, locate and lookup, and the
// filter expression exchange data of any field type.
//
// A variant is unassigned, null, a Boolean, a 32-bit integer, a double, a date-time,
// an 8-bit (Windows-1252) string or an array of variants. Conversions between kinds
// follow the process-wide FormatSettings and raise EVariantError when a value has no
// meaning in the other kind (null never converts; unassigned reads as False, 0 or "").
//
// Comparison (VarCompare) orders every pair of values that can be compared: unassigned
// and null are equal to each other and sort below every value; numbers (Boolean as 0
// and 1, integer, double, date-time) compare numerically across kinds; strings compare
// byte by byte; a string compared with a number, date-time or Boolean is first converted
// to that kind; arrays compare element by element. Other pairs raise EVariantError.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

enum TVarType { varEmpty, varNull, varBoolean, varInteger, varDouble, varDate, varString, varArray };

// "Empty", "Null", "Boolean", "Integer", "Double", "Date", "String", "Array".
const char* VarTypeName(TVarType type);

class Variant {
 public:
  Variant() = default;  // unassigned
  Variant(bool value) : type_(varBoolean), bool_(value) {}
  Variant(int value) : type_(varInteger), int_(value) {}
  Variant(double value) : type_(varDouble), num_(value) {}
  Variant(const char* value) : type_(varString), str_(value) {}
  Variant(std::string value) : type_(varString), str_(std::move(value)) {}
  Variant(std::string_view value) : type_(varString), str_(value) {}

  static Variant Null();
  static Variant FromDateTime(TDateTime value);
  static Variant Array(std::vector<Variant> items);

  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  // Unassigned or null: the variant holds no value.
  bool IsClear() const { return type_ == varEmpty || type_ == varNull; }
  bool IsArray() const { return type_ == varArray; }

  // Conversions; each raises EVariantError "Could not convert variant of type (<from>)
  // into type (<to>)" when the value has no meaning in that kind (null, an array, a text
  // that does not read as the kind, a number outside the 32-bit range for AsInteger).
  bool AsBoolean() const;
  std::int32_t AsInteger() const;  // doubles round half to even
  double AsDouble() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;

  // Elements of an array; REQUIRES IsArray() (EVariantError otherwise).
  const std::vector<Variant>& Items() const;

 private:
  [[noreturn]] void CannotConvert(TVarType to) const;

  TVarType type_ = varEmpty;
  bool bool_ = false;
  std::int32_t int_ = 0;
  double num_ = 0;  // double and date-time
  std::string str_;
  std::vector<Variant> items_;
};

// An array variant holding the given values.
Variant VarArrayOf(std::initializer_list<Variant> items);

// <0, 0 or >0 by the order described at the top of this file.
// REQUIRES comparable kinds; EVariantError "Invalid variant operation" otherwise, or the
// conversion error when a string does not read as the other side's kind.
int VarCompare(const Variant& a, const Variant& b);

inline bool operator==(const Variant& a, const Variant& b) { return VarCompare(a, b) == 0; }
inline bool operator!=(const Variant& a, const Variant& b) { return VarCompare(a, b) != 0; }
inline bool operator<(const Variant& a, const Variant& b) { return VarCompare(a, b) < 0; }

// A readable form for test messages: Null, Empty, True, 12, 1.5, 'text', [1, 'a'].
std::ostream& operator<<(std::ostream& out, const Variant& v);
