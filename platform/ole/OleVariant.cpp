// Automation values: conversions and the readable forms used in logs.
#include "platform/ole/OleVariant.h"

#include <cstdio>
#include <ostream>

#include "platform/core/Cp1252.h"
#include "platform/core/SysUtils.h"

namespace {

// Builds automation values, converts them to integers, Booleans and text, and renders them for
// logs. Each conversion switches on the kind, and what it cannot convert ends in this function,
// which does not return. OleVariantText calls only conversions that accept the kind at hand, so
// errors and objects can be logged too.
[[noreturn]] void TypeMismatch() { throw EOleError("Type mismatch"); }

}  // namespace

// A null reference leaves the value empty, so IsObject is false for it and Target rejects it
// instead of dereferencing null.
OleVariant::OleVariant(TDispatchRef object) {
  if (object == nullptr) return;
  kind_ = ovDispatch;
  object_ = std::move(object);
}

OleVariant OleVariant::Error(std::int32_t code) {
  OleVariant v;
  v.kind_ = ovError;
  v.int_ = code;
  return v;
}

std::int32_t OleVariant::AsInteger() const {
  switch (kind_) {
    case ovEmpty: return 0;
    case ovInteger:
    case ovBoolean:
    case ovError: return int_;
    case ovString: {
      std::int32_t value = 0;
      // Blanks around the number are ignored: " 12 " gives 12, while "abc" is a mismatch.
      if (TryStrToInt(Trim(text_), value)) return value;
      TypeMismatch();
    }
    case ovDispatch: break;
  }
  TypeMismatch();
}

bool OleVariant::AsBoolean() const {
  switch (kind_) {
    case ovEmpty: return false;
    case ovInteger:
    case ovBoolean: return int_ != 0;
    case ovString: {
      // The words are compared untrimmed, the number below trimmed: "TRUE" is True and " 0 " is
      // False, but " True" is a mismatch.
      if (AnsiSameText(text_, "True")) return true;
      if (AnsiSameText(text_, "False")) return false;
      std::int32_t value = 0;
      if (TryStrToInt(Trim(text_), value)) return value != 0;
      TypeMismatch();
    }
    // An error code is refused here although AsInteger returns it, so a failure cannot pass for
    // True.
    case ovError:
    case ovDispatch: break;
  }
  TypeMismatch();
}

std::string OleVariant::AsString() const {
  switch (kind_) {
    case ovEmpty: return "";
    case ovInteger: return IntToStr(int_);
    case ovBoolean: return int_ != 0 ? "True" : "False";
    case ovString: return text_;
    case ovError:
    case ovDispatch: break;
  }
  TypeMismatch();
}

std::string OleVariantText(const OleVariant& value) {
  switch (value.Kind()) {
    case ovEmpty: return "empty";
    case ovInteger: return value.AsString();
    case ovBoolean: return value.AsString();
    case ovString: return "\"" + value.AsString() + "\"";
    case ovError: {
      char buffer[32];
      // Codes such as DISP_E_PARAMNOTFOUND are negative as signed numbers; %X needs the unsigned
      // form.
      std::snprintf(buffer, sizeof buffer, "error 0x%08X", static_cast<unsigned>(value.AsInteger()));
      return buffer;
    }
    case ovDispatch: return "object";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, const OleVariant& value) { return out << OleVariantText(value); }

OleArg OleArg::Ref(OleVariant& target) {
  OleArg arg;
  arg.ref_ = &target;
  return arg;
}

// Const because it writes through the pointer and leaves the argument itself unchanged.
void OleArg::Store(OleVariant value) const {
  if (ref_ != nullptr) *ref_ = std::move(value);
}

std::string OleArgText(const OleArg& arg) {
  // Tested first, or an omitted argument would show as "error 0x80020004". A by-reference variable
  // holding that code is not missing and shows as "&error 0x80020004".
  if (arg.IsMissing()) return "missing";
  return (arg.ByRef() ? "&" : "") + OleVariantText(arg.Value());
}
