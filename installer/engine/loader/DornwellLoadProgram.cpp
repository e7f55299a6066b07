// The setup loader program: copied as setup.exe in front of the setup archives, it finds
// itself on the machine and hands over to RunSetupLoader.
#include <filesystem>
#include <iostream>

#include "installer/engine/SetupLoader.h"

int main() {
  try {
    MachineFolder& machine = Machine();
    const std::string self = WindowsPathOnMachine(machine, std::filesystem::read_symlink("/proc/self/exe"));
    return RunSetupLoader(machine, self);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
