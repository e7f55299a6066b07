// Shell commands for reader tests (see ShellCommand.h).
#include "tests/support/ShellCommand.h"

#include <cstdio>
#include <cstdlib>

namespace sv_test {

// Runs a command through popen, reads its whole standard output before pclose collects the exit
// status, and finds missing tools by asking the shell for each name through the same function.
std::string CommandOutput(const std::string& command, int& status) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return "";
  }
  std::string out;
  char buffer[4096];
  // Appends by byte count, so output with zero bytes stays whole.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

std::string MissingTools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools) {
    int status = 0;
    CommandOutput(std::string("command -v ") + tool + " >/dev/null 2>&1", status);
    if (status != 0) missing += std::string(missing.empty() ? "" : ", ") + tool;
  }
  return missing;
}

bool InCI() {
  // An unset variable gives null here.
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace sv_test
