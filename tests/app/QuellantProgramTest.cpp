// Tests of the built program Quellant run as a person starts it, headless
// (QUELLANT_SCREENSHOT) on a fresh machine folder, with an empty LD_LIBRARY_PATH: straight
// from the build folder it opens a demo table with nothing to report; a copy of it
// elsewhere finds the engine library only beside itself or in the machine's system folder
// (and says so, in a message where it can, and does not start without it); and a message
// up at start-up (no scratch table beside the program) is pictured and still lets the run
// end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <sys/wait.h>

#include <filesystem>

#include "platform/machine/MachineFolder.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"
#include "tools/DemoTables.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;      // the program's exit status (124: it did not end in time)
  std::string output;   // standard output and error
  QImage picture;       // the picture it saved, or a null image
};

class QuellantProgramTest : public ::testing::Test {
 protected:
  QuellantProgramTest() {
    fs::create_directories(tables);
    MakeDemoTables(tables.string());
  }

  // Runs `program` from the tables folder with the table fish, headless.
  RunResult Run(const fs::path& program) {
    const fs::path shot = fs::path(dir.Path()) / "quellant.png";
    fs::remove(shot);
    machine->FlushAll();
    const std::string command = "cd '" + tables.string() + "' && LD_LIBRARY_PATH= QUELLANT_SCREENSHOT='" +
                                shot.string() + "' timeout 120 '" + program.string() + "' fish.svi 2>&1";
    RunResult result;
    int status = 0;
    result.output = sv_test::CommandOutput(command, status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.picture = QImage(QString::fromStdString(shot.string()));
    return result;
  }

  // A copy of the built program alone in a folder of its own.
  fs::path CopyOfProgram() {
    const fs::path folder = fs::path(dir.Path()) / "program";
    fs::create_directories(folder);
    fs::copy_file(SV_QUELLANT_PROGRAM, folder / "Quellant", fs::copy_options::overwrite_existing);
    return folder / "Quellant";
  }

  TemporaryMachineFolder machine;
  sv_test::TempDir dir;
  fs::path tables = fs::path(dir.Path()) / "tables";
};

TEST_F(QuellantProgramTest, StartedStraightFromTheBuildFolderItOpensADemoTableAndEnds) {
  const RunResult run = Run(SV_QUELLANT_PROGRAM);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(run.picture.isNull());
  EXPECT_THAT(run.output, Not(HasSubstr("message shown"))) << run.output;
}

TEST_F(QuellantProgramTest, ACopyFindsTheEngineLibraryBesideItOrInTheSystemFolderOnly) {
  const fs::path program = CopyOfProgram();
  MakeScratchTable(program.parent_path().string());

  const RunResult without = Run(program);
  EXPECT_EQ(without.status, 1) << without.output;
  EXPECT_THAT(without.output, HasSubstr("The library Sandrovel.dll was not found in: " +
                                        program.parent_path().string() + "; " +
                                        machine->HostPath("C:\\WINDOWS\\SYSTEM32").string()));
  EXPECT_TRUE(without.picture.isNull());

  for (const fs::path& folder : {machine->HostPath("C:\\WINDOWS\\SYSTEM32"), program.parent_path()}) {
    SCOPED_TRACE(folder);
    fs::copy_file(SV_ENGINE_LIBRARY, folder / "Sandrovel.dll");
    const RunResult run = Run(program);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.picture.isNull());
    EXPECT_THAT(run.output, Not(HasSubstr("message shown"))) << run.output;
    fs::remove(folder / "Sandrovel.dll");
  }
}

// Started by a person on a display, a copy without the engine library says why in an
// error message that waits for them (the run is cut off while it waits); without a display
// it ends at once with the text on standard error.
TEST_F(QuellantProgramTest, WithoutTheEngineLibraryADisplayShowsWhyInAMessage) {
  const fs::path program = CopyOfProgram();
  MakeScratchTable(program.parent_path().string());
  machine->FlushAll();
  const auto run = [&](const std::string& how) {
    int status = 0;
    const std::string output = sv_test::CommandOutput(
        "cd '" + tables.string() + "' && env -u QUELLANT_SCREENSHOT -u QT_QPA_PLATFORM LD_LIBRARY_PATH= " + how +
            " '" + program.string() + "' fish.svi 2>&1",
        status);
    return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output, QImage()};
  };
  // Cut off by the timeout, xvfb-run leaves its scratch folder behind: it goes into the
  // test's own folder, which is removed with it.
  const RunResult shown = run("TMPDIR='" + dir.Path() + "' timeout 15 xvfb-run -a");
  EXPECT_EQ(shown.status, 124) << shown.output;
  EXPECT_THAT(shown.output, HasSubstr("The library Sandrovel.dll was not found in: ")) << shown.output;

  const RunResult offscreen = run("QT_QPA_PLATFORM=offscreen timeout 60");
  EXPECT_EQ(offscreen.status, 1) << offscreen.output;
  EXPECT_THAT(offscreen.output, HasSubstr("The library Sandrovel.dll was not found in: ")) << offscreen.output;
}

TEST_F(QuellantProgramTest, AMessageAtStartUpIsPicturedAndTheHeadlessRunStillEnds) {
  const fs::path program = CopyOfProgram();  // without the designer's scratch table
  fs::copy_file(SV_ENGINE_LIBRARY, program.parent_path() / "Sandrovel.dll");
  const RunResult run = Run(program);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(run.picture.isNull());
  EXPECT_THAT(run.output, HasSubstr("__flds._sv cannot be opened for exclusive use")) << run.output;
}

}  // namespace
