// The machine folder's system calls and the one replaceable system object.
#include "installer/engine/InstallSystem.h"

#include "installer/engine/Format.h"
#include "installer/engine/InstallHost.h"
#include "platform/core/Exception.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/Restart.h"

namespace {

// Directs the engine's system calls to one replaceable object: the one in gPlaced, or the machine
// folder's default while that is null. The default works on Machine(), puts the disk question to
// the run's user interface, and turns failed restart and rename requests into false.
TInstallSystem* gPlaced = nullptr;

// The machine command runner's "not found" code as the system's file-not-found result.
int StartResult(int exitCode) { return exitCode == 127 ? 2 : 33; }

}  // namespace

bool TInstallSystem::GetVersion(WindowsVersionRecord& record) {
  MachineFolder& m = Machine();
  record.platformId = m.PlatformId();
  record.majorVersion = m.MajorVersion();
  record.minorVersion = m.MinorVersion();
  return true;
}

std::string TInstallSystem::GetTempPath() { return Machine().TempDir(); }

std::string TInstallSystem::GetSystemDirectory() { return Machine().SystemDir(); }

std::string TInstallSystem::GetWindowsDirectory() { return Machine().WindowsDir(); }

bool TInstallSystem::EnableShutdownPrivilege() { return true; }

bool TInstallSystem::ExitWindowsReboot() {
  try {
    RequestRestart(Machine());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int TInstallSystem::StartProgram(const std::string& commandLine, int /*showState*/) {
  // Only exit code 127 counts as a failed start and gives 2; a program that ran and ended with 1
  // still gives 33, above the limit of 32.
  return StartResult(RunMachineCommand(Machine(), commandLine));
}

bool TInstallSystem::MoveFileOnRestart(const std::string& from, const std::string& to) {
  try {
    ::MoveFileOnRestart(Machine(), from, to);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TInstallSystem::AskForDisk(const std::string& format, int diskNumber) {
  return InstallUserInterface().Confirm(Format(format, {diskNumber}));
}

TInstallSystem& InstallSystem() {
  static TInstallSystem machine;
  return gPlaced != nullptr ? *gPlaced : machine;
}

TInstallSystem* SetInstallSystem(TInstallSystem* system) {
  TInstallSystem* previous = gPlaced;
  // Only the pointer is kept. A null returned for the default can be passed back later to restore
  // it.
  gPlaced = system;
  return previous;
}
