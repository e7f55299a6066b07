// IDE package registration (see the header).
#include "installer/wizard/product/VCLInstall.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Cp1252.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Finds the two IDEs in the registry and changes their per-user settings and help configuration so
// that they know the installed package. Detection reads HKEY_LOCAL_MACHINE and fills one record
// per IDE; the later calls take their registry paths and help file from that record or from the
// tables here. They all share one registry object, so each sets the root key or opens the key it
// needs and closes it when done. Changes are noted right after they succeed, for the uninstall
// data.
constexpr char kIDEKey[] = "\\software\\Borland\\Delphi";
constexpr char kPaletteKey[] = "\\SOFTWARE\\Borland\\Delphi";
// This table and the two below are indexed by kIDEVersion3 (0) and kIDEVersion4 (1), so their
// entries must stay in that order.
constexpr std::array<const char*, 2> kVersionKey = {"\\3.0", "\\4.0"};
constexpr std::array<const char*, 2> kHelpConfig = {"\\Help\\Delphi3.cfg", "\\Help\\delphi4.ohl"};
constexpr std::array<const char*, 2> kSearchPathValue = {"SearchPath", "Search Path"};

// The part of a Windows path after its last backslash.
std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ContainsText(const std::vector<std::string>& list, std::string_view text) {
  return std::any_of(list.begin(), list.end(), [text](const std::string& item) { return AnsiSameText(item, text); });
}

// Only valueName loses its folder: "C:\Old\pkg.dpl" matches the entry "pkg.dpl" in any letter
// case, while an entry that itself has a folder matches nothing.
bool InReplaceList(std::string_view valueName, const std::vector<std::string>& replaceList) {
  return ContainsText(replaceList, FileNameOf(valueName));
}

// Whether folder (a search-path item) holds a file of that name; a path the machine
// cannot map holds nothing.
bool FolderHoldsFile(const std::string& folder, std::string_view fileName) {
  if (folder.empty() || fileName.empty()) return false;
  std::string path = folder;
  if (path.back() != '\\') path += '\\';
  path += fileName;
  try {
    return Machine().Exists(path);
  } catch (const Exception&) {
    return false;
  }
}

bool FileExists(std::string_view path) {
  try {
    // The order matters: an empty path, as an absent IDE has, stops first, and the host path is
    // asked for only once the machine reports that the file exists.
    return !path.empty() && Machine().Exists(path) && std::filesystem::is_regular_file(Machine().HostPath(path));
  } catch (const Exception&) {
    return false;
  }
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('\\');
  // A dot before the last backslash belongs to a folder name, so "C:\v1.0\help" gets the extension
  // appended rather than being cut at "C:\v1".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::string(path) + std::string(extension);
  }
  return std::string(path.substr(0, dot)) + std::string(extension);
}

// The lines of a text file: split at LF, a CR before it dropped; no last empty line for
// a final line end.
std::vector<std::string> LoadLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + file.string() + "\"");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Without a final LF, end is the text's size and start passes it, which ends the loop.
    // "a\r\nb" and "a\r\nb\r\n" both give "a" and "b".
    start = end + 1;
  }
  return lines;
}

void SaveLines(std::string_view windowsPath, const std::vector<std::string>& lines) {
  std::string text;
  // Each line gets CR LF, the last one included, so a file that had bare LF line ends comes out
  // with CR LF throughout.
  for (const std::string& line : lines) text += line + "\r\n";
  MachineFileWriter writer(Machine(), windowsPath);
  if (writer.Write(text.data(), text.size()) != text.size()) {
    throw Exception("Cannot write file \"" + std::string(windowsPath) + "\"");
  }
  writer.Close();
}

}  // namespace

// "C:\Lib\pkg.bpl" gives "C:\Lib" and "C:\pkg.bpl" gives "C:"; a path without a backslash gives an
// empty text.
std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return {};
  std::string folder(path.substr(0, slash));
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::vector<std::string> SplitList(char delimiter, std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // For "a;;b;" the items are "a", "" and "b": after the last delimiter start equals the size, so
  // no empty item follows.
  while (start < text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) end = text.size();
    items.push_back(Trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

std::string JoinList(const std::vector<std::string>& items, char delimiter) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += delimiter;
    text += items[i];
  }
  return text;
}

TPackageInstaller::TPackageInstaller() { DetectIDEVersions(); }

TIDEVersionInfo& TPackageInstaller::Record(int index) {
  if (index != kIDEVersion3 && index != kIDEVersion4) {
    throw Exception("IDE index " + std::to_string(index) + " is out of range");
  }
  return ides_[static_cast<std::size_t>(index)];
}

// Needs the key to be open already. The read throws for a value that is not a string, and that is
// turned into nullopt, the same answer as for a missing value.
std::optional<std::string> TPackageInstaller::CurrentText(std::string_view name) {
  if (!registry_.ValueExists(name)) return std::nullopt;
  try {
    return registry_.ReadString(name);
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

// Must run before CloseKey, because the path comes from the registry object's open key. The root
// is fixed as HKEY_CURRENT_USER, so a change under another root must not be noted through here.
void TPackageInstaller::NoteChange(std::string_view name, std::optional<std::string> before,
                                   std::optional<std::string> after) {
  valueChanges_.push_back(
      {hkCurrentUser, "\\" + registry_.CurrentPath(), std::string(name), std::move(before), std::move(after)});
}

void TPackageInstaller::DeleteNoted(const std::string& name) {
  // The text has to be read before the deletion, after which it could no longer be noted.
  std::optional<std::string> before = CurrentText(name);
  // A value of another type cannot be put back as text: it is deleted unnoted.
  if (registry_.DeleteValue(name) && before) NoteChange(name, std::move(before), std::nullopt);
}

TIDEVersionInfo TPackageInstaller::GetVersionInfo(int index) const {
  // The cast only borrows Record's range check; nothing is modified, and the caller gets a copy.
  return const_cast<TPackageInstaller*>(this)->Record(index);
}

void TPackageInstaller::DetectIDEVersions() {
  registry_.SetRootKey(HKEY_LOCAL_MACHINE);
  detected_ = 0;
  for (int index : {kIDEVersion4, kIDEVersion3}) {
    TIDEVersionInfo& ide = Record(index);
    // Resetting the record first keeps a repeated detection from leaving old data behind for an
    // IDE that is no longer found.
    ide = TIDEVersionInfo{};
    const std::string key = std::string(kIDEKey) + kVersionKey[static_cast<std::size_t>(index)];
    if (!registry_.OpenKey(key, false)) continue;
    std::string rootDir;
    try {
      if (registry_.ValueExists("RootDir")) rootDir = registry_.ReadString("RootDir");
    } catch (const ERegistryException&) {
      rootDir.clear();
    }
    registry_.CloseKey();
    // Without a folder there is nothing to register with: the IDE is not there.
    if (rootDir.empty()) continue;
    // Version 3 sets bit value 1 and version 4 sets 2, so both together give 3.
    detected_ |= 1u << index;
    ide.Present = true;
    ide.RootDir = rootDir;
    ide.RegKey = key;
    ide.HelpConfigFile = rootDir + kHelpConfig[static_cast<std::size_t>(index)];
  }
}

void TPackageInstaller::AddToPalette(int index, std::string_view page, const std::vector<std::string>& classes) {
  // Called for its range check alone: a bad index throws here, before it is used on the version
  // table.
  Record(index);
  registry_.SetRootKey(HKEY_CURRENT_USER);
  const std::string key = std::string(kPaletteKey) + kVersionKey[static_cast<std::size_t>(index)] + "\\Palette";
  if (!registry_.OpenKey(key, false)) return;
  if (!registry_.ValueExists(page)) {
    registry_.WriteString(page, JoinList(classes, ';'));
    NoteChange(page, std::nullopt, JoinList(classes, ';'));
  } else {
    const std::string before = registry_.ReadString(page);
    std::string text = before;
    bool appended = false;
    for (const std::string& name : classes) {
      // Whole items only: a page listing a longer class name still gets this one.
      const std::vector<std::string> items = SplitList(';', text);
      if (std::find(items.begin(), items.end(), name) != items.end()) continue;
      if (!text.empty() && text.back() != ';') text += ';';
      text += name + ";";
      appended = true;
    }
    if (appended) {
      registry_.WriteString(page, text);
      NoteChange(page, before, text);
    }
  }
  registry_.CloseKey();
}

void TPackageInstaller::RegisterPackage(int index, std::string_view packagePath,
                                        const std::vector<std::string>& replaceList, std::string_view description) {
  const TIDEVersionInfo& ide = Record(index);
  registry_.SetRootKey(HKEY_CURRENT_USER);

  if (registry_.OpenKey(ide.RegKey + "\\Disabled Packages", false)) {
    for (const std::string& name : registry_.GetValueNames()) {
      if (InReplaceList(name, replaceList)) DeleteNoted(name);
    }
    registry_.CloseKey();
  }

  if (!registry_.OpenKey(ide.RegKey + "\\Known Packages", false)) return;
  const std::vector<std::string> known = registry_.GetValueNames();
  for (const std::string& name : known) {
    if (InReplaceList(name, replaceList)) DeleteNoted(name);
  }
  // The whole path is compared, ignoring case. A package already known keeps its present
  // description, and no change is noted.
  if (!ContainsText(known, packagePath)) {
    try {
      registry_.WriteString(packagePath, description);
      NoteChange(packagePath, std::nullopt, std::string(description));
    } catch (const ERegistryException&) {
      registry_.CloseKey();
      throw Exception("Unable to insert package");
    }
  }
  registry_.CloseKey();

  const char* valueName = kSearchPathValue[static_cast<std::size_t>(index)];
  if (!registry_.OpenKey(ide.RegKey + "\\Library", false)) return;
  std::string before;
  // Kept apart from the text so that a path that was never set is noted as absent, not as an empty
  // string.
  const bool hadPath = registry_.ValueExists(valueName);
  try {
    // A path never set reads as empty.
    if (hadPath) before = registry_.ReadString(valueName);
  } catch (const ERegistryException&) {
    registry_.CloseKey();
    throw Exception("Unable to update Library");
  }
  std::vector<std::string> items = SplitList(';', before);
  const std::string packageFile = FileNameOf(packagePath);
  // Going from the end lets erase remove an item without shifting those still to be checked.
  for (std::size_t i = items.size(); i-- > 0;) {
    // This also catches the package's own folder once its file is installed: with the file in
    // C:\Lib, "C:\Lib;C:\A" shrinks to "C:\A" and the step below makes it "C:\A;C:\Lib".
    bool stale = FolderHoldsFile(items[i], packageFile);
    for (std::size_t r = 0; !stale && r < replaceList.size(); ++r) {
      stale = FolderHoldsFile(items[i], FileNameOf(replaceList[r]));
    }
    if (stale) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const std::string folder = FolderOf(packagePath);
  if (!ContainsText(items, folder)) items.push_back(folder);
  const std::string after = JoinList(items, ';');
  // Splitting and joining drop a final ";" and the spaces around items, so the value can differ,
  // and is then written and noted, even when no folder was added or removed.
  if (after != before) {
    try {
      registry_.WriteString(valueName, after);
      NoteChange(valueName, hadPath ? std::optional<std::string>(before) : std::nullopt, after);
    } catch (const ERegistryException&) {
      registry_.CloseKey();
      throw Exception("Unable to update library");
    }
  }
  registry_.CloseKey();
}

int TPackageInstaller::LinkHelpFile(int index, std::string_view helpFile) {
  const TIDEVersionInfo& ide = Record(index);
  if (!FileExists(ide.HelpConfigFile)) return -1;
  std::vector<std::string> lines = LoadLines(Machine().HostPath(ide.HelpConfigFile));
  bool linked = false;
  // Links of other products sit at the end, below the "Third-party Help" line; the
  // search stops there.
  for (std::size_t i = lines.size(); i-- > 0;) {
    // A case-sensitive search for the name anywhere in the line, so ":Link sndvl.hlp" counts as
    // linked. A link above the "Third-party Help" line is not seen, and a new one is then added at
    // the end.
    if (lines[i].find(helpFile) != std::string::npos) {
      linked = true;
      break;
    }
    if (lines[i].find("Third-party Help") != std::string::npos) break;
  }
  if (!linked) {
    lines.push_back(":Link " + std::string(helpFile));
    SaveLines(ide.HelpConfigFile, lines);
    // Noted only after the save has succeeded, so the uninstall data never names a line that was
    // not written.
    addedLines_.push_back({ide.HelpConfigFile, lines.back()});
  }
  // "Delphi3.cfg" leads to "Delphi3.gid", the index Windows Help keeps beside a help file and
  // builds anew when it is missing. It is deleted even if the link was already there.
  const std::string helpIndex = ChangeExtension(ide.HelpConfigFile, ".gid");
  try {
    Machine().DeleteFile(helpIndex);
  } catch (const Exception&) {
    // No index to delete is the same as a deleted one.
  }
  return 1;
}
