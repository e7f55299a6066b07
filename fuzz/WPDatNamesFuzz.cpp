// Fuzz target: reading the field names of a merge data file. Whatever the bytes, the
// reader answers without crashing, and the names it returns come from the file (they are
// never longer than it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "docout/WPDatFile.h"
#include "tests/support/TempDir.h"

namespace {

const std::string& DataFile() {
  static const sv_test::TempDir folder("wpdat");
  static const std::string path = folder / "names.dat";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(DataFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string names;
  TWPDatFile().ReadFieldNames(DataFile(), names);
  if (names.size() > size) std::abort();
  return 0;
}
