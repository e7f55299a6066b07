// The machine's restart pieces for the install component's tests: the restart unit's
// names clash with the installer's registry routines, so the tests reach them here.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The machine's restart request and its next start (the restart unit's names clash with
// the installer's registry routines, so they are reached through these). The next start
// hands a command line that is no batch file to `program` (a start of the installer).
bool MachineRestartRequested();
struct NextStartResult {
  std::vector<std::string> renamed;
  std::vector<std::string> ran;
};
NextStartResult MachineNextStart(const std::function<void(const std::string& commandLine)>& program);
std::vector<std::string> SplitMachineCommandLine(const std::string& commandLine);

