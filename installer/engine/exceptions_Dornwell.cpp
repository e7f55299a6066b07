// The toolkit's exceptions: the fixed user-abort text and the translation seam.
#include "installer/engine/exceptions_Dornwell.h"

#include <mutex>

namespace {
// Keeps one translation function for the process behind a mutex; both IException constructors pass
// their English text through it, and it stays unchanged while no function is set.
std::mutex& TranslationMutex() {
  static std::mutex mutex;
  return mutex;
}
IExceptionTranslation& CurrentTranslation() {
  static IExceptionTranslation translation;
  return translation;
}
}  // namespace

EAIUserAbort::EAIUserAbort() : EAI("Installation aborted by the user") {}

void SetIExceptionTranslation(IExceptionTranslation translation) {
  std::lock_guard lock(TranslationMutex());
  CurrentTranslation() = std::move(translation);
}

std::string TranslateIExceptionText(std::string_view english) {
  IExceptionTranslation translation;
  {
    // Copied under the lock but called outside it, since a translation that came back here would
    // otherwise block on the same mutex.
    std::lock_guard lock(TranslationMutex());
    translation = CurrentTranslation();
  }
  return translation ? translation(english) : std::string(english);
}

IException::IException(std::string_view message)
    : ECustomDornwellAbnormal(TranslateIExceptionText(message)) {}

// The format is translated before the arguments go in, so the lookup sees the fixed text.
IException::IException(std::string_view format, const std::vector<FormatArg>& args)
    : ECustomDornwellAbnormal(Format(TranslateIExceptionText(format), args)) {}
