// The one installed message pump.
#include "platform/shell/MessagePump.h"

#include <utility>

namespace {

// Keeps one replaceable callback in a function-local static, built on first use and empty until
// one is installed.
std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

void ProcessMessages() {
  if (Pump()) Pump()();
}

std::function<void()> SetMessagePump(std::function<void()> pump) { return std::exchange(Pump(), std::move(pump)); }
