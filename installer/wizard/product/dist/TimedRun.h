// Runs a program of the host and waits for it, for the distribution tools: a run that has
// not ended within its time limit (a program waiting for a message box nobody answers) is
// stopped.
//
//   const int code = RunWithTimeLimit({"/path/prog", "-b"}, std::chrono::minutes(10));
#pragma once

#include <chrono>
#include <string>
#include <vector>

// Starts argv[0] with the arguments after it and this process's environment; returns its
// exit code, 128 when it ended by a signal, or -1 when it was stopped at the limit.
// std::runtime_error when it cannot be started.
int RunWithTimeLimit(std::vector<std::string> argv, std::chrono::seconds limit);
