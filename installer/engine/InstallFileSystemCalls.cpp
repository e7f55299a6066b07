// The operating system calls of install files, on the machine folder: delayed renames
// are recorded for the next start, programs run through the machine's command runner,
// and without a user the built-in disk prompt answers Cancel.
#include "installer/engine/cmp_TCustomInstallFile.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/Restart.h"

namespace {

InstallFileSystemCalls DefaultCalls() {
  InstallFileSystemCalls calls;
  calls.moveFileOnRestart = [](const std::string& from, const std::string& to) {
    try {
      MoveFileOnRestart(Machine(), from, to);
      return true;
    } catch (const Exception&) {
      return false;
    }
  };
  calls.startProgram = [](const std::string& commandLine) {
    return RunMachineCommand(Machine(), commandLine) == 127 ? 2 : 33;
  };
  calls.askForDisk = [](const std::string&, int) { return false; };
  return calls;
}

}  // namespace

InstallFileSystemCalls& InstallFileCalls() {
  static InstallFileSystemCalls calls = DefaultCalls();
  return calls;
}

void ResetInstallFileCalls() { InstallFileCalls() = DefaultCalls(); }
