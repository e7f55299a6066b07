// A picture of a machine folder for "the uninstall leaves the machine as it was": every
// folder and file on its drives (with the file's bytes), every registry key and value of
// every root, and every other file of the machine folder by name (a restart request, a
// temporary a registry save left; the hive files and their lock files are the registry
// itself, pictured by its keys and values), as sorted lines that a test compares before
// and after.
//
//   std::vector<std::string> before = MachineSnapshot(*machine);
//   ... install, uninstall ...
//   EXPECT_EQ(MachineSnapshot(*machine), before);
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/MachineFolder.h"
#include "platform/machine/Registry.h"

inline void AddRegistryLines(RegistryStore& store, RegRoot root, const std::string& key,
                             std::vector<std::string>& lines) {
  const std::string at = std::string(RegRootName(root)) + "\\" + key;
  lines.push_back("key " + at);
  for (const std::string& name : store.ValueNames(root, key)) {
    const std::optional<RegValue> v = store.ReadValue(root, key, name);
    std::string data = "?";
    if (v) {
      data = std::to_string(static_cast<int>(v->type)) + ":" + v->text + v->bytes + std::to_string(v->number);
      for (const std::string& s : v->strings) data += "|" + s;
    }
    lines.push_back("value " + at + " [" + name + "] = " + data);
  }
  for (const std::string& sub : store.SubKeyNames(root, key)) {
    AddRegistryLines(store, root, key.empty() ? sub : key + "\\" + sub, lines);
  }
}

inline std::vector<std::string> MachineSnapshot(MachineFolder& machine) {
  std::vector<std::string> lines;
  for (char letter : machine.Drives()) {
    const std::optional<std::filesystem::path> drive = machine.DriveFolder(letter);
    if (!drive || !std::filesystem::exists(*drive)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*drive)) {
      const std::string name = std::string(1, letter) + ":/" + entry.path().lexically_relative(*drive).string();
      if (entry.is_directory()) {
        lines.push_back("folder " + name);
      } else {
        std::string bytes(entry.file_size(), '\0');
        std::ifstream(entry.path(), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        lines.push_back("file " + name + " " + std::to_string(bytes.size()) + " " +
                        std::to_string(std::hash<std::string>{}(bytes)));
      }
    }
  }
  for (RegRoot root : AllRegRoots()) AddRegistryLines(machine.Registry(), root, "", lines);
  std::vector<std::filesystem::path> drives;
  for (char letter : machine.Drives()) {
    if (const std::optional<std::filesystem::path> drive = machine.DriveFolder(letter)) {
      drives.push_back(std::filesystem::weakly_canonical(*drive));
    }
  }
  for (auto it = std::filesystem::recursive_directory_iterator(machine.Root());
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::filesystem::path path = std::filesystem::weakly_canonical(it->path());
    if (std::find(drives.begin(), drives.end(), path) != drives.end()) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().filename().string();
    const bool hive = name.ends_with(".hive") || name.ends_with(".hive.lock");
    if (it->is_regular_file() && !hive) {
      lines.push_back("machine file " + it->path().lexically_relative(machine.Root()).string());
    }
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}
