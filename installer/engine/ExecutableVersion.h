// Finding the version block inside an executable or library on the host: in a Windows
// (PE) file it is the resource tree's version entry; in one of our own Linux (ELF)
// binaries it is the section ".sv_version", which the build adds (cmake/VersionInfo.cmake).
//
// Usage:
//   std::optional<std::string> block = ReadVersionBlock("/path/to/file");
//   if (block) VersionBlockReader reader(*block);
//
// Every offset and size read from the file is checked against the file: a damaged or
// truncated file has no version block, never a read outside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

inline constexpr char kVersionSectionName[] = ".sv_version";

// The version block of the file, or nothing when it has none (or cannot be read).
std::optional<std::string> ReadVersionBlock(const std::filesystem::path& hostFile);
