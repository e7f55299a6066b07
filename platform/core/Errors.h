// Error classes of the class library that several layers share beyond the general
// ones of Exception.h: the silent abort and the database error.
//
// EAbort ends an operation without showing anything: the application's exception
// handler ignores it. EDatabaseError is the error of the dataset layer and of the
// components built on it; its message is shown to the user as it stands.
#pragma once

#include <string>

#include "platform/core/Exception.h"

class EAbort : public Exception {
 public:
  using Exception::Exception;
};

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EAbort with the text "Operation aborted".
[[noreturn]] void Abort();
