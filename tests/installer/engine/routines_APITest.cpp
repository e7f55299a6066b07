// Tests of the toolkit's system routines on a fresh machine folder: the platform code
// from the version record, temporary files made under their final name, the system
// folders, short paths, and the fixed texts of every failure.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_API.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/ScopedInstallerState.h"

namespace {

// Runs the system routines against a simulated machine instead of the host. gtest builds a new
// fixture for each test, so each one gets its own machine folder. The tests steer the routines in
// two ways: through machine_, which holds the version record and the files, or by replacing
// functions in installerState.system with ones that report failure.
class RoutinesAPITest : public ::testing::Test {
 protected:
  ScopedInstallerState installerState;
  TemporaryMachineFolder machine_;
};

TEST_F(RoutinesAPITest, PlatformCodeFollowsTheVersionRecord) {
  // With id 2 the major version decides: 3.51 gives 3, while 4.0 and 5.0 give 2. With id 1 the
  // minor version makes no difference.
  const struct {
    int id, major, minor, code;
  } cases[] = {
      {0, 3, 11, 0}, {1, 4, 0, 1}, {1, 4, 10, 1}, {2, 4, 0, 2},
      {2, 3, 51, 3}, {2, 3, 5, 3}, {2, 5, 0, 2},  {3, 1, 0, 4},
  };
  for (const auto& c : cases) {
    // The routine has to read the record on each call; a code remembered from the first row would
    // fail the second, where 1 is expected after 0.
    machine_->SetWindowsVersion(c.id, c.major, c.minor);
    EXPECT_EQ(GetWindowsPlatform(), c.code) << c.id << " " << c.major << "." << c.minor;
  }
}

TEST_F(RoutinesAPITest, TemporaryFilesAreMadeUnderTheirFinalName) {
  std::string kept = CreateTempFileName(true);
  // Searching backwards from position 0 can match only at the beginning, which makes this a prefix
  // test.
  EXPECT_EQ(kept.rfind(machine_->TempDir() + "\\bat", 0), 0u) << kept;
  EXPECT_EQ(kept.substr(kept.size() - 4), ".TMP");
  EXPECT_TRUE(machine_->Exists(kept));
  EXPECT_EQ(std::filesystem::file_size(machine_->HostPath(kept)), 0u);

  std::string batch = CreateTempFileName(true, ".bat");
  EXPECT_EQ(batch.substr(batch.size() - 4), ".bat");
  EXPECT_TRUE(machine_->Exists(batch));
  EXPECT_NE(batch, kept);

  // With false only a name comes back and no file holds it.
  std::string reserved = CreateTempFileName(false);
  EXPECT_FALSE(machine_->Exists(reserved));

  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(names.insert(CreateTempFileName(true)).second);
}

TEST_F(RoutinesAPITest, SystemFoldersAndShortPaths) {
  EXPECT_EQ(GetWindowsDir(), "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDir(), "C:\\WINDOWS\\SYSTEM32");
  EXPECT_EQ(GetShortPath("c:\\windows\\system32"), "c:\\windows\\system32");
  // A path that cannot be resolved gives an empty string, not an exception, so callers have to
  // test the result. The same goes for a path above the root and for a 401-letter name.
  EXPECT_EQ(GetShortPath("C:\\MISSING.TXT"), "");
  EXPECT_EQ(GetShortPath("C:\\..\\x"), "");
  EXPECT_EQ(GetShortPath("C:\\" + std::string(401, 'a')), "");
}

TEST_F(RoutinesAPITest, FailingSystemCallsRaiseTheirFixedTexts) {
  // Failure is reported in two forms: false from the version call, an empty string from the folder
  // calls.
  installerState.system.getVersion = [](WindowsVersionRecord&) { return false; };
  installerState.system.getSystemDirectory = [] { return std::string(); };
  installerState.system.getWindowsDirectory = [] { return std::string(); };
  installerState.system.getTempPath = [] { return std::string(); };
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { GetWindowsPlatform(); }, "Could not get information about the current version of Windows"},
      {[] { GetSystemDir(); }, "Could not retrieve the system directroy from windows"},
      {[] { GetWindowsDir(); }, "Could not retrieve the windows directory from windows"},
      {[] { CreateTempFileName(true); }, "Cannot create a temporary file"},
  };
  // The texts stay English whatever the translation.
  SetIExceptionTranslation([](std::string_view) { return std::string("translated"); });
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.text << ": nothing raised";
    } catch (const EAPIRoutines& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  SetIExceptionTranslation(nullptr);
  // A temporary folder that does not exist on the machine fails the same way.
  installerState.system.getTempPath = [] { return std::string("Q:\\TEMP"); };
  EXPECT_THROW(CreateTempFileName(true), EAPIRoutines);
}

}  // namespace
