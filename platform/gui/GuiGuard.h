// The rule that keeps exceptions out of Qt's event loop: every event handler, slot and
// callback of a control runs its body through Guarded, which hands any exception to the
// application's exception sink (Application().HandleException) and returns normally.
// Qt cannot carry a C++ exception through its event dispatch, so nothing may leave a
// handler.
#pragma once

#include <utility>

#include "platform/core/Application.h"

// Runs body; returns true when it ended normally, false when it raised (the exception
// has then been given to the application's sink).
template <typename Body>
bool Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    Application().HandleException();
    return false;
  }
}
