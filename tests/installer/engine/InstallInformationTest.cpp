// Tests of the product information, the standard folders with their fallbacks and
// unique component names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_API.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/ScopedInstallerState.h"

namespace {

// Checks the folder getters against registry values and fallbacks, then component naming and the
// stored properties of the product information. Each folder test gets its own temporary machine
// folder, so a getter sees only what the test wrote through Shell (the user's shell folders) or
// MachineValue (machine-wide values). The naming and property tests need no machine and work on
// plain objects.
class StandardFoldersTest : public ::testing::Test {
 protected:
  void Shell(const char* name, const char* value) {
    machine->Registry().WriteString(RegRoot::CurrentUser, kShellFoldersKey, name, value);
  }
  void MachineValue(const char* name, const char* value) {
    machine->Registry().WriteString(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", name,
                                    value);
  }
  // Declared before the machine folder, so it is destroyed after it.
  ScopedInstallerState installerState;
  TemporaryMachineFolder machine;
};

TEST_F(StandardFoldersTest, FallBackWhenTheRegistryHasNoValue) {
  // The current drive is D while Windows lies on C, which shows that the program files fallback
  // follows the current drive and the menu and desktop fallbacks follow the Windows folder.
  machine->MapDrive('D', "drive_d");
  machine->SetCurrentDrive('D');
  struct Case {
    const char* what;
    std::function<std::string()> get;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"start menu", GetStartMenuDir, "C:\\WINDOWS\\Startmen"},
      {"programs", GetProgramsDir, "C:\\WINDOWS\\Startmen\\Programs"},
      {"desktop", GetDesktopDir, "C:\\WINDOWS\\Desktop"},
      {"startup", GetStartupDir, "C:\\WINDOWS\\Startup"},
      {"program files", GetProgramFilesDir, "D:\\Program Files"},
      {"common files", GetCommonFilesDir, "D:\\Program Files\\Common Files"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get(), c.expected) << c.what;

  // The programs fallback follows a start menu that is set.
  Shell("Start Menu", "E:\\Menu\\");
  // The trailing backslash goes before Programs is appended; otherwise the second result would be
  // E:\Menu\\Programs.
  EXPECT_EQ(GetStartMenuDir(), "E:\\Menu");
  EXPECT_EQ(GetProgramsDir(), "E:\\Menu\\Programs");
}

TEST_F(StandardFoldersTest, RegistryValuesLoseOneTrailingBackslash) {
  Shell("Programs", "C:\\Menu\\Programs\\");
  Shell("Desktop", "C:\\Desk");
  // Without the C++ escapes this is C:\Start\\, so one backslash is still there after the cut.
  Shell("Startup", "C:\\Start\\\\");
  MachineValue("ProgramFilesDir", "F:\\Apps\\");
  MachineValue("CommonFilesDir", "F:\\Apps\\Common");
  EXPECT_EQ(GetProgramsDir(), "C:\\Menu\\Programs");
  EXPECT_EQ(GetDesktopDir(), "C:\\Desk");
  EXPECT_EQ(GetStartupDir(), "C:\\Start\\");
  EXPECT_EQ(GetProgramFilesDir(), "F:\\Apps");
  EXPECT_EQ(GetCommonFilesDir(), "F:\\Apps\\Common");
}

TEST_F(StandardFoldersTest, WindowsFolderFailureIsRaised) {
  // An empty string is how this call reports failure. No start menu value is set here, so the
  // getter has to fall back on the Windows folder.
  installerState.system.getWindowsDirectory = [] { return std::string(); };
  EXPECT_THROW(GetStartMenuDir(), EAPIRoutines);
}

TEST(MakeUniqueNameTest, TakesTheFirstFreeSuffix) {
  TComponent form;
  (new TComponent(&form))->SetName("MainTranslator");
  (new TComponent(&form))->SetName("MainTranslator1");
  auto* c = new TComponent(&form);
  // The bare name and suffix 1 are taken by the two components above, so 2 is the first free one.
  MakeUniqueName(*c, "MainTranslator");
  EXPECT_EQ(c->Name(), "MainTranslator2");
  auto* d = new TComponent(&form);
  MakeUniqueName(*d, "nameClash");
  EXPECT_EQ(d->Name(), "nameClash");
  EXPECT_THROW(MakeUniqueName(*d, "9lives"), EComponentError);  // never valid: no endless search
  // The refused name leaves the earlier one in place.
  EXPECT_EQ(d->Name(), "nameClash");
}

TEST(InstallInformationTest, DefaultsAreNotStoredAndValuesAre) {
  RegisterInstallInformationClass();
  TInstallInformation info;
  EXPECT_EQ(info.CompanyName(), "My Company");
  EXPECT_EQ(info.ProductName(), "My product");
  EXPECT_EQ(info.Version(), "1.0");
  EXPECT_TRUE(StoredPropertiesOf(info).empty());
  info.SetVersion("4.2");
  const auto stored = StoredPropertiesOf(info);
  // Stops the test before stored[0] is read from an empty list.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Version");
  TInstallInformation copy;
  copy.Assign(info);
  EXPECT_EQ(copy.Version(), "4.2");
  SetCurrentInstall(nullptr, &info);
  EXPECT_EQ(CurrentInstallInformation(), nullptr);  // information only with an install
}

}  // namespace
