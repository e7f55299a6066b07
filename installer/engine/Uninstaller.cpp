// The uninstaller's work on the machine folder: reads a product's uninstall data and
// removes the files, shared counts, help registrations and registry keys it records.
#include "installer/engine/Uninstaller.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Cp1252.h"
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

// Removes folder and then its parents while they are empty, stopping at a drive root
// and at the standard folders.
void RemoveEmptyFolders(std::string folder, const std::set<std::string>& standard) {
  while (folder.size() > 2 && standard.count(AnsiUpperCase(folder)) == 0) {
    std::error_code ec;
    const std::filesystem::path host = Machine().HostPath(folder);
    if (!std::filesystem::is_directory(host, ec) || !std::filesystem::is_empty(host, ec)) return;
    if (!std::filesystem::remove(host, ec)) return;
    folder = FolderOf(folder);
  }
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
  std::vector<std::string> folders;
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
    folders.push_back(FolderOf(path));
  }
  // Deepest folders first, so a parent is only looked at once its children went.
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  const std::set<std::string> standard = StandardFolders();
  for (const std::string& folder : folders) RemoveEmptyFolders(folder, standard);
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

}  // namespace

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
  RemoveFiles(productName, report);
  RemoveKeys(productName, report);
  TdnwlRegistry reg = LocalMachine();
  const std::string key = UninstallKeyOf(productName);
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
