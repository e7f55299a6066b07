// The uninstaller's work on the machine folder: reads a product's uninstall data and
// removes the files, shared counts, help registrations and registry keys it records.
#include "installer/engine/Uninstaller.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "installer/engine/TemporaryFiles.h"
#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Cp1252.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

constexpr char kHelpKey[] = "\\SOFTWARE\\Microsoft\\Windows\\Help";
constexpr char kSharedDLLsKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

std::string UninstallKeyOf(const std::string& productName) { return std::string(kUninstallKey) + productName; }

// The folder part of a Windows path, without its trailing backslash ("" for none).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// The "File1".."FileN" values of one subkey of the uninstall key, in order.
void AddFileValues(TdnwlRegistry& reg, const std::string& key, bool activeX, std::vector<std::string>& files) {
  if (!reg.OpenKey(key, false)) return;
  for (int n = 1;; ++n) {
    const std::string name = "File" + std::to_string(n);
    if (!reg.ValueExists(name)) break;
    std::string path = reg.ReadString(name);
    if (activeX) path = path.substr(0, path.rfind(';'));
    if (!path.empty()) files.push_back(path);
  }
}

TdnwlRegistry LocalMachine() {
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  return reg;
}

// Folders that are the machine's own and never removed, in upper case.
std::set<std::string> StandardFolders() {
  std::set<std::string> kept;
  for (const std::string& f : {GetWindowsDir(), GetSystemDir(), GetProgramFilesDir(), GetCommonFilesDir()}) {
    if (!f.empty()) kept.insert(AnsiUpperCase(RemoveBackslash(f)));
  }
  return kept;
}

// Removes the folder when it is empty and neither a drive root nor a standard folder.
void RemoveEmptyFolder(const std::string& folder, const std::set<std::string>& standard) {
  if (folder.size() <= 3 || standard.count(AnsiUpperCase(folder)) != 0) return;
  std::error_code ec;
  const std::filesystem::path host = Machine().HostPath(folder);
  if (!std::filesystem::is_directory(host, ec) || !std::filesystem::is_empty(host, ec)) return;
  std::filesystem::remove(host, ec);
}

// Removes the key and then its parent keys while they hold no value and no subkey,
// stopping below the root's first level ("SOFTWARE" stays).
void RemoveEmptyKeys(TdnwlRegistry& reg, std::string key) {
  while (std::count(key.begin(), key.end(), '\\') > 1) {
    if (!reg.OpenKey(key, false)) {
      key = FolderOf(key);
      continue;
    }
    const bool empty = reg.GetKeyNames().empty() && reg.GetValueNames().empty();
    reg.CloseKey();
    if (!empty || !reg.DeleteKey(key)) return;
    key = FolderOf(key);
  }
}

// Lowers the file's count under SharedDLLs (kept by its short or its full path). True
// when other products still count the file, so it must stay.
bool StillShared(const std::string& path) {
  TdnwlRegistry reg = LocalMachine();
  if (!reg.OpenKey(kSharedDLLsKey, false)) return false;
  for (const std::string& name : {GetShortPath(path), path}) {
    if (name.empty() || !reg.ValueExists(name)) continue;
    std::int32_t count = 0;
    try {
      count = reg.ReadInteger(name);
    } catch (const ERegistryException&) {
      count = 0;  // a count that is not a number counts as ours alone
    }
    if (count > 1) {
      reg.WriteInteger(name, count - 1);
      return true;
    }
    reg.DeleteValue(name);
    RemoveEmptyKeys(reg, kSharedDLLsKey);
    return false;
  }
  return false;
}

// Removes the file's help registration when it points at the file's folder.
void UnregisterHelp(const std::string& path) {
  TdnwlRegistry reg = LocalMachine();
  const std::string name = AnsiUpperCase(FileNameOf(path));
  if (!reg.OpenKey(kHelpKey, false) || !reg.ValueExists(name)) return;
  std::string folder;
  try {
    folder = reg.ReadString(name);
  } catch (const ERegistryException&) {
    return;
  }
  if (!AnsiSameText(RemoveBackslash(folder), FolderOf(path))) return;
  reg.DeleteValue(name);
  RemoveEmptyKeys(reg, kHelpKey);
}

void RemoveFiles(const std::string& productName, TUninstallReport& report) {
  std::vector<std::string> files = RecordedFiles(productName);
  std::reverse(files.begin(), files.end());
  for (const std::string& path : files) {
    if (StillShared(path)) {
      report.sharedKept.push_back(path);
      continue;
    }
    UnregisterHelp(path);
    if (Machine().DeleteFile(path)) {
      report.removedFiles.push_back(path);
    } else if (Machine().Exists(path)) {
      report.problems.push_back("Cannot remove the file " + path);
    }
  }
}

// The folders the install recorded as made by it ("Folders": "Folder1".."FolderN").
std::vector<std::string> RecordedFolders(const std::string& uninstallKey) {
  std::vector<std::string> folders;
  TdnwlRegistry reg = LocalMachine();
  if (!reg.OpenKey(uninstallKey + "\\Folders", false)) return folders;
  for (int n = 1;; ++n) {
    const std::string name = "Folder" + std::to_string(n);
    if (!reg.ValueExists(name)) break;
    try {
      const std::string folder = RemoveBackslash(reg.ReadString(name));
      if (!folder.empty()) folders.push_back(folder);
    } catch (const ERegistryException&) {
      // Not a path this system wrote: nothing to remove for it.
    }
  }
  return folders;
}

void RemoveCreatedFolders(const std::string& uninstallKey) {
  std::vector<std::string> folders = RecordedFolders(uninstallKey);
  // Deepest first, so a parent is only looked at once its children went.
  std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
  });
  const std::set<std::string> standard = StandardFolders();
  for (const std::string& folder : folders) {
    try {
      RemoveEmptyFolder(folder, standard);
    } catch (const EMachinePath&) {
      // A path the machine refuses names no folder of this install.
    }
  }
}

struct RecordedKey {
  TRootKeys root;
  std::string key;
  std::vector<std::string> values;  // the value names the install wrote
};

std::vector<RecordedKey> RecordedKeys(const std::string& productName) {
  std::vector<RecordedKey> keys;
  const std::string base = UninstallKeyOf(productName) + "\\RegistryKeys";
  TdnwlRegistry reg = LocalMachine();
  for (int n = 1;; ++n) {
    const std::string subkey = base + "\\RegistryKey" + std::to_string(n);
    if (!reg.KeyExists(subkey)) break;
    RecordedKey k;
    k.key = RemoveBackslash(ReadRegString(hkLocalMachine, subkey, "Key", ""));
    k.root = static_cast<TRootKeys>(ReadRegInteger(hkLocalMachine, subkey, "Root", hkLocalMachine));
    if (reg.OpenKey(subkey + "\\Entries", false)) k.values = reg.GetValueNames();
    if (!k.key.empty()) keys.push_back(std::move(k));
  }
  return keys;
}

void RemoveKeys(const std::string& productName, TUninstallReport& report) {
  std::vector<RecordedKey> keys = RecordedKeys(productName);
  // Deepest keys first: a key's recorded subkeys are gone before it is looked at.
  std::stable_sort(keys.begin(), keys.end(), [](const RecordedKey& a, const RecordedKey& b) {
    return std::count(a.key.begin(), a.key.end(), '\\') > std::count(b.key.begin(), b.key.end(), '\\');
  });
  for (const RecordedKey& k : keys) {
    TdnwlRegistry reg;
    SetRootKey(reg, k.root);
    if (!reg.OpenKey(k.key, false)) continue;
    for (const std::string& value : k.values) reg.DeleteValue(value);
    const bool empty = reg.GetKeyNames().empty() && reg.GetValueNames().empty();
    reg.CloseKey();
    if (!empty) continue;  // the application's own values and subkeys stay
    RemoveEmptyKeys(reg, k.key);
    if (!reg.KeyExists(k.key)) report.removedKeys.push_back(k.key);
  }
}

// The first "<prefix>N" subkey of the key that does not exist yet (N from 1).
std::string NextRecordKey(const std::string& key, const std::string& prefix) {
  TdnwlRegistry reg = LocalMachine();
  for (int n = 1;; ++n) {
    const std::string subkey = key + "\\" + prefix + std::to_string(n);
    if (!reg.KeyExists(subkey)) return subkey;
  }
}

// The "<prefix>1".."<prefix>N" subkeys of the key, last first.
std::vector<std::string> RecordKeysLastFirst(const std::string& key, const std::string& prefix) {
  std::vector<std::string> keys;
  TdnwlRegistry reg = LocalMachine();
  for (int n = 1;; ++n) {
    const std::string subkey = key + "\\" + prefix + std::to_string(n);
    if (!reg.KeyExists(subkey)) break;
    keys.push_back(subkey);
  }
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// A string value of the record's key; nullopt when it is missing or not a string.
std::optional<std::string> RecordString(const std::string& subkey, const char* name) {
  TdnwlRegistry reg = LocalMachine();
  if (!reg.OpenKey(subkey, false) || !reg.ValueExists(name)) return std::nullopt;
  try {
    return reg.ReadString(name);
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

std::string ValueLabel(const TRecordedValueChange& c) { return c.key + " [" + c.name + "]"; }

// Puts one recorded value back. A key that is gone (its program removed) is left gone.
void UndoValueChange(const TRecordedValueChange& c, TUninstallReport& report) {
  TdnwlRegistry reg;
  SetRootKey(reg, static_cast<TRootKeys>(c.root));
  if (!reg.OpenKey(c.key, false)) return;
  std::optional<std::string> current;
  bool readable = true;
  if (reg.ValueExists(c.name)) {
    try {
      current = reg.ReadString(c.name);
    } catch (const ERegistryException&) {
      readable = false;  // no longer the string the install wrote
    }
  }
  if (!readable || current != c.after) {
    report.changedKept.push_back(ValueLabel(c));
    return;
  }
  try {
    if (c.before) {
      reg.WriteString(c.name, *c.before);
    } else {
      reg.DeleteValue(c.name);
    }
  } catch (const ERegistryException&) {
    report.problems.push_back("Cannot restore the registry value " + ValueLabel(c));
  }
}

void UndoValueChanges(const std::string& uninstallKey, TUninstallReport& report) {
  for (const std::string& subkey : RecordKeysLastFirst(uninstallKey + "\\ChangedValues", "Value")) {
    TRecordedValueChange c;
    c.root = ReadRegInteger(hkLocalMachine, subkey, "Root", hkLocalMachine);
    c.key = ReadRegString(hkLocalMachine, subkey, "Key", "");
    c.name = ReadRegString(hkLocalMachine, subkey, "Name", "");
    c.before = RecordString(subkey, "Before");
    c.after = RecordString(subkey, "After");
    if (!c.key.empty()) UndoValueChange(c, report);
  }
}

std::optional<std::string> ReadHostFile(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Removes the last line of the file that reads line (its CR LF or LF with it); every
// other byte stays. A file that is gone is left gone.
void RemoveAddedLine(const std::string& path, const std::string& line, TUninstallReport& report) {
  if (path.empty() || !Machine().Exists(path)) return;
  const std::optional<std::string> text = ReadHostFile(Machine().HostPath(path));
  if (!text) {
    report.problems.push_back("Cannot read the file " + path);
    return;
  }
  std::size_t found = std::string::npos;
  std::size_t foundEnd = 0;
  for (std::size_t start = 0; start < text->size();) {
    std::size_t end = text->find('\n', start);
    end = end == std::string::npos ? text->size() : end + 1;
    std::string content = text->substr(start, end - start);
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
    if (content == line) {
      found = start;
      foundEnd = end;
    }
    start = end;
  }
  if (found == std::string::npos) {
    report.changedKept.push_back(path + " (" + line + ")");
    return;
  }
  const std::string rest = text->substr(0, found) + text->substr(foundEnd);
  try {
    MachineFileWriter writer(Machine(), path);
    if (writer.Write(rest.data(), rest.size()) != rest.size()) throw EMachineError("short write");
    writer.Close();
  } catch (const Exception&) {
    report.problems.push_back("Cannot remove the line \"" + line + "\" from " + path);
  }
}

void RemoveAddedLines(const std::string& uninstallKey, TUninstallReport& report) {
  for (const std::string& subkey : RecordKeysLastFirst(uninstallKey + "\\AddedLines", "Line")) {
    RemoveAddedLine(ReadRegString(hkLocalMachine, subkey, "File", ""), ReadRegString(hkLocalMachine, subkey, "Line", ""),
                    report);
  }
}

std::int64_t ParseOffset(const std::string& text) {
  try {
    return text.empty() ? -2 : std::stoll(text);
  } catch (const std::exception&) {
    return -2;  // not a number: not a record to act on
  }
}

// Cuts the order log back to its size before the run, or deletes it when the run made
// it; a log that later runs appended to stays.
void UndoOrderLog(const std::string& uninstallKey, TUninstallReport& report) {
  const std::string key = uninstallKey + "\\OrderLog";
  const std::string path = ReadRegString(hkLocalMachine, key, "File", "");
  const std::int64_t start = ParseOffset(ReadRegString(hkLocalMachine, key, "Start", ""));
  const std::int64_t end = ParseOffset(ReadRegString(hkLocalMachine, key, "End", ""));
  if (path.empty() || start < -1 || end < 0 || !Machine().Exists(path)) return;
  std::error_code ec;
  const std::filesystem::path host = Machine().HostPath(path);
  const auto size = std::filesystem::file_size(host, ec);
  if (ec || static_cast<std::int64_t>(size) != end) {
    report.changedKept.push_back(path);
    return;
  }
  if (start < 0) {
    if (Machine().DeleteFile(path)) {
      report.removedFiles.push_back(path);
    } else {
      report.problems.push_back("Cannot remove the file " + path);
    }
    return;
  }
  std::filesystem::resize_file(host, static_cast<std::uintmax_t>(start), ec);
  if (ec) report.problems.push_back("Cannot restore the file " + path);
}

}  // namespace

void RecordValueChange(const std::string& uninstallKey, const TRecordedValueChange& change) {
  const std::string subkey = NextRecordKey(uninstallKey + "\\ChangedValues", "Value");
  WriteRegInteger(hkLocalMachine, subkey, "Root", change.root);
  WriteRegString(hkLocalMachine, subkey, "Key", change.key);
  WriteRegString(hkLocalMachine, subkey, "Name", change.name);
  if (change.before) WriteRegString(hkLocalMachine, subkey, "Before", *change.before);
  if (change.after) WriteRegString(hkLocalMachine, subkey, "After", *change.after);
}

void RecordAddedLine(const std::string& uninstallKey, const std::string& windowsPath, const std::string& line) {
  const std::string subkey = NextRecordKey(uninstallKey + "\\AddedLines", "Line");
  WriteRegString(hkLocalMachine, subkey, "File", windowsPath);
  WriteRegString(hkLocalMachine, subkey, "Line", line);
}

void RecordOrderLog(const std::string& uninstallKey, const std::string& windowsPath, std::int64_t start,
                    std::int64_t end) {
  if (!LocalMachine().KeyExists(uninstallKey)) return;
  const std::string key = uninstallKey + "\\OrderLog";
  // An earlier run of this product that ended where this one starts: one range for both.
  const std::int64_t earlierStart = ParseOffset(ReadRegString(hkLocalMachine, key, "Start", ""));
  const std::int64_t earlierEnd = ParseOffset(ReadRegString(hkLocalMachine, key, "End", ""));
  if (AnsiSameText(ReadRegString(hkLocalMachine, key, "File", ""), windowsPath) && earlierStart >= -1 &&
      earlierEnd >= 0 && earlierEnd == start) {
    start = earlierStart;
  }
  WriteRegString(hkLocalMachine, key, "File", windowsPath);
  WriteRegString(hkLocalMachine, key, "Start", std::to_string(start));
  WriteRegString(hkLocalMachine, key, "End", std::to_string(end));
}

void RecordCreatedFolder(const std::string& uninstallKey, const std::string& windowsPath) {
  const std::string key = uninstallKey + "\\Folders";
  std::int32_t n = 0;
  if (!TryStrToInt(ReadRegString(hkLocalMachine, key, "Entries", "0"), n) || n < 0) n = 0;
  ++n;
  WriteRegString(hkLocalMachine, key, "Folder" + std::to_string(n), windowsPath);
  WriteRegString(hkLocalMachine, key, "Entries", std::to_string(n));
  Machine().Registry().Flush(RegRoot::LocalMachine);
}

std::vector<std::string> RecordedFiles(const std::string& productName) {
  const std::string key = UninstallKeyOf(productName);
  TdnwlRegistry reg = LocalMachine();
  if (productName.empty() || !reg.OpenKey(key, false)) {
    throw EUninstall("Nothing of " + productName + " is recorded as installed on this machine");
  }
  std::vector<std::string> subkeys = reg.GetKeyNames();
  std::vector<std::string> files;
  // "Files", then "Files1", "Files2", ... as the install files fill them.
  for (int n = 0;; ++n) {
    const std::string name = n == 0 ? "Files" : "Files" + std::to_string(n);
    const bool present = std::any_of(subkeys.begin(), subkeys.end(),
                                     [&](const std::string& s) { return AnsiSameText(s, name); });
    if (!present) {
      if (n > 0) break;
      continue;
    }
    AddFileValues(reg, key + "\\" + name, false, files);
  }
  AddFileValues(reg, key + "\\ActiveX", true, files);
  return files;
}

TUninstallReport UninstallProduct(const std::string& productName) {
  TUninstallReport report;
  report.removedTemporaries = RemoveLeftTemporaries();
  RemoveFiles(productName, report);
  const std::string key = UninstallKeyOf(productName);
  RemoveCreatedFolders(key);
  RemoveKeys(productName, report);
  UndoValueChanges(key, report);
  RemoveAddedLines(key, report);
  UndoOrderLog(key, report);
  TdnwlRegistry reg = LocalMachine();
  if (!reg.DeleteKey(key)) report.problems.push_back("Cannot remove the registry key " + key);
  RemoveEmptyKeys(reg, RemoveBackslash(kUninstallKey));
  Machine().FlushAll();
  return report;
}

std::string ProductOfInstalledFile(const std::string& windowsPath) {
  TdnwlRegistry reg = LocalMachine();
  if (!reg.OpenKey(kUninstallKey, false)) return {};
  for (const std::string& product : reg.GetKeyNames()) {
    std::vector<std::string> files;
    try {
      files = RecordedFiles(product);
    } catch (const EUninstall&) {
      continue;
    }
    for (const std::string& f : files) {
      if (AnsiSameText(f, windowsPath)) return product;
    }
  }
  return {};
}
