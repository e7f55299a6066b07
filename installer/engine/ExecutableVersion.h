// Finding the version block inside an executable or library on the host: in a Windows
// (PE) file it is the resource tree's version entry; in one of our own Linux (ELF)
// binaries it is the section ".sv_version", which the build adds (cmake/VersionInfo.cmake).
// Also the writer of minimal PE files that hold nothing but a version resource, for tests.
//
// Usage:
//   std::optional<std::string> block = ReadVersionBlock("/path/to/file");
//   if (block) VersionBlockReader reader(*block);
//   std::string pe = MakeVersionOnlyPE(MakeVersionBlock(content));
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

// A 32-bit PE file (a DLL image) whose only section is ".rsrc" holding one version
// resource (type 16, name 1, language `language`) with `block`.
std::string MakeVersionOnlyPE(const std::string& block, unsigned language = 0x0409);
