// The single process-wide FormatSettings instance. It is built from the struct's fixed
// defaults, never from the process locale, so texts convert alike on every machine.
#include "platform/core/FormatSettings.h"

namespace {

FormatSettings& GlobalInstance() {
  static FormatSettings settings;
  return settings;
}

}  // namespace

FormatSettings& GlobalFormatSettings() { return GlobalInstance(); }

void ResetGlobalFormatSettings() { GlobalInstance() = FormatSettings{}; }
