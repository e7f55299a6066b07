// Builds the product's distribution as the setup program builds it, on a machine folder
// seeded for the build: the staged product files in C:\SndvlDist (the source folders of
// the install definition), the setup program in C:\SndvlDist\Setup with BUILD.INF beside
// it, and the toolkit folder C:\Dornwell with the setup loader, found through the IDE's
// library search path as a build looks for it. The build directory is drive D:, mapped
// to the output folder, so the program's run with -b writes setup.exe, setup.1 and
// files.1 straight into it.
//
//   SndvlDist <machine folder> <staged folder> <SndvlInstall> <DornwellLoadProgram> <output folder>
//
// The machine folder is made anew. Ends with 0 when the three files were written; else
// 1 with the reason (a build that shows an error waits for its message box, so a build
// that has not ended after ten minutes is stopped).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/engine/routines_Registry.h"
#include "installer/wizard/product/dist/TimedRun.h"
#include "platform/machine/MachineFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr char kProgram[] = "C:\\SndvlDist\\Setup\\SndvlInstall.exe";
constexpr char kToolkit[] = "C:\\Dornwell";
constexpr auto kBuildTimeLimit = std::chrono::minutes(10);

void CopyProgram(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
}

void Seed(MachineFolder& machine, const fs::path& staged, const fs::path& installer, const fs::path& loader,
          const fs::path& output) {
  machine.MapDrive('D', output);
  // Linked, not copied, where the two folders share a file system: the files are large.
  const fs::path sources = machine.HostPath("C:\\SndvlDist");
  try {
    fs::copy(staged, sources, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  } catch (const fs::filesystem_error&) {
    fs::remove_all(sources);
    fs::copy(staged, sources, fs::copy_options::recursive);
  }
  const fs::path program = machine.HostPath(kProgram);
  CopyProgram(installer, program);
  std::ofstream(program.parent_path() / "BUILD.INF", std::ios::binary) << "D:\\\r\n";
  CopyProgram(loader, machine.HostPath(std::string(kToolkit) + "\\DornwellLoadProgram.exe"));
  std::ofstream(machine.HostPath(std::string(kToolkit) + "\\DNWLKIT.TXT"));
  WriteRegString(hkCurrentUser, "\\Software\\Borland\\Delphi\\4.0\\Library", "Search Path", kToolkit);
  machine.FlushAll();
}

// Runs the program with -b and waits for it; its exit code, or -1 when it was stopped.
int RunBuild(const fs::path& program) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the build shows no window
  return RunWithTimeLimit({program.string(), "-b"}, kBuildTimeLimit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: SndvlDist <machine folder> <staged folder> <SndvlInstall> <DornwellLoadProgram> "
                 "<output folder>\n");
    return 2;
  }
  try {
    const fs::path root = fs::absolute(argv[1]);
    const fs::path output = fs::absolute(argv[5]);
    fs::remove_all(root);
    fs::create_directories(root);
    fs::create_directories(output);
    for (const char* name : {"setup.exe", "setup.1", "files.1"}) fs::remove(output / name);
    ::setenv(kMachineFolderVariable, root.c_str(), 1);
    MachineFolder& machine = UseMachineFolder(root);
    Seed(machine, argv[2], argv[3], argv[4], output);

    const int code = RunBuild(machine.HostPath(kProgram));
    if (code < 0) {
      std::fprintf(stderr, "SndvlDist: the build had not ended after ten minutes and was stopped\n");
      return 1;
    }
    for (const char* name : {"setup.exe", "setup.1", "files.1"}) {
      if (!fs::is_regular_file(output / name)) {
        std::fprintf(stderr, "SndvlDist: the build (exit code %d) wrote no %s\n", code, name);
        return 1;
      }
    }
    fs::permissions(output / "setup.exe", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    std::printf("Built %s (setup.exe, setup.1, files.1)\n", output.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "SndvlDist: %s\n", e.what());
    return 1;
  }
  return 0;
}
