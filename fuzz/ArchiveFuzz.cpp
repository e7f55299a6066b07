// The installer's archives: arbitrary bytes are read as an archive (its header table) and
// every member the table names is extracted into a temporary folder of a machine folder
// made once per process. Damage must end as an archive error, never a crash, and no
// extraction may write outside its folder or leave a temporary file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "installer/engine/cmp_TDnwlCompress.h"
#include "platform/machine/MachineFolder.h"

namespace {

TemporaryMachineFolder& FuzzMachine() {
  static TemporaryMachineFolder machine;
  return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MachineFolder& machine = *FuzzMachine();
  const std::filesystem::path archive = machine.HostPath("C:\\fuzz\\files.1");
  const std::filesystem::path out = machine.HostPath("C:\\fuzz\\out");
  std::filesystem::create_directories(archive.parent_path());
  std::filesystem::remove_all(out);
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  TDnwlCompress compress;
  compress.SetCompressedFile("C:\\fuzz\\files.1");
  compress.ExtractDirectory = "C:\\fuzz\\out";
  // Disks of a spanned set are looked for once and never found.
  compress.OnNewDisk = [](TDnwlCompress&, int, std::string&) {};
  int count = 0;
  try {
    count = compress.FileCount();
  } catch (const EDnwlCompress&) {
    return 0;
  }
  TStringList names;
  for (int i = 0; i < count; ++i) names.Add(compress.Headers().GetFileHeaders(i).Header.FileName);
  for (int i = 0; i < names.Count(); ++i) {
    TStringList one;
    one.Add(names[i]);
    compress.SetFilesToProcess(one);
    try {
      compress.Extract();
    } catch (const EDnwlCompress&) {
    }
  }
  // No temporary of the extraction ("<target>.~<n>") is left behind. A member may be
  // named that way itself, so a name the archive holds is not taken for one.
  std::set<std::string> memberNames;
  for (int i = 0; i < names.Count(); ++i) {
    const std::string& name = names[i];
    memberNames.insert(name.substr(name.find_last_of('\\') + 1));
  }
  static const std::regex temporaryName(R"(.*\.~[0-9]+$)");
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.Root(), error)) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, temporaryName) && memberNames.count(name) == 0) {
      std::fprintf(stderr, "temporary file left behind: %s\n", entry.path().c_str());
      std::abort();
    }
  }
  return 0;
}
