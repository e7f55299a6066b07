// Tests of restarts: a restart request stays in the machine folder, and the next start
// applies the delayed renames (WININIT.INI and the registry's pending list, files in use
// included) and then runs and removes the RunOnce entries, batch files included; the
// entries still waiting are listed in the order the start runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/machine/IniFile.h"
#include "platform/machine/Restart.h"

namespace {

void Write(MachineFolder& m, const std::string& windowsPath, const std::string& content) {
  std::filesystem::path host = m.HostPath(windowsPath);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << content;
}

std::string Read(MachineFolder& m, const std::string& windowsPath) {
  std::ifstream in(m.HostPath(windowsPath), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Restart, NextStartReplacesFilesInUseAndRunsTheRunOnceEntries) {
  TemporaryMachineFolder machine;
  MachineFolder& m = *machine;
  Write(m, "C:\\APP\\LIB.DLL", "old lib");
  Write(m, "C:\\APP\\LIB.1", "new lib");
  Write(m, "C:\\APP\\OLD.TXT", "gone");
  Write(m, "C:\\APP\\HELP.HLP", "old help");
  Write(m, "C:\\APP\\HELP.1", "new help");
  m.MarkInUse("C:\\APP\\LIB.DLL");
  m.MarkInUse("C:\\APP\\HELP.HLP");
  MoveFileOnRestart(m, "C:\\APP\\LIB.1", "C:\\APP\\LIB.DLL");
  MoveFileOnRestart(m, "C:\\APP\\OLD.TXT", "");
  IniFile wininit;
  wininit.Write("Rename", "C:\\APP\\HELP.HLP", "C:\\APP\\HELP.1");
  wininit.Save(m.HostPath(m.WindowsDir() + "\\WININIT.INI"));
  RegistryStore& reg = m.Registry();
  reg.WriteString(RegRoot::LocalMachine, kRunOnceKey, "Second", "C:\\APP\\SETUP.EXE -r");
  reg.WriteString(RegRoot::LocalMachine, kRunOnceKey, "First", "\"C:\\APP\\SETUP.EXE\" -x");
  reg.WriteString(RegRoot::CurrentUser, kRunOnceKey, "User", "C:\\APP\\USER.EXE");
  RequestRestart(m);
  m.FlushAll();
  EXPECT_TRUE(RestartRequested(m));
  EXPECT_EQ(Read(m, "C:\\APP\\LIB.DLL"), "old lib");  // nothing happens before the restart

  std::vector<std::string> ran;
  std::vector<std::size_t> leftWhenRun;  // entries a started program sees (machine, user)
  NextStartReport report = RunNextStart(m, [&](MachineFolder& mf, const std::string& line) {
    ran.push_back(line);
    RegistryStore other(mf.Root() / "registry");
    leftWhenRun.push_back(other.ValueNames(RegRoot::LocalMachine, kRunOnceKey).size() * 10 +
                          other.ValueNames(RegRoot::CurrentUser, kRunOnceKey).size());
    return 0;
  });
  EXPECT_EQ(Read(m, "C:\\APP\\LIB.DLL"), "new lib");
  EXPECT_EQ(Read(m, "C:\\APP\\HELP.HLP"), "new help");
  EXPECT_FALSE(m.Exists("C:\\APP\\OLD.TXT"));
  EXPECT_FALSE(m.Exists("C:\\APP\\LIB.1"));
  EXPECT_TRUE(report.failed.empty());
  EXPECT_EQ(report.renamed.size(), 3u);
  // By value name ("First" before "Second", whatever order they were written in).
  EXPECT_EQ(ran, (std::vector<std::string>{"\"C:\\APP\\SETUP.EXE\" -x", "C:\\APP\\SETUP.EXE -r",
                                          "C:\\APP\\USER.EXE"}));
  EXPECT_EQ(leftWhenRun, (std::vector<std::size_t>{11, 1, 0}));  // removed before it runs
  EXPECT_TRUE(reg.ValueNames(RegRoot::LocalMachine, kRunOnceKey).empty());
  EXPECT_TRUE(reg.ValueNames(RegRoot::CurrentUser, kRunOnceKey).empty());
  EXPECT_FALSE(reg.ValueExists(RegRoot::LocalMachine, kSessionManagerKey, kPendingRenamesValue));
  EXPECT_FALSE(RestartRequested(m));
  EXPECT_TRUE(m.Exists(m.WindowsDir() + "\\WININIT.BAK"));
  EXPECT_FALSE(m.Exists(m.WindowsDir() + "\\WININIT.INI"));
  // A second start has nothing left to do.
  NextStartReport second = RunNextStart(m, [](MachineFolder&, const std::string&) { return 0; });
  EXPECT_TRUE(second.renamed.empty() && second.ran.empty());
}

TEST(Restart, ABatchFileInTheRunOnceKeyErasesAndMovesThroughTheMachine) {
  TemporaryMachineFolder machine;
  MachineFolder& m = *machine;
  Write(m, "C:\\APP\\MAIN.EXE", "old");
  Write(m, "C:\\APP\\MAIN.1", "new");
  Write(m, "C:\\WINDOWS\\TEMP\\BAT1.BAT", "erase C:\\APP\\MAIN.EXE\r\nmove C:\\APP\\MAIN.1 C:\\APP\\MAIN.EXE\r\n");
  m.Registry().WriteString(RegRoot::LocalMachine, kRunOnceKey, "DornwellBatFile", "C:\\WINDOWS\\TEMP\\BAT1.BAT");
  NextStartReport report = RunNextStart(m);
  EXPECT_EQ(report.ran.size(), 1u);
  EXPECT_EQ(Read(m, "C:\\APP\\MAIN.EXE"), "new");
  EXPECT_FALSE(m.Exists("C:\\APP\\MAIN.1"));
}

// RMDIR (or RD) removes a folder only when it holds nothing, as the installer's clean-up
// batch needs it; a folder with a file stays and the batch ends with an error status.
TEST(Restart, ABatchFileRemovesAFolderOnlyWhenItIsEmpty) {
  TemporaryMachineFolder machine;
  MachineFolder& m = *machine;
  std::filesystem::create_directories(m.HostPath("C:\\SETUP\\EMPTY"));
  Write(m, "C:\\SETUP\\FULL\\MINE.TXT", "the user's");
  Write(m, "C:\\WINDOWS\\TEMP\\CLEAN.BAT", "RMDIR \"C:\\SETUP\\EMPTY\"\r\nrd C:\\SETUP\\FULL\r\n");
  EXPECT_EQ(RunMachineCommand(m, "C:\\WINDOWS\\TEMP\\CLEAN.BAT"), 1);
  EXPECT_FALSE(m.Exists("C:\\SETUP\\EMPTY"));
  EXPECT_EQ(Read(m, "C:\\SETUP\\FULL\\MINE.TXT"), "the user's");
}

// What the next start will run: the RunOnce entries of HKEY_LOCAL_MACHINE, then those of
// HKEY_CURRENT_USER, each in the order of their names, ignoring case.
TEST(Restart, PendingRunOnceCommandsAreListedInTheOrderTheNextStartRunsThem) {
  TemporaryMachineFolder machine;
  MachineFolder& m = *machine;
  m.Registry().WriteString(RegRoot::CurrentUser, kRunOnceKey, "a", "user first");
  m.Registry().WriteString(RegRoot::LocalMachine, kRunOnceKey, "b", "machine second");
  m.Registry().WriteString(RegRoot::LocalMachine, kRunOnceKey, "A", "machine first");
  const std::vector<std::string> expected = {"machine first", "machine second", "user first"};
  EXPECT_EQ(PendingRunOnceCommands(m), expected);
  std::vector<std::string> ran;
  RunNextStart(m, [&](MachineFolder&, const std::string& line) {
    ran.push_back(line);
    return 0;
  });
  EXPECT_EQ(ran, expected);
  EXPECT_TRUE(PendingRunOnceCommands(m).empty());
}

TEST(Restart, RenamesThatCannotBeDoneAreReportedAndTheRestGoesOn) {
  TemporaryMachineFolder machine;
  MachineFolder& m = *machine;
  Write(m, "C:\\B.1", "b");
  MoveFileOnRestart(m, "C:\\MISSING.1", "C:\\A.DLL");
  MoveFileOnRestart(m, "C:\\B.1", "C:\\B.DLL");
  EXPECT_THROW(MoveFileOnRestart(m, "C:\\..\\X", "C:\\Y"), EMachinePath);
  NextStartReport report = RunNextStart(m, [](MachineFolder&, const std::string&) { return 0; });
  EXPECT_EQ(report.failed, std::vector<std::string>{"C:\\MISSING.1 -> C:\\A.DLL"});
  EXPECT_EQ(Read(m, "C:\\B.DLL"), "b");
}

TEST(Restart, CommandLinesSplitLikeWindowsOnes) {
  EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\A.EXE\" -r  \"-sC:\\My Dir\" -c"),
            (std::vector<std::string>{"C:\\Program Files\\A.EXE", "-r", "-sC:\\My Dir", "-c"}));
  EXPECT_EQ(SplitCommandLine("  "), std::vector<std::string>{});
  EXPECT_EQ(SplitCommandLine("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace

namespace {

TEST(Restart, AProgramInTheRunOnceKeyRunsOnTheHostOnThisMachine) {
  TemporaryMachineFolder machine;
  MachineFolder& m = *machine;
  // The "program" is a shell script; it records its arguments, the machine it was given,
  // and whether it finds the value its parent wrote just before starting it.
  Write(m, "C:\\App Dir\\SETUP.EXE",
        "#!/bin/sh\n"
        "dir=$(dirname \"$0\")\n"
        "echo \"$1|$2|$SV_MACHINE_FOLDER\" > \"$dir/ran.txt\"\n"
        "grep -c Unflushed \"$SV_MACHINE_FOLDER/registry/HKEY_CURRENT_USER.hive\" >> \"$dir/ran.txt\"\n"
        "exit 3\n");
  std::filesystem::permissions(m.HostPath("C:\\App Dir\\SETUP.EXE"), std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  m.Registry().WriteString(RegRoot::CurrentUser, "Software\\X", "Unflushed", "1");
  ::unsetenv(kMachineFolderVariable);  // the child learns the machine from its parent
  EXPECT_EQ(RunMachineCommand(m, "\"C:\\APP DIR\\setup.exe\" -r \"-sC:\\My Dir\""), 3);
  ::setenv(kMachineFolderVariable, machine.Root().c_str(), 1);
  EXPECT_EQ(Read(m, "C:\\App Dir\\ran.txt"), "-r|-sC:\\My Dir|" + machine.Root().string() + "\n1\n");
  EXPECT_EQ(RunMachineCommand(m, "C:\\NOWHERE.EXE"), 127);
  EXPECT_EQ(RunMachineCommand(m, "C:\\..\\etc\\passwd"), 127);
  EXPECT_EQ(RunMachineCommand(m, ""), 127);
}

}  // namespace
