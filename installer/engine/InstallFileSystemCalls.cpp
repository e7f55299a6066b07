// The operating system calls of install files, on the machine folder: delayed renames
// are recorded for the next start, programs run through the machine's command runner,
// and the built-in disk prompt is an OK/Cancel question of the run's user interface.
#include "installer/engine/Format.h"
#include "installer/engine/InstallHost.h"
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
  calls.askForDisk = [](const std::string& format, int diskNumber) {
    return InstallUserInterface().Confirm(Format(format, {diskNumber}));
  };
  return calls;
}

}  // namespace

InstallFileSystemCalls& InstallFileCalls() {
  static InstallFileSystemCalls calls = DefaultCalls();
  return calls;
}

void ResetInstallFileCalls() { InstallFileCalls() = DefaultCalls(); }
