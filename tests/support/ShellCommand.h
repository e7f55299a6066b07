// Shell commands for the tests that hand the files we write to outside readers (office
// suites, PDF tools, Python's modules): a command's output and exit status, and which of
// the readers a test needs are not installed.
#pragma once

#include <initializer_list>
#include <string>

namespace sv_test {

// Everything `command` (run by the shell) prints on its standard output; `status`
// receives its exit status as pclose reports it, or -1 when it could not be started.
std::string CommandOutput(const std::string& command, int& status);

// Those of `tools` that the shell cannot find, joined by ", "; empty when all are there.
std::string MissingTools(std::initializer_list<const char*> tools);

// True when the environment variable CI is "true": there a missing reader fails a test
// instead of skipping it.
bool InCI();

}  // namespace sv_test
