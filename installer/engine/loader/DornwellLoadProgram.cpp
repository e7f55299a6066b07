// The setup loader program: copied as setup.exe in front of the setup archives, it finds
// itself on the machine and hands over to RunSetupLoader.
//
// It takes no options: the setup program it starts gets its own from the loader. Asked
// for help ("--help", "-h", "-?", "/?") it says what it does and which machine it works
// on; any other argument is refused with that text, so a mistyped option never starts
// an install. A setup.exe lying outside the machine's drives is told where to go.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "installer/engine/SetupLoader.h"

namespace {

// What the loader does and where the machine is, for the help and the refusals.
void Usage(std::ostream& out) {
  out << "usage: setup.exe\n"
         "Unpacks the setup program behind this file into the machine's temporary folder and\n"
         "starts it, which installs the product from this file's folder.\n"
         "The machine is the folder named by "
      << kMachineFolderVariable << " (now " << MachineFolderLocation().string()
      << ");\n"
         "this file must lie on one of its drives (see [Drives] in its machine.ini).\n"
         "setup.exe takes no options.\n";
}

bool AsksForHelp(const char* argument) {
  for (const char* help : {"--help", "-h", "-?", "/?"}) {
    if (std::strcmp(argument, help) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && AsksForHelp(argv[1])) {
      Usage(std::cout);
      return 0;
    }
    std::cerr << "setup.exe: unknown option " << argv[1] << "\n";
    Usage(std::cerr);
    return 2;
  }
  try {
    MachineFolder& machine = Machine();
    const std::string self = WindowsPathOnMachine(machine, std::filesystem::read_symlink("/proc/self/exe"));
    return RunSetupLoader(machine, self);
  } catch (const EMachinePath& e) {
    std::cerr << e.what() << "\n";
    Usage(std::cerr);
    return 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
