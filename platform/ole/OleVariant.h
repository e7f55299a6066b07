// The values that travel through automation calls: empty, 32-bit integer, Boolean,
// text, error code and object reference, and the argument form of a call (by value,
// by reference, or omitted).
//
// A Boolean is carried the way automation carries it: True is -1 (all bits set) and
// False 0; read as an integer it gives those numbers. An omitted optional argument is
// the error value DISP_E_PARAMNOTFOUND. An object value holds a shared reference to the
// server's object; the object is released when the last value holding it goes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"

class TDispatch;
using TDispatchRef = std::shared_ptr<TDispatch>;

// The error code that stands for an omitted optional argument.
constexpr std::int32_t DISP_E_PARAMNOTFOUND = static_cast<std::int32_t>(0x80020004u);

// Every failure of the automation layer: a name the object does not know, a value of
// the wrong kind, a call on something that is no object.
class EOleError : public Exception {
 public:
  using Exception::Exception;
};

// A failure of the system's object services (creating or attaching to a server),
// carrying the error code.
class EOleSysError : public EOleError {
 public:
  EOleSysError(std::string message, std::int32_t errorCode)
      : EOleError(std::move(message)), errorCode_(errorCode) {}
  std::int32_t ErrorCode() const noexcept { return errorCode_; }

 private:
  std::int32_t errorCode_;
};

// An exception raised by the server inside a call; its message is the server's text.
class EOleException : public EOleError {
 public:
  using EOleError::EOleError;
};

enum TOleVarKind { ovEmpty, ovInteger, ovBoolean, ovString, ovError, ovDispatch };

class OleVariant {
 public:
  OleVariant() = default;  // empty
  OleVariant(std::int32_t value) : kind_(ovInteger), int_(value) {}
  OleVariant(bool value) : kind_(ovBoolean), int_(value ? -1 : 0) {}
  OleVariant(const char* text) : kind_(ovString), text_(text) {}
  OleVariant(std::string text) : kind_(ovString), text_(std::move(text)) {}
  OleVariant(std::string_view text) : kind_(ovString), text_(text) {}
  OleVariant(TDispatchRef object);  // an object value (empty when object is null)

  static OleVariant Error(std::int32_t code);
  // The value passed for an omitted optional argument.
  static OleVariant ParamNotFound() { return Error(DISP_E_PARAMNOTFOUND); }

  TOleVarKind Kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == ovEmpty; }
  // True when the value holds an object.
  bool IsObject() const { return kind_ == ovDispatch; }
  bool IsParamNotFound() const { return kind_ == ovError && int_ == DISP_E_PARAMNOTFOUND; }

  // Integer, Boolean (-1/0) and error code as they stand; a text reading as a decimal
  // integer; empty as 0. Raises EOleError "Type mismatch" otherwise.
  std::int32_t AsInteger() const;
  // Any non-zero number is True; texts "True"/"False" (any case) or numbers; empty is
  // False. Raises EOleError "Type mismatch" otherwise.
  bool AsBoolean() const;
  // The text; a number in decimal; a Boolean as "True" or "False"; empty as "".
  // Raises EOleError "Type mismatch" for an error value or an object.
  std::string AsString() const;
  // The object held, or null.
  const TDispatchRef& Object() const { return object_; }

  // Drops whatever is held (an object reference is given up).
  void Clear() { *this = OleVariant(); }

 private:
  TOleVarKind kind_ = ovEmpty;
  std::int32_t int_ = 0;  // integer, Boolean (-1/0) and error code
  std::string text_;
  TDispatchRef object_;
};

// A readable form for logs and test messages: empty, 12, True, "text", error 0x80020004,
// object.
std::string OleVariantText(const OleVariant& value);
std::ostream& operator<<(std::ostream& out, const OleVariant& value);

// One argument of a call: a value, a reference to the caller's variable (the server may
// write through it), or an omitted optional argument.
class OleArg {
 public:
  // By value.
  OleArg(OleVariant value) : value_(std::move(value)) {}
  OleArg(std::int32_t value) : value_(value) {}
  OleArg(bool value) : value_(value) {}
  OleArg(const char* value) : value_(value) {}
  OleArg(std::string value) : value_(std::move(value)) {}

  // By reference to `target`, which must outlive the call.
  static OleArg Ref(OleVariant& target);
  // The omitted optional argument (the DISP_E_PARAMNOTFOUND error value, by value).
  static OleArg Missing() { return OleArg(OleVariant::ParamNotFound()); }

  bool ByRef() const { return ref_ != nullptr; }
  bool IsMissing() const { return ref_ == nullptr && value_.IsParamNotFound(); }
  // The value passed (the referenced variable's current value for a by-reference one).
  const OleVariant& Value() const { return ref_ != nullptr ? *ref_ : value_; }
  // Writes back to the caller's variable; does nothing for a by-value argument.
  void Store(OleVariant value) const;

 private:
  OleArg() = default;
  OleVariant value_;
  OleVariant* ref_ = nullptr;
};

using OleArgs = std::vector<OleArg>;

// A by-reference argument that holds its own variable, for values (texts, mostly) that
// the caller passes by reference without wanting them back. Written inside the call's
// argument list, it lives until the call returns.
class OleByRef {
 public:
  explicit OleByRef(OleVariant value) : value_(std::move(value)) {}
  operator OleArg() { return OleArg::Ref(value_); }

 private:
  OleVariant value_;
};

// The argument as a log shows it: the value, "&" before a by-reference one, "missing"
// for an omitted one.
std::string OleArgText(const OleArg& arg);
