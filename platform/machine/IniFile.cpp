// Profile files: reading, case-insensitive lookup and atomic saving.
#include "platform/machine/IniFile.h"

#include <fstream>
#include <sstream>

#include "platform/core/Cp1252.h"
#include "platform/machine/MachineFolder.h"

namespace {
// Turns profile text into an ordered list of sections, each an ordered list of key and value
// pairs, and writes that list back. Load fills sections_, cutting blanks with Trim; lookups and
// edits scan it from the start with AnsiSameText, so the spelling stored first stays. Edits live
// in memory until Save, which writes a neighbouring temporary file and renames it over the target.
// Nothing ties the object to its file in between, so a Save replaces whatever was written there
// since the Load.
std::string Trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return std::string(text.substr(b, e - b));
}
}  // namespace

IniFile IniFile::Load(const std::filesystem::path& file) {
  IniFile ini;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return ini;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EMachineError("Cannot read the profile file " + file.string());
  std::string line;
  // Points into ini.sections_, which may move when it grows; each header sets it anew, so no stale
  // pointer is used. While it is null, before the first header, entries are dropped.
  Entries* current = nullptr;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == ';') continue;
    // One character cannot be both brackets, so the text has at least two here and size() - 2
    // cannot wrap; "[]" gives an empty name.
    if (text.front() == '[' && text.back() == ']') {
      std::string name = text.substr(1, text.size() - 2);
      current = nullptr;
      // A header repeated in another case continues the section already there.
      for (auto& s : ini.sections_)
        if (AnsiSameText(s.first, name)) current = &s.second;
      if (!current) current = &ini.sections_.emplace_back(name, Entries{}).second;
      continue;
    }
    // Only the first "=" splits the line: "A=b=c" gives key "A" and value "b=c".
    std::size_t eq = text.find('=');
    if (!current || eq == std::string::npos) continue;
    std::string key = Trim(std::string_view(text).substr(0, eq));
    std::string value = Trim(std::string_view(text).substr(eq + 1));
    bool found = false;
    for (auto& e : *current)
      if (AnsiSameText(e.first, key)) {
        found = true;  // the first occurrence wins, as Windows reads it
        break;
      }
    if (!found) current->emplace_back(key, value);
  }
  return ini;
}

void IniFile::Save(const std::filesystem::path& file) const {
  std::string out;
  for (const auto& [name, entries] : sections_) {
    out += "[" + name + "]\r\n";
    for (const auto& [key, value] : entries) out += key + "=" + value + "\r\n";
  }
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o << out;
    // Flushed before the test, so that a full disk shows up while the old profile is still
    // untouched.
    o.flush();
    if (!o) throw EMachineError("Cannot write the profile file " + temp.string());
  }
  std::error_code ec;
  // The temporary file lies in the same folder, so the rename stays on one file system and
  // replaces the target in one step.
  std::filesystem::rename(temp, file, ec);
  if (ec) throw EMachineError("Cannot replace the profile file " + file.string() + ": " + ec.message());
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
  for (const auto& s : sections_)
    if (AnsiSameText(s.first, section))
      for (const auto& e : s.second)
        if (AnsiSameText(e.first, key)) return e.second;
  return std::nullopt;
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  Entries* entries = nullptr;
  for (auto& s : sections_)
    if (AnsiSameText(s.first, section)) entries = &s.second;
  if (!entries) entries = &sections_.emplace_back(std::string(section), Entries{}).second;
  for (auto& e : *entries)
    if (AnsiSameText(e.first, key)) {
      e.second = std::string(value);
      return;
    }
  entries->emplace_back(std::string(key), std::string(value));
}

bool IniFile::Erase(std::string_view section, std::string_view key) {
  for (auto& s : sections_)
    if (AnsiSameText(s.first, section))
      for (auto it = s.second.begin(); it != s.second.end(); ++it)
        if (AnsiSameText(it->first, key)) {
          s.second.erase(it);
          return true;
        }
  return false;
}

void IniFile::EraseSection(std::string_view section) {
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (AnsiSameText(it->first, section)) {
      sections_.erase(it);
      return;
    }
}

IniFile::Entries IniFile::Section(std::string_view section) const {
  for (const auto& s : sections_)
    if (AnsiSameText(s.first, section)) return s.second;
  return {};
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.first);
  return names;
}
