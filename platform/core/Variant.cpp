// Conversions and the comparison of variants.
//
// Texts convert through the conversions of SysUtils and DateTime with the process-wide
// FormatSettings; numbers become texts through FloatToStr and DateTimeToStr.
#include "platform/core/Variant.h"

#include <cmath>
#include <limits>
#include <ostream>

#include "platform/core/Cp1252.h"
#include "platform/core/SysUtils.h"

namespace {

// Booleans and dates count as numbers here, so one such side is enough to send a pair to the
// comparison of doubles at the end of VarCompare.
bool IsNumeric(TVarType t) {
  return t == varBoolean || t == varInteger || t == varDouble || t == varDate;
}

int CompareDoubles(double a, double b) {
  // NaN sorts below every number and equals NaN, so the order stays total.
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  if (a < b) return -1;
  return a > b ? 1 : 0;
}

// Reduces a comparison result of any magnitude to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

const char* VarTypeName(TVarType type) {
  switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varBoolean: return "Boolean";
    case varInteger: return "Integer";
    case varDouble: return "Double";
    case varDate: return "Date";
    case varString: return "String";
    case varArray: return "Array";
  }
  return "Unknown";
}

Variant Variant::Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}

// A date-time shares num_ with doubles and only type_ tells them apart, so a date has to be made
// here to convert and print as one.
Variant Variant::FromDateTime(TDateTime value) {
  Variant v;
  v.type_ = varDate;
  v.num_ = value;
  return v;
}

Variant Variant::Array(std::vector<Variant> items) {
  Variant v;
  v.type_ = varArray;
  v.items_ = std::move(items);
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> items) {
  return Variant::Array(std::vector<Variant>(items));
}

// Never returns, which is why the conversions below may end in this call without a return value.
void Variant::CannotConvert(TVarType to) const {
  throw EVariantError(std::string("Could not convert variant of type (") + VarTypeName(type_) +
                      ") into type (" + VarTypeName(to) + ")");
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case varEmpty: return false;
    case varBoolean: return bool_;
    case varInteger: return int_ != 0;
    case varDouble:
    case varDate: return num_ != 0;
    case varString: {
      // The two words are tried before a number, in any letter case. Other texts count by value:
      // "0" is False, "2.5" is True, and a text that is neither raises.
      if (AnsiSameText(str_, "True")) return true;
      if (AnsiSameText(str_, "False")) return false;
      double d;
      if (TryStrToFloat(str_, d)) return d != 0;
      break;
    }
    default: break;
  }
  CannotConvert(varBoolean);
}

std::int32_t Variant::AsInteger() const {
  double d = 0;
  switch (type_) {
    case varEmpty: return 0;
    case varBoolean: return bool_ ? 1 : 0;
    case varInteger: return int_;
    case varDouble:
    case varDate: d = num_; break;
    case varString: {
      std::int32_t i;
      // The integer reading comes first because only it knows hexadecimal: "$1F" gives 31. A text
      // such as "2.5" falls through to the floating-point reading and is rounded below to 2.
      if (TryStrToInt(str_, i)) return i;
      if (!TryStrToFloat(str_, d)) CannotConvert(varInteger);
      break;
    }
    default: CannotConvert(varInteger);
  }
  const double r = std::nearbyint(d);  // the default rounding mode: half to even
  // Written as a negated range test so that NaN, which fails every comparison, raises too; casting
  // it or an outlying value would be undefined. The test sees the rounded value: 2147483647.4
  // passes as 2147483647, while 2147483647.5 rounds to 2147483648 and raises.
  if (!(r >= std::numeric_limits<std::int32_t>::min() &&
        r <= std::numeric_limits<std::int32_t>::max())) {
    CannotConvert(varInteger);
  }
  return static_cast<std::int32_t>(r);
}

double Variant::AsDouble() const {
  switch (type_) {
    case varEmpty: return 0;
    case varBoolean: return bool_ ? 1 : 0;
    case varInteger: return int_;
    case varDouble:
    case varDate: return num_;
    case varString: {
      double d;
      if (TryStrToFloat(str_, d)) return d;
      break;
    }
    default: break;
  }
  CannotConvert(varDouble);
}

TDateTime Variant::AsDateTime() const {
  switch (type_) {
    case varEmpty: return 0;
    case varInteger: return int_;
    case varDouble:
    case varDate: return num_;
    case varString: {
      TDateTime d;
      // The first reading that succeeds wins: date with time, then date alone, then time alone.
      if (TryStrToDateTime(str_, d) || TryStrToDate(str_, d) || TryStrToTime(str_, d)) return d;
      break;
    }
    default: break;
  }
  CannotConvert(varDate);
}

std::string Variant::AsString() const {
  switch (type_) {
    case varEmpty: return "";
    case varBoolean: return bool_ ? "True" : "False";
    case varInteger: return IntToStr(int_);
    case varDouble: return FloatToStr(num_);
    case varDate: return DateTimeToStr(num_);
    case varString: return str_;
    default: break;
  }
  CannotConvert(varString);
}

// Returns a reference into this variant, valid only while the variant lives and is not assigned
// to.
const std::vector<Variant>& Variant::Items() const {
  if (type_ != varArray) throw EVariantError("Variant is not an array");
  return items_;
}

int VarCompare(const Variant& a, const Variant& b) {
  const TVarType ta = a.Type(), tb = b.Type();
  // Must come before any conversion: null would raise, and unassigned would read as 0 and equal
  // the number 0 instead of sorting below it.
  if (a.IsClear() || b.IsClear()) return a.IsClear() == b.IsClear() ? 0 : (a.IsClear() ? -1 : 1);
  if (ta == varArray && tb == varArray) {
    const auto& x = a.Items();
    const auto& y = b.Items();
    // The first unequal pair decides, and later elements are not looked at. If one array is the
    // beginning of the other, the shorter sorts first: [1, 2] against [1, 2, 0] gives -1.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
      const int c = VarCompare(x[i], y[i]);
      if (c != 0) return c;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
  }
  if (ta == varArray || tb == varArray) throw EVariantError("Invalid variant operation");
  // Two strings compare as texts even if both read as numbers: "10" sorts before "9", yet "10"
  // against the integer 9 gives 1.
  if (ta == varString && tb == varString) return Sign(AnsiCompareStr(a.AsString(), b.AsString()));
  // Boolean against string is settled before the numeric case below, where AsDouble would raise
  // for the text "True". False sorts before True.
  if (ta == varBoolean && tb == varString) return Sign(int{a.AsBoolean()} - int{b.AsBoolean()});
  if (ta == varString && tb == varBoolean) return Sign(int{a.AsBoolean()} - int{b.AsBoolean()});
  // Tested before the general numeric case so that a string facing a date is read as a date, not
  // as a plain number.
  if (ta == varDate || tb == varDate) return CompareDoubles(a.AsDateTime(), b.AsDateTime());
  if (IsNumeric(ta) || IsNumeric(tb)) return CompareDoubles(a.AsDouble(), b.AsDouble());
  throw EVariantError("Invalid variant operation");
}

std::ostream& operator<<(std::ostream& out, const Variant& v) {
  switch (v.Type()) {
    case varEmpty: return out << "Empty";
    case varNull: return out << "Null";
    // The quotes keep the text '1' apart from the number 1 in the output.
    case varString: return out << "'" << v.AsString() << "'";
    case varArray: {
      out << "[";
      const char* sep = "";
      for (const Variant& item : v.Items()) {
        out << sep << item;
        sep = ", ";
      }
      return out << "]";
    }
    default: return out << v.AsString();
  }
}
