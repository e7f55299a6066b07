// The restart pieces of the install component's tests (see the header).
#include "tests/installer/engine/MachineRestartSupport.h"

#include "platform/core/Cp1252.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/Restart.h"

bool MachineRestartRequested() { return RestartRequested(Machine()); }

NextStartResult MachineNextStart(const std::function<void(const std::string& commandLine)>& program) {
  NextStartReport report = RunNextStart(Machine(), [&](MachineFolder& machine, const std::string& line) {
    const std::vector<std::string> words = SplitCommandLine(line);
    if (!words.empty() && words[0].size() > 4 && AnsiSameText(words[0].substr(words[0].size() - 4), ".bat")) {
      return RunMachineCommand(machine, line);
    }
    program(line);
    return 0;
  });
  return {report.renamed, report.ran};
}

std::vector<std::string> SplitMachineCommandLine(const std::string& commandLine) {
  return SplitCommandLine(commandLine);
}
