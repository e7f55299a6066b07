// Build mode's lookup of the toolkit folder: the folder on the IDE's library search path
// that holds "DNWLKIT.TXT" (and the loading program "DornwellLoadProgram.exe").
#pragma once

#include <string>

#include "installer/engine/exceptions_Dornwell.h"

class IENoDornwellPath : public IException {
 public:
  using IException::IException;
};

// The registry key below HKEY_LOCAL_MACHINE named when the toolkit folder is missing.
inline constexpr const char* kToolkitRegistryKey = "\\Software\\Borland\\Delphi\\4.0";

// The first folder of the library search path (HKEY_CURRENT_USER "Search Path", ";"
// separated, "$(DELPHI)" and "$(BCB)" standing for the IDE's RootDir) that holds
// "DNWLKIT.TXT", without a trailing backslash. When none does: IENoDornwellPath "Cannot
// find the the Dornwell directory on the VCL library search path" with raiseIfMissing,
// else "".
std::string FindDornwellDirectory(bool raiseIfMissing);
