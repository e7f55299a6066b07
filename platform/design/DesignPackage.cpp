// Packages through the dynamic loader.
#include "platform/design/DesignPackage.h"

#include <dlfcn.h>

#include "platform/design/DesignRegistry.h"

namespace {

// Loads a shared library, looks up its Register entry point and hands it the registry, turning
// loader failures into EDesignPackageError. After success the handle is deliberately left open,
// because the registry then points into the library.
std::string Fill(std::string text, const std::string& first, const std::string& second = "") {
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, first);
  const auto next = text.find("%s");
  if (next != std::string::npos) text.replace(next, 2, second);
  return text;
}

}  // namespace

void LoadDesignPackage(const std::string& path, TDesignRegistry& registry) {
  // RTLD_NOW makes unresolved symbols fail here instead of during a later call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    throw EDesignPackageError(Fill(SPackageLoadFailed, path, why != nullptr ? why : "unknown error"));
  }
  auto proc = reinterpret_cast<TPackageRegisterProc>(::dlsym(library, "Register"));
  if (proc == nullptr) {
    ::dlclose(library);
    throw EDesignPackageError(Fill(SPackageNoRegister, path));
  }
  proc(&registry);
}
