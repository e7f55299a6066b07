// The restart request and what the next start of the machine does.
#include "platform/machine/Restart.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "platform/core/Cp1252.h"
#include "platform/machine/IniFile.h"

// Keeps work for the machine's next start as a marker file in the machine folder and as registry
// values, and carries it out in RunNextStart. MoveFileOnRestart appends to the list that
// RunNextStart later walks in pairs. Both rename steps go through ApplyRename and Note, so an
// operation that returns false lands in the report and the ones after it still run. RunOnce
// commands go to the caller's runner or to RunMachineCommand, which interprets batch files itself
// and spawns other programs.
extern char** environ;

namespace {

const char kRestartFile[] = "restart.pending";

// The carriage return counts as a blank because RunBatchFile reads in binary mode: a CRLF line
// arrives with "\r" at its end, and SplitCommandLine would keep it as part of the last file name.
std::string Trimmed(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return std::string(text.substr(b, e - b));
}

// One delayed rename or delete; false when it could not be done.
bool ApplyRename(MachineFolder& machine, const std::string& from, const std::string& to) {
  try {
    if (to.empty()) return machine.DeleteFile(from);
    return machine.MoveFile(from, to, true);
  } catch (const EMachinePath&) {
    // An unmappable path becomes an ordinary failure, so one bad entry does not end the whole
    // start.
    return false;
  }
}

void Note(NextStartReport& report, bool ok, const std::string& from, const std::string& to) {
  (ok ? report.renamed : report.failed).push_back(from + " -> " + (to.empty() ? "(deleted)" : to));
}

// Removes a folder that holds nothing, as RMDIR does; false for anything else.
bool RemoveEmptyFolder(MachineFolder& machine, const std::string& folder) {
  const std::filesystem::path host = machine.HostPath(folder);
  std::error_code ec;
  // The directory test must come first: is_empty is also true for a file of zero length, and
  // remove would then delete that file.
  return std::filesystem::is_directory(host, ec) && std::filesystem::is_empty(host, ec) &&
         std::filesystem::remove(host, ec);
}

// The value names of a root's RunOnce key in the order the next start runs them.
std::vector<std::string> RunOnceNames(RegistryStore& reg, RegRoot root) {
  std::vector<std::string> names = reg.ValueNames(root, kRunOnceKey);
  // PendingRunOnceCommands and RunNextStart both take their order from here, so the preview
  // matches the run. Names that differ only in case compare equal and keep the order the registry
  // store gave them.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  return names;
}

// A failed line does not stop the file: later lines still run, and the status stays 1 once set.
// Blank lines are skipped; an unlisted verb or a wrong word count fails, so "del A B" (three
// words) deletes nothing.
int RunBatchFile(MachineFolder& machine, const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return 127;
  int status = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> words = SplitCommandLine(Trimmed(line));
    if (words.empty()) continue;
    const std::string& verb = words[0];
    bool ok = true;
    try {
      if ((AnsiSameText(verb, "erase") || AnsiSameText(verb, "del")) && words.size() == 2)
        ok = machine.DeleteFile(words[1]);
      else if (AnsiSameText(verb, "move") && words.size() == 3)
        ok = machine.MoveFile(words[1], words[2], true);
      else if ((AnsiSameText(verb, "rmdir") || AnsiSameText(verb, "rd")) && words.size() == 2)
        ok = RemoveEmptyFolder(machine, words[1]);
      else
        ok = false;
    } catch (const EMachinePath&) {
      ok = false;
    }
    if (!ok) status = 1;
  }
  return status;
}

}  // namespace

void RequestRestart(MachineFolder& machine) {
  std::ofstream out(machine.Root() / kRestartFile, std::ios::binary | std::ios::trunc);
  out << "restart\n";
  // A failed open is caught here too, because the stream's failed state persists through the
  // write.
  if (!out) throw EMachineError("Cannot record the restart request in " + machine.Root().string());
}

// Only the marker's existence counts, not its content; an error while looking reads as no request.
bool RestartRequested(MachineFolder& machine) {
  std::error_code ec;
  return std::filesystem::exists(machine.Root() / kRestartFile, ec);
}

void MoveFileOnRestart(MachineFolder& machine, std::string_view from, std::string_view to) {
  // Called only for the check: a bad path raises EMachinePath before the registry is touched. An
  // empty target is no path, so it is not checked.
  machine.HostPath(from);
  if (!to.empty()) machine.HostPath(to);
  RegistryStore& reg = machine.Registry();
  std::vector<std::string> pending;
  if (auto value = reg.ReadValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue);
      value && value->type == RegType::MultiString)
    pending = value->strings;
  pending.emplace_back(from);
  // An empty target is stored as an element of its own, which keeps the pairs aligned: [A, B]
  // followed by a delete of C becomes [A, B, C, ""].
  pending.emplace_back(to);
  reg.WriteValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue,
                 RegValue::MultiString(std::move(pending)));
  reg.Flush(RegRoot::LocalMachine);
}

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  // inWord is kept apart from the word's text so that "" yields an empty word. Quotes are dropped
  // wherever they stand: "C:\MY APP\A.EXE" /s gives C:\MY APP\A.EXE and /s. A backslash is an
  // ordinary character, and an unclosed quote runs to the end.
  bool inWord = false, quoted = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

int RunMachineCommand(MachineFolder& machine, const std::string& commandLine) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty()) return 127;
  std::filesystem::path program;
  try {
    program = machine.HostPath(words[0]);
  } catch (const EMachinePath&) {
    return 127;
  }
  std::string extension = program.extension().string();
  if (AnsiSameText(extension, ".bat")) return RunBatchFile(machine, program);

  // The program is a separate process and cannot see registry changes still held in this one's
  // memory.
  machine.FlushAll();
  std::vector<char*> argv;
  // argv and env hold bare pointers into programName, words and machineVariable, so these must
  // stay unchanged until posix_spawn returns.
  std::string programName = program.string();
  argv.push_back(programName.data());
  for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
  argv.push_back(nullptr);
  // The program runs on this machine, whatever the parent's environment names.
  std::string machineVariable = std::string(kMachineFolderVariable) + "=" + machine.Root().string();
  std::vector<char*> env;
  // An inherited setting of the variable is left out, since two entries of one name would leave
  // the choice to the program. The "=" in the prefix spares longer names that merely begin alike.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind(std::string(kMachineFolderVariable) + "=", 0) != 0) env.push_back(*e);
  env.push_back(machineVariable.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, programName.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return 127;
  int status = 0;
  // A signal can interrupt the wait while the program still runs, so EINTR means wait again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  // The exit status is defined only for a normal exit; a program ended by a signal gives 128.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::vector<std::string> PendingRunOnceCommands(MachineFolder& machine) {
  RegistryStore& reg = machine.Registry();
  std::vector<std::string> commands;
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    for (const std::string& name : RunOnceNames(reg, root)) {
      if (std::optional<std::string> command = reg.ReadString(root, kRunOnceKey, name)) commands.push_back(*command);
    }
  }
  return commands;
}

NextStartReport RunNextStart(MachineFolder& machine, const CommandRunner& runner) {
  NextStartReport report;
  machine.ReleaseAllInUse();

  // 1. WININIT.INI
  try {
    std::filesystem::path wininit = machine.HostPath(machine.WindowsDir() + "\\WININIT.INI");
    std::error_code ec;
    if (std::filesystem::exists(wininit, ec)) {
      IniFile ini = IniFile::Load(wininit);
      for (const auto& [target, source] : ini.Section("Rename")) {
        // "NUL" becomes the empty target that ApplyRename takes as a delete: NUL=C:\APP\OLD.DLL is
        // reported as "C:\APP\OLD.DLL -> (deleted)".
        std::string to = AnsiSameText(target, "NUL") ? std::string() : target;
        Note(report, ApplyRename(machine, source, to), source, to);
      }
      std::filesystem::path bak = wininit;
      bak.replace_filename("WININIT.BAK");
      // Moving the file aside keeps the next start from applying the same entries again.
      std::filesystem::rename(wininit, bak, ec);
    }
  } catch (const EMachinePath&) {
    // The Windows folder is not on a mapped drive: there is no WININIT.INI to read.
  }

  // 2. Delayed renames
  RegistryStore& reg = machine.Registry();
  if (auto value = reg.ReadValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue)) {
    const std::vector<std::string>& ops = value->strings;
    for (std::size_t i = 0; i + 1 < ops.size(); i += 2)
      Note(report, ApplyRename(machine, ops[i], ops[i + 1]), ops[i], ops[i + 1]);
    // The whole list goes, failed pairs included: they are not retried and remain only in
    // report.failed.
    reg.DeleteValue(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue);
    reg.Flush(RegRoot::LocalMachine);
  }

  std::error_code ec;
  // The marker goes before the RunOnce commands run, so a restart that one of them requests is
  // still recorded afterwards.
  std::filesystem::remove(machine.Root() / kRestartFile, ec);

  // 3. RunOnce
  for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
    // The names are listed once per root, before its first command. A new name added under the
    // same root during the loop waits for another start, while one that a LocalMachine command
    // adds under CurrentUser is still picked up.
    for (const std::string& name : RunOnceNames(reg, root)) {
      std::optional<std::string> command = reg.ReadString(root, kRunOnceKey, name);
      reg.DeleteValue(root, kRunOnceKey, name);
      reg.Flush(root);
      // A value that cannot be read as a string has already been deleted and is not reported.
      if (!command) continue;
      report.ran.push_back(*command);
      if (runner)
        runner(machine, *command);
      else
        RunMachineCommand(machine, *command);
    }
  }
  return report;
}
