// The machine's next start for the install component's tests (see the header).
#include "tests/installer/engine/InstallRunSupport.h"

#include "platform/core/Cp1252.h"

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

NextStartResult MachineNextStart(const std::function<void(const std::string& commandLine)>& program) {
  NextStartReport report = RunNextStart(Machine(), [&](MachineFolder& machine, const std::string& line) {
    const std::vector<std::string> words = SplitCommandLine(line);
    // The length test keeps size() - 4 from wrapping on short words. Case is ignored, so "X.BAT"
    // counts as a batch file, while a bare ".bat" goes to `program`.
    if (!words.empty() && words[0].size() > 4 && AnsiSameText(words[0].substr(words[0].size() - 4), ".bat")) {
      return RunMachineCommand(machine, line);
    }
    // `program` returns nothing, so 0 stands in as its result.
    program(line);
    return 0;
  });
  return {report.renamed, report.ran};
}
