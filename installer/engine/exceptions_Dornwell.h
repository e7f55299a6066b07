// The installer toolkit's exception tree and the user-abort exception.
//
// Usage:
//   throw EAIUserAbort();                                   // the user cancelled
//   throw EAPIRoutines("Cannot create a temporary file");   // untranslated
//   class IEInstall : public IException { public: using IException::IException; };
//   throw IEInstall("Cannot open the file %s", {name});     // translated, then formatted
//
// IException translates its English text before it formats it, so the English literal
// is the lookup key and a translation may move the placeholders ("%1:s ... %0:s"). The
// translation goes through one settable function, the identity until the translator
// plugs itself in:
//   SetIExceptionTranslation([](std::string_view english) { return TranslateText(english); });
//   SetIExceptionTranslation(nullptr);   // back to the identity (when it is destroyed)
// A translated format that does not fit its arguments raises EConvertError (see Format.h)
// instead of the exception being made.
//
//   Exception
//   +- EAI                          never raised itself
//   |  +- EAIUserAbort              "Installation aborted by the user" (not translated)
//   +- ECustomDornwellAbnormal      never raised itself
//      +- EDornwellAbnormal
//      |  +- EDnwlCompress          archive errors
//      |  |  +- EdcDiskFull, EdcAborted
//      |  +- EAPIRoutines           failures of the system routines (not translated)
//      +- IException                translated messages; every unit's IE... class
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/engine/Format.h"
#include "platform/core/Exception.h"

class EAI : public Exception {
 public:
  using Exception::Exception;
};

class EAIUserAbort : public EAI {
 public:
  EAIUserAbort();
};

class ECustomDornwellAbnormal : public Exception {
 public:
  using Exception::Exception;
};

class EDornwellAbnormal : public ECustomDornwellAbnormal {
 public:
  using ECustomDornwellAbnormal::ECustomDornwellAbnormal;
};

class EDnwlCompress : public EDornwellAbnormal {
 public:
  using EDornwellAbnormal::EDornwellAbnormal;
};

class EdcDiskFull : public EDnwlCompress {
 public:
  using EDnwlCompress::EDnwlCompress;
};

class EdcAborted : public EDnwlCompress {
 public:
  using EDnwlCompress::EDnwlCompress;
};

class EAPIRoutines : public EDornwellAbnormal {
 public:
  using EDornwellAbnormal::EDornwellAbnormal;
};

// The function that translates an English text into the install language.
using IExceptionTranslation = std::function<std::string(std::string_view english)>;

// Sets the translation IException uses; an empty function restores the identity.
void SetIExceptionTranslation(IExceptionTranslation translation);
// The text translated by the current translation.
std::string TranslateIExceptionText(std::string_view english);

class IException : public ECustomDornwellAbnormal {
 public:
  // The message is the translation of `message`.
  explicit IException(std::string_view message);
  explicit IException(const char* message) : IException(std::string_view(message)) {}
  explicit IException(const std::string& message) : IException(std::string_view(message)) {}
  // The message is the translation of `format` filled from `args` (EConvertError when
  // they do not fit).
  IException(std::string_view format, const std::vector<FormatArg>& args);
};
