// Profile files ("name=value" lines under "[section]" headers), as Windows keeps them:
// the machine folder's profile and the Windows folder's WININIT.INI use it.
//
// Usage:
//   IniFile ini = IniFile::Load(path);            // a missing file is an empty profile
//   std::string v = ini.Read("Drives", "C").value_or("");
//   ini.Write("Rename", "C:\\OLD.DLL", "C:\\NEW.DLL");
//   ini.Save(path);                               // temporary file + rename, CR LF lines
//
// Section and key names compare case-insensitively and keep their case; entries keep
// their order. Lines that are neither headers nor "name=value" (comments, blanks) are
// skipped when read and not written back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  // Reads `file`; a missing file gives an empty profile. Raises EMachineError when the
  // file exists but cannot be read.
  static IniFile Load(const std::filesystem::path& file);
  // Writes the profile atomically. Raises EMachineError.
  void Save(const std::filesystem::path& file) const;

  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  // Sets the value, adding the section and the key at their ends when missing.
  void Write(std::string_view section, std::string_view key, std::string_view value);
  bool Erase(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);
  // The section's entries in file order (empty when it is missing).
  Entries Section(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

 private:
  std::vector<std::pair<std::string, Entries>> sections_;
};
