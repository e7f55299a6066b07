// Writes the tables the product ships.
//
//   svdemotables <folder>            the demo tables order, fish, customer, employee, Expenses
//   svdemotables --scratch <folder>  the table designer's scratch table __flds
//
// The folder must exist; tables of the same names in it are replaced. Each file written
// is listed on standard output.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/DemoTables.h"

int main(int argc, char** argv) {
  const bool scratch = argc == 3 && std::strcmp(argv[1], "--scratch") == 0;
  if (argc != 2 && !scratch) {
    std::fprintf(stderr, "usage: svdemotables [--scratch] <folder>\n");
    return 2;
  }
  try {
    const std::string folder = argv[argc - 1];
    for (const std::string& file : scratch ? MakeScratchTable(folder) : MakeDemoTables(folder)) {
      std::printf("%s\n", file.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "svdemotables: %s\n", e.what());
    return 1;
  }
  return 0;
}
