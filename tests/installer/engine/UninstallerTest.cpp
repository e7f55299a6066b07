// The uninstaller against what a real install run records: after an install of the small
// product the machine is back as it was; a user's files and the application's own
// registry values stay; a shared library that another product still counts stays with
// its count lowered; what the install changed in other programs' settings (registry
// values, a line of a text file, the order log) goes back while nobody changed it since;
// a product without uninstall data is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installer/engine/Uninstaller.h"
#include "installer/engine/cmp_TInstallContainer.h"
#include "platform/core/Cp1252.h"
#include "tests/installer/engine/InstallRunSupport.h"
#include "tests/installer/engine/MachineSnapshotSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr char kProductKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellant";

class UninstallerTest : public ::testing::Test, public InstallRunFixture {
 protected:
  // Installs the small product; the snapshot of the machine before it. The machine has
  // what every machine has (a Program Files folder, the SOFTWARE key) beforehand.
  std::vector<std::string> Install() {
    Definition();
    std::filesystem::create_directories(machine->HostPath("C:\\Program Files"));
    machine->Registry().CreateKey(RegRoot::LocalMachine, "SOFTWARE");
    std::vector<std::string> before = MachineSnapshot(*machine);
    Start({});
    form->Activate();
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    Close();
    return before;
  }
};

TEST_F(UninstallerTest, AnUninstallAfterAnInstallLeavesTheMachineAsItWas) {
  const std::vector<std::string> before = Install();
  EXPECT_THAT(RecordedFiles("Quellant"), UnorderedElementsAre(TargetOf("QUELLANT.EXE"), TargetOf("SVENGINE.DLL"),
                                                      TargetOf("Help\\QUELLANT.HLP")));
  EXPECT_EQ(ProductOfInstalledFile(AnsiUpperCase(TargetOf("Help\\QUELLANT.HLP"))), "Quellant");
  EXPECT_EQ(ProductOfInstalledFile("C:\\DIST\\SETUP.EXE"), "");

  const TUninstallReport report = UninstallProduct("Quellant");
  EXPECT_THAT(report.problems, IsEmpty());
  // The three files and the order log the run made.
  EXPECT_EQ(report.removedFiles.size(), 4u);
  EXPECT_THAT(report.removedKeys, ElementsAre("\\Software\\Corva\\Quellant"));
  EXPECT_EQ(MachineSnapshot(*machine), before);
  EXPECT_THROW(UninstallProduct("Quellant"), EUninstall);  // nothing left to remove
}

TEST_F(UninstallerTest, TheUsersFilesAndTheApplicationsOwnSettingsStay) {
  Install();
  Put(TargetOf("Help\\MY NOTES.TXT"), "mine");
  WriteRegString(hkLocalMachine, "\\Software\\Corva\\Quellant", "Window", "640x480");

  const TUninstallReport report = UninstallProduct("Quellant");
  EXPECT_THAT(report.problems, IsEmpty());
  EXPECT_FALSE(machine->Exists(TargetOf("QUELLANT.EXE")));
  EXPECT_FALSE(machine->Exists(TargetOf("Help\\QUELLANT.HLP")));
  EXPECT_EQ(Get(TargetOf("Help\\MY NOTES.TXT")), "mine");
  // The value the install wrote goes; the key stays for the application's own value.
  EXPECT_EQ(ReadRegString(hkLocalMachine, "\\Software\\Corva\\Quellant", "Version", "<none>"), "<none>");
  EXPECT_EQ(ReadRegString(hkLocalMachine, "\\Software\\Corva\\Quellant", "Window", ""), "640x480");
  EXPECT_THAT(report.removedKeys, IsEmpty());
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.KeyExists(kProductKey));
}

// Uninstall data written as an install leaves it for a shared library, counted by this
// product and by others.
TEST_F(UninstallerTest, ASharedLibraryStaysWhileOtherProductsCountIt) {
  const std::string shared = machine->SystemDir() + "\\SHARED.DLL";
  const std::string sharedKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  struct Case {
    const char* what;
    int count;  // the count before the uninstall (0: none recorded)
    bool stays;
    int countAfter;  // 0: value gone
  };
  const Case cases[] = {{"counted by another product too", 2, true, 1},
                        {"counted by this product alone", 1, false, 0},
                        {"not counted at all", 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(shared, "library");
    WriteRegString(hkLocalMachine, std::string(kProductKey) + "\\Files", "File1", shared);
    WriteRegString(hkLocalMachine, std::string(kProductKey) + "\\Files", "Entries", "1");
    if (c.count > 0) WriteRegInteger(hkLocalMachine, sharedKey, shared, c.count);

    const TUninstallReport report = UninstallProduct("Quellant");
    EXPECT_THAT(report.problems, IsEmpty());
    EXPECT_EQ(machine->Exists(shared), c.stays);
    EXPECT_EQ(report.sharedKept.size(), c.stays ? 1u : 0u);
    EXPECT_EQ(ReadRegInteger(hkLocalMachine, sharedKey, shared, 0), c.countAfter);
    EXPECT_TRUE(machine->Exists(machine->SystemDir()));  // a standard folder never goes
    DeleteKeyTree(hkLocalMachine, sharedKey);
  }
}

TEST_F(UninstallerTest, AProductWithoutUninstallDataIsRefusedAndAFileInUseIsReported) {
  EXPECT_THROW(UninstallProduct("Nothing"), EUninstall);
  EXPECT_THROW(UninstallProduct(""), EUninstall);

  Install();
  machine->MarkInUse(TargetOf("QUELLANT.EXE"));
  const TUninstallReport report = UninstallProduct("Quellant");
  EXPECT_THAT(report.problems, ElementsAre("Cannot remove the file " + TargetOf("QUELLANT.EXE")));
  EXPECT_TRUE(machine->Exists(TargetOf("QUELLANT.EXE")));
  EXPECT_FALSE(machine->Exists(TargetOf("SVENGINE.DLL")));
  machine->ReleaseInUse(TargetOf("QUELLANT.EXE"));
}

// An order log that earlier runs wrote keeps their lines; one that a later run appended
// to stays whole.
TEST_F(UninstallerTest, TheOrderLogLosesTheRunsLinesOnlyWhileNoLaterRunAppended) {
  const std::string log = InstallOrderLogPath();
  Put(log, "earlier run\r\n");
  Install();
  ASSERT_GT(Get(log).size(), std::string("earlier run\r\n").size());
  EXPECT_THAT(UninstallProduct("Quellant").changedKept, IsEmpty());
  EXPECT_EQ(Get(log), "earlier run\r\n");

  Install();
  const std::string later = Get(log) + "later run\r\n";
  Put(log, later);
  const TUninstallReport report = UninstallProduct("Quellant");
  EXPECT_THAT(report.changedKept, ElementsAre(log));
  EXPECT_THAT(report.problems, IsEmpty());
  EXPECT_EQ(Get(log), later);
}

// Recorded changes of another program's registry values, as the install recorded them,
// against what the value holds at the uninstall.
TEST_F(UninstallerTest, RecordedValueChangesGoBackWhileTheValueIsAsTheInstallLeftIt) {
  const std::string key = "\\Software\\Other\\Library";
  using V = std::optional<std::string>;
  struct Case {
    const char* what;
    std::vector<std::pair<V, V>> changes;  // before, after, in the order made
    V current;                             // the value at the uninstall
    V expected;
    bool kept;  // reported as changed since
  };
  const Case cases[] = {
      {"an added value goes", {{std::nullopt, "ours"}}, "ours", std::nullopt, false},
      {"a replaced value gets its old text", {{"$(LIB)", "$(LIB);C:\\Ours"}}, "$(LIB);C:\\Ours", "$(LIB)", false},
      {"a deleted value comes back", {{"old", std::nullopt}}, std::nullopt, "old", false},
      {"two changes in turn go back in reverse", {{"a", "a;b"}, {"a;b", "a;b;c"}}, "a;b;c", "a", false},
      {"a value the user changed since stays", {{"a", "a;b"}}, "a;b;mine", "a;b;mine", true},
      {"a value the user deleted since stays deleted", {{std::nullopt, "ours"}}, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRegString(hkLocalMachine, kProductKey, "DisplayName", "Quellant");
    WriteRegString(hkCurrentUser, key, "Other", "stays");
    for (const auto& [before, after] : c.changes) RecordValueChange(kProductKey, {hkCurrentUser, key, "Path", before, after});
    TdnwlRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, false));
    if (c.current) {
      reg.WriteString("Path", *c.current);
    } else {
      reg.DeleteValue("Path");
    }
    reg.CloseKey();

    const TUninstallReport report = UninstallProduct("Quellant");
    EXPECT_THAT(report.problems, IsEmpty());
    EXPECT_EQ(report.changedKept.size(), c.kept ? 1u : 0u);
    ASSERT_TRUE(reg.OpenKey(key, false));  // the key is the other program's: it stays
    EXPECT_EQ(reg.ValueExists("Path") ? V(reg.ReadString("Path")) : std::nullopt, c.expected);
    EXPECT_EQ(reg.ReadString("Other"), "stays");
    reg.CloseKey();
    DeleteKeyTree(hkCurrentUser, key);
  }
  // A key that is gone (its program removed) is not made again.
  WriteRegString(hkLocalMachine, kProductKey, "DisplayName", "Quellant");
  RecordValueChange(kProductKey, {hkCurrentUser, key, "Path", "old", std::nullopt});
  EXPECT_THAT(UninstallProduct("Quellant").problems, IsEmpty());
  EXPECT_FALSE(TdnwlRegistry().KeyExists(key));
}

// A line the install added to another program's text file: the last line reading it
// goes with its line end; every other line stays byte for byte.
TEST_F(UninstallerTest, ARecordedLineLeavesTheFileAndTheOtherLinesStay) {
  const std::string file = "C:\\Other\\Help\\other.cfg";
  struct Case {
    const char* what;
    const char* text;  // at the uninstall
    const char* expected;
    bool kept;
  };
  const Case cases[] = {
      {"the added last line goes", ":Index X=x.hlp\r\n:Link x.hlp\r\n:Link ours.hlp\r\n",
       ":Index X=x.hlp\r\n:Link x.hlp\r\n", false},
      {"lines added after it stay", ":Link x.hlp\r\n:Link ours.hlp\r\n:Link later.hlp\n",
       ":Link x.hlp\r\n:Link later.hlp\n", false},
      {"a line that is there twice loses its last one", ":Link ours.hlp\r\n:Link x.hlp\r\n:Link ours.hlp",
       ":Link ours.hlp\r\n:Link x.hlp\r\n", false},
      {"a longer line naming it stays", ":Link ours.hlp.bak\r\n", ":Link ours.hlp.bak\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRegString(hkLocalMachine, kProductKey, "DisplayName", "Quellant");
    RecordAddedLine(kProductKey, file, ":Link ours.hlp");
    Put(file, c.text);
    const TUninstallReport report = UninstallProduct("Quellant");
    EXPECT_THAT(report.problems, IsEmpty());
    EXPECT_EQ(report.changedKept.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(Get(file), c.expected);
  }
  // A file that is gone stays gone.
  machine->DeleteFile(file);
  WriteRegString(hkLocalMachine, kProductKey, "DisplayName", "Quellant");
  RecordAddedLine(kProductKey, file, ":Link ours.hlp");
  EXPECT_THAT(UninstallProduct("Quellant").problems, IsEmpty());
  EXPECT_FALSE(machine->Exists(file));
}

}  // namespace
