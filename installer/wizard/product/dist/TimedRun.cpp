// Runs a program of the host within a time limit (see the header).
#include "installer/wizard/product/dist/TimedRun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

// Starts the program, then polls every 200 ms until it ends or the limit passes; a program stopped
// at the limit is also reaped, so no zombie stays behind.
int RunWithTimeLimit(std::vector<std::string> argv, std::chrono::seconds limit) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (argv.empty() || ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + (argv.empty() ? std::string("a program") : argv[0]));
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    // Tested only after waitpid has found the program still running, so one that ended during the
    // last sleep still gives its exit code.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
