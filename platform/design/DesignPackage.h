// Loading a design-time package: a shared library that exports the C entry point
// Register(TDesignRegistry*), which puts the package's components and editors into
// the registry it is given.
//
// A package stays loaded until the process ends: the registrations point at classes
// and editor factories inside it. Loading goes through one seam (the dynamic loader)
// so a failure reaches the caller as an EDesignPackageError with the loader's text.
#pragma once

#include <string>

#include "platform/core/Exception.h"

class TDesignRegistry;

class EDesignPackageError : public Exception {
 public:
  using Exception::Exception;
};

// The entry point every package exports under the name "Register".
using TPackageRegisterProc = void (*)(TDesignRegistry* registry);

inline constexpr const char* SPackageLoadFailed = "Cannot load package %s: %s";
inline constexpr const char* SPackageNoRegister = "Package %s has no Register procedure";

// Loads the package at `path` and calls its Register with `registry`. Raises
// EDesignPackageError when the library does not load or exports no Register; what
// Register itself raises passes through.
void LoadDesignPackage(const std::string& path, TDesignRegistry& registry);
