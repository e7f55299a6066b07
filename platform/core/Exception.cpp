// The raising helper of the general error classes. The message text is fixed because
// callers and tests compare it.
#include "platform/core/Exception.h"

#include <string>

void RaiseListIndexError(long long index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
