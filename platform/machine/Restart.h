// Restarting the machine: a restart request is recorded in the machine folder (the host
// is never touched), and RunNextStart does what Windows does when it starts again.
//
// Usage:
//   MoveFileOnRestart(m, "C:\\APP\\NEW.DL1", "C:\\APP\\OLD.DLL");   // delayed replace
//   RequestRestart(m);
//   ... the program ends ...
//   NextStartReport r = RunNextStart(m);   // renames, then the RunOnce entries
//
// At the next start, in this order:
//   1. the "[Rename]" section of WININIT.INI in the Windows folder (target=source; the
//      target "NUL" deletes the source), after which the file is renamed WININIT.BAK;
//   2. the delayed renames (HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Control\Session
//      Manager", multi-string "PendingFileRenameOperations": source, target pairs; an
//      empty target deletes the source), after which the value is deleted;
//   3. the RunOnce entries of HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER
//      ("Software\Microsoft\Windows\CurrentVersion\RunOnce"), in the order of their
//      value names (ignoring case): each value is deleted (and the registry flushed)
//      before its command runs.
// Files marked in use are released first: the programs that held them ended.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/MachineFolder.h"

inline constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr char kPendingRenamesValue[] = "PendingFileRenameOperations";

// Records that the machine must restart (the file "restart.pending" in the machine folder).
void RequestRestart(MachineFolder& machine);
bool RestartRequested(MachineFolder& machine);

// Has the file `from` moved over `to` at the next start (replacing it); an empty `to`
// deletes `from` then. Both are Windows paths; they are checked now (EMachinePath).
void MoveFileOnRestart(MachineFolder& machine, std::string_view from, std::string_view to);

// Runs one RunOnce command line; returns the program's exit code.
using CommandRunner = std::function<int(MachineFolder& machine, const std::string& commandLine)>;

// Runs a command line on the machine: the first (possibly quoted) word is the program's
// Windows path. A ".bat" file is read here and its "erase"/"del", "move" and "rmdir"/"rd"
// (of an empty folder) lines are carried out through the machine's file calls; any other program is started on the
// host (after the registry is flushed) with the remaining words as its arguments, and
// waited for. Returns the exit code; 127 when the program cannot be started.
int RunMachineCommand(MachineFolder& machine, const std::string& commandLine);

// Splits a Windows command line into words: blanks separate, double quotes group.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The command lines of the RunOnce entries the next start runs, in the order it runs
// them (HKEY_LOCAL_MACHINE first).
std::vector<std::string> PendingRunOnceCommands(MachineFolder& machine);

struct NextStartReport {
  std::vector<std::string> renamed;  // "source -> target" (or "source -> (deleted)")
  std::vector<std::string> failed;   // the same, for renames that could not be done
  std::vector<std::string> ran;      // the RunOnce command lines, in the order run
};

// What a start of the machine does (see the top of this file); clears the restart
// request. `runner` defaults to RunMachineCommand.
NextStartReport RunNextStart(MachineFolder& machine, const CommandRunner& runner = {});
