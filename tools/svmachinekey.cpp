// Creates a registry key in the machine folder (the one SV_MACHINE_FOLDER names, else
// the user's default), with its missing parents, and saves the registry.
//
//   svmachinekey <root> <key>      e.g. svmachinekey HKEY_CURRENT_USER "Software\Corva\Quellant"
//
// Used to prepare a sample machine: the application reads and writes its settings only
// while its key exists, and neither it nor the installer creates the key.
#include <cstdio>
#include <exception>

#include "platform/machine/MachineFolder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: svmachinekey <root> <key>\n");
    return 2;
  }
  const std::optional<RegRoot> root = RegRootFromName(argv[1]);
  if (!root) {
    std::fprintf(stderr, "svmachinekey: unknown root %s\n", argv[1]);
    return 2;
  }
  try {
    Machine().Registry().CreateKey(*root, argv[2]);
    Machine().FlushAll();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "svmachinekey: %s\n", e.what());
    return 1;
  }
  return 0;
}
