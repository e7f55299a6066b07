// Whole files on a machine folder by their Windows paths, as text, for the fixtures that
// put a machine's files in place and read back what the installer left. Plain standard
// library writes and reads on the host path, so no double of the installer reaches them.
//
// Usage:
//   PutMachineFile(*machine, "C:\\BUILD\\QUELLANT.EXE", "the application");
//   EXPECT_EQ(GetMachineFile(*machine, "C:\\APP\\QUELLANT.EXE"), "the application");
//
// Header-only: the test program links the machine folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/machine/MachineFolder.h"

// Writes bytes as the file at windowsPath, making its folders.
inline void PutMachineFile(MachineFolder& machine, const std::string& windowsPath, const std::string& bytes) {
  const std::filesystem::path host = machine.HostPath(windowsPath);
  std::filesystem::create_directories(host.parent_path());
  std::ofstream(host, std::ios::binary) << bytes;
}

// The bytes of the file at windowsPath; empty when there is none.
inline std::string GetMachineFile(MachineFolder& machine, const std::string& windowsPath) {
  std::ifstream in(machine.HostPath(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
