// The root of every error class of the system, and the few general error classes
// that the class library provides (conversion errors, list-index errors).
//
// Every error carries a message and nothing else; callers show or store that text.
// Subsystems derive their own classes (ESVBError, ESndvlDBError, ...) from Exception.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text that does not convert to a number or a date-time.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A list position outside the list: "List index out of bounds (N)".
class EListError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EListError for position `index`.
[[noreturn]] void RaiseListIndexError(long long index);
