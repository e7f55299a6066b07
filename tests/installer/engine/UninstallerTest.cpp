// The uninstaller against what a real install run records: after an install of the small
// product the machine is back as it was; a user's files and the application's own
// registry values stay; a shared library that another product still counts stays with
// its count lowered; a product without uninstall data is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installer/engine/Uninstaller.h"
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
  EXPECT_EQ(report.removedFiles.size(), 3u);
  EXPECT_THAT(report.removedKeys, ElementsAre("\\Software\\Corva\\Quellant"));
  // The install run's order log is the installer's own, not the product's.
  std::vector<std::string> after = MachineSnapshot(*machine);
  std::erase_if(after, [](const std::string& line) { return line.find("DnwlInstallOrder.txt") != std::string::npos; });
  EXPECT_EQ(after, before);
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

}  // namespace
