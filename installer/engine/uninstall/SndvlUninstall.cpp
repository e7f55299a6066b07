// The uninstall program installed as "uninstall.exe" in the product's Uninstall folder.
// Started without arguments it finds the product whose uninstall data records the
// program itself; a product name may be given instead. It removes the product (see
// Uninstaller.h), prints what went and what stayed (shared files, settings changed
// since the install), and ends with 0, or 1 when nothing of the product is recorded or
// something could not be removed.
//
//   uninstall.exe              the product this program was installed with
//   uninstall.exe Sandrovel    the product of that name
#include <filesystem>
#include <iostream>
#include <string>

#include "installer/engine/SetupLoader.h"
#include "installer/engine/Uninstaller.h"

int main(int argc, char** argv) {
  try {
    MachineFolder& machine = Machine();
    std::string product;
    if (argc > 1) {
      product = argv[1];
    } else {
      const std::string self = WindowsPathOnMachine(machine, std::filesystem::read_symlink("/proc/self/exe"));
      product = ProductOfInstalledFile(self);
      if (product.empty()) {
        std::cerr << "No installed product records " << self << "\n";
        return 1;
      }
    }
    const TUninstallReport report = UninstallProduct(product);
    for (const std::string& t : report.removedTemporaries) std::cout << "Removed the temporary " << t << "\n";
    for (const std::string& f : report.removedFiles) std::cout << "Removed " << f << "\n";
    for (const std::string& f : report.sharedKept) std::cout << "Kept (still used by other programs) " << f << "\n";
    for (const std::string& c : report.changedKept) std::cout << "Kept (changed since the install) " << c << "\n";
    for (const std::string& k : report.removedKeys) std::cout << "Removed the registry key " << k << "\n";
    for (const std::string& p : report.problems) std::cerr << p << "\n";
    std::cout << product << (report.problems.empty() ? " was removed.\n" : " was removed in part.\n");
    return report.problems.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
