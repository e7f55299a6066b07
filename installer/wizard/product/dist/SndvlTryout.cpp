// Lets a new user see the product's setup at work on a sample machine:
//
//   SndvlTryout <machine folder> <distribution folder> <pictures folder>
//
// makes the machine folder anew as a machine with the version 4 IDE (its registry keys,
// library path, palette and help configuration, as an installed IDE has them) and a
// Program Files folder, copies the distribution (setup.exe, setup.1, files.1) into
// C:\DIST on its drive C:, and runs C:\DIST\setup.exe there with the setup's autopilot:
// each window is saved as a picture in the pictures folder (made anew) and the install
// runs to its end. Then it says what the install left and how to try it. Ends with 0
// when the product was installed; else 1 with the reason. A setup that has not ended
// after ten minutes is stopped.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/wizard/product/SetupAutopilot.h"
#include "installer/wizard/product/dist/TimedRun.h"
#include "platform/machine/MachineFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSetup[] = "C:\\DIST\\setup.exe";
constexpr char kIDE[] = "C:\\Program Files\\Borland\\Delphi4";
constexpr char kProduct[] = "C:\\Program Files\\Sandrovel";
constexpr auto kSetupTimeLimit = std::chrono::minutes(10);

void Put(const fs::path& host, const std::string& bytes) {
  fs::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
}

// The version 4 IDE as its own install leaves it.
void SeedIDE(MachineFolder& machine) {
  RegistryStore& reg = machine.Registry();
  const std::string key = "SOFTWARE\\Borland\\Delphi\\4.0";
  reg.WriteString(RegRoot::LocalMachine, key, "RootDir", kIDE);
  reg.WriteString(RegRoot::CurrentUser, key + "\\Known Packages", std::string(kIDE) + "\\Bin\\dclstd40.bpl",
                  "Standard components");
  reg.WriteString(RegRoot::CurrentUser, key + "\\Library", "Search Path", "$(DELPHI)\\Lib");
  reg.WriteString(RegRoot::CurrentUser, key + "\\Palette", "Data Access", "TDataSource;TTable");
  Put(machine.HostPath(std::string(kIDE) + "\\Help\\delphi4.ohl"), ":Index Delphi Help=delphi.hlp\r\n:Link delphi.hlp\r\n");
}

void Seed(MachineFolder& machine, const fs::path& distribution) {
  fs::create_directories(machine.HostPath("C:\\Program Files"));
  machine.Registry().CreateKey(RegRoot::LocalMachine, "SOFTWARE");
  SeedIDE(machine);
  fs::create_directories(machine.HostPath("C:\\DIST"));
  for (const char* name : {"setup.exe", "setup.1", "files.1"}) {
    fs::copy_file(distribution / name, machine.HostPath(std::string("C:\\DIST\\") + name));
  }
  fs::permissions(machine.HostPath(kSetup), fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
  machine.FlushAll();
}

int CountFiles(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

// What to look at after a good install.
void Report(MachineFolder& machine, const fs::path& root, const fs::path& pictures) {
  const fs::path product = machine.HostPath(kProduct);
  std::printf(
      "\nThe setup installed %d files into %s (%s).\n"
      "Its windows are pictured in %s, one picture per page in the order they came.\n"
      "The IDE registration is in the registry files of %s/registry (look for Sandrovel).\n"
      "To start the installed Quellant on this machine:\n"
      "  SV_MACHINE_FOLDER='%s' '%s/Quellant/Quellant.exe' '%s/Quellant/Tables/Expenses.SVI'\n"
      "To remove it again:\n"
      "  SV_MACHINE_FOLDER='%s' '%s/Uninstall/uninstall.exe'\n"
      "To go through the setup yourself on a display:\n"
      "  SV_MACHINE_FOLDER='%s' '%s'\n",
      CountFiles(product), kProduct, product.c_str(), pictures.c_str(), root.c_str(), root.c_str(), product.c_str(),
      product.c_str(), root.c_str(), product.c_str(), root.c_str(), machine.HostPath(kSetup).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: SndvlTryout <machine folder> <distribution folder> <pictures folder>\n");
    return 2;
  }
  try {
    const fs::path root = fs::absolute(argv[1]);
    const fs::path distribution = fs::absolute(argv[2]);
    const fs::path pictures = fs::absolute(argv[3]);
    if (!fs::is_regular_file(distribution / "setup.exe")) {
      std::fprintf(stderr, "SndvlTryout: no setup.exe in %s (make dist builds it)\n", distribution.c_str());
      return 1;
    }
    fs::remove_all(root);
    fs::remove_all(pictures);
    ::setenv(kMachineFolderVariable, root.c_str(), 1);
    ::setenv(kSetupShotsVariable, pictures.c_str(), 1);
    MachineFolder& machine = UseMachineFolder(root);
    Seed(machine, distribution);
    std::printf("Running C:\\DIST\\setup.exe on the sample machine %s\n", root.c_str());
    std::fflush(stdout);

    const int code = RunWithTimeLimit({machine.HostPath(kSetup).string()}, kSetupTimeLimit);
    if (code < 0) {
      std::fprintf(stderr, "SndvlTryout: the setup had not ended after ten minutes and was stopped\n");
      return 1;
    }
    if (!machine.Exists(std::string(kProduct) + "\\Quellant\\Quellant.exe")) {
      std::fprintf(stderr, "SndvlTryout: the setup (exit code %d) did not install the product; see the pictures in %s\n",
                   code, pictures.c_str());
      return 1;
    }
    Report(machine, root, pictures);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "SndvlTryout: %s\n", e.what());
    return 1;
  }
  return 0;
}
