// The setup loader's command line, run as the program setup.exe: it takes no options.
// Asked for help it says what it does and on which machine, and starts nothing; any
// other argument is refused with that text and starts nothing; a setup.exe that lies on
// none of the machine's drives says so and where it must go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/machine/MachineFolder.h"

#ifdef SV_SETUP_LOADER
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SetupLoaderOptionsTest : public ::testing::Test {
 protected:
  struct Run {
    int code;
    std::string out;
    std::string err;
  };
  // Runs the loader at host path program with the argument; its code and streams.
  Run Start(const std::filesystem::path& program, const std::string& argument) {
    machine->FlushAll();
    const std::filesystem::path out = machine->Root() / "out.txt";
    const std::filesystem::path err = machine->Root() / "err.txt";
    const std::string command = "'" + program.string() + "' " + argument + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
  }
  // The loader as setup.exe at host path place.
  std::filesystem::path Place(const std::filesystem::path& place) {
    std::filesystem::create_directories(place.parent_path());
    std::filesystem::copy_file(SV_SETUP_LOADER, place, std::filesystem::copy_options::overwrite_existing);
    return place;
  }
  // Whether the loader unpacked anything (it starts the installer only after that).
  bool Unpacked() { return machine->Exists(machine->TempDir() + "\\DNWLSETUP1"); }

  TemporaryMachineFolder machine;
};

TEST_F(SetupLoaderOptionsTest, HelpAndUnknownOptionsStartNothing) {
  const std::filesystem::path setup = Place(machine->HostPath("C:\\") / "DIST" / "setup.exe");
  const struct {
    const char* argument;
    int code;
    bool onStandardOutput;
    const char* says;
  } cases[] = {
      {"--help", 0, true, "usage: setup.exe"},
      {"-h", 0, true, "usage: setup.exe"},
      {"'/?'", 0, true, "usage: setup.exe"},
      {"--frobnicate", 2, false, "setup.exe: unknown option --frobnicate\nusage: setup.exe"},
      {"'-sC:\\DIST'", 2, false, "setup.exe: unknown option -sC:\\DIST\nusage: setup.exe"},
      {"--help --help", 2, false, "unknown option --help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const Run run = Start(setup, c.argument);
    EXPECT_EQ(run.code, c.code);
    const std::string& text = c.onStandardOutput ? run.out : run.err;
    EXPECT_THAT(text, HasSubstr(c.says));
    // The text names the machine and where setup.exe must lie.
    EXPECT_THAT(text, HasSubstr(std::string(kMachineFolderVariable) + " (now " + machine->Root().string() + ")"));
    EXPECT_THAT(text, HasSubstr("must lie on one of its drives"));
    EXPECT_THAT(c.onStandardOutput ? run.err : run.out, IsEmpty());
    EXPECT_FALSE(Unpacked());
  }
}

TEST_F(SetupLoaderOptionsTest, ASetupOutsideTheMachinesDrivesSaysWhereItMustLie) {
  const std::filesystem::path elsewhere = machine->Root().string() + "-elsewhere";
  const std::filesystem::path setup = Place(elsewhere / "setup.exe");
  const Run run = Start(setup, "");
  std::filesystem::remove_all(elsewhere);
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("is on none of the machine's drives"));
  EXPECT_THAT(run.err, HasSubstr("must lie on one of its drives"));
  EXPECT_FALSE(Unpacked());
}

}  // namespace
#endif
