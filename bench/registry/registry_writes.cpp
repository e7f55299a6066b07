// Benchmark: an install writes thousands of registry values (every file's uninstall
// entry, every registry component) and then flushes. Times N writes through the
// installer's write routine plus one flush, the same writes straight into the store,
// and, as the floor, writing a file of the same values in one go; prints each time and
// the ratios. The registry path should stay within a small factor of the plain file.
//
// Usage: registry_writes [N]   (N defaults to 10000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "installer/engine/routines_Registry.h"
#include "platform/machine/MachineFolder.h"

namespace {

double Seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Name(int i) { return "File" + std::to_string(i); }
std::string Value(int i) { return "C:\\Program Files\\Sandrovel\\Demos\\table" + std::to_string(i) + ".svd"; }

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const char* key = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sandrovel\\Files";

  double routines = 0;
  {
    TemporaryMachineFolder machine;
    routines = Seconds([&] {
      for (int i = 1; i <= n; ++i) WriteRegString(hkLocalMachine, key, Name(i), Value(i));
      machine->Registry().Flush();
    });
  }
  double store = 0;
  {
    TemporaryMachineFolder machine;
    store = Seconds([&] {
      for (int i = 1; i <= n; ++i) {
        machine->Registry().WriteString(RegRoot::LocalMachine, key + 1, Name(i), Value(i));
      }
      machine->Registry().Flush();
    });
  }
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "registry_writes_peer.txt";
  const double plain = Seconds([&] {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "\"" + Name(i) + "\"=\"" + Value(i) + "\"\n";
    std::ofstream(file, std::ios::binary) << text;
  });
  std::filesystem::remove(file);

  std::printf("registry_writes: %d values and a flush\n", n);
  std::printf("  write routine + flush  %8.4f s  (%.1fx the plain file)\n", routines, routines / plain);
  std::printf("  store writes + flush   %8.4f s  (%.1fx the plain file)\n", store, store / plain);
  std::printf("  plain file of values   %8.4f s\n", plain);
  return 0;
}
