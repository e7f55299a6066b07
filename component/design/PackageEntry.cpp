// The entry point of a design-time package library: the designer calls Register with
// its registry when it loads the package. Only this symbol leaves the library.
#include "component/design/SVReg.h"

extern "C" __attribute__((visibility("default"))) void Register(TDesignRegistry* registry) {
  if (registry != nullptr) SVReg::Register(*registry);
}
