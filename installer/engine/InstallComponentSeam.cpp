// The current install component (see the header).
#include "installer/engine/InstallComponentSeam.h"

namespace {
// Keeps one process-wide pointer without owning it; the setter returns the old value so callers
// can restore it.
TInstallComponentSeam* gCurrent = nullptr;
}

TInstallComponentSeam* CurrentInstallComponent() { return gCurrent; }

TInstallComponentSeam* SetCurrentInstallComponent(TInstallComponentSeam* seam) {
  TInstallComponentSeam* previous = gCurrent;
  gCurrent = seam;
  return previous;
}
