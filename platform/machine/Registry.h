// The machine's registry: one file-backed store for all roots, shared by every process
// that uses the same machine folder.
//
// Usage:
//   RegistryStore& reg = Machine().Registry();              // see MachineFolder.h
//   reg.WriteValue(RegRoot::CurrentUser, "Software\\Corva\\Quellant\\Settings", "Last",
//                  RegValue::String("C:\\DATA\\A.DB"));
//   if (auto v = reg.ReadValue(RegRoot::CurrentUser, "Software\\Corva\\Quellant\\Settings",
//                              "Last")) { use(v->text); }
//   for (const std::string& name : reg.ValueNames(root, key)) ...   // first-written order
//   reg.Flush();                                               // make it visible to others
//
// Key paths are backslash-separated ("Software\\Corva\\Quellant"); leading, trailing and
// doubled backslashes are ignored. Key paths and value names compare case-insensitively
// (Windows-1252 folding) and keep the case they were created with. Value names may hold
// any byte except NUL, "\" and "/" included; the empty name is the key's default value.
// Values keep the order in which they were first written; rewriting a value keeps its
// place, deleting and writing it again puts it last. Subkeys enumerate in name order.
//
// Each root is one hive file in the machine folder's "registry" folder. Changes stay in
// memory until Flush() (also run when the store is destroyed, i.e. at normal exit, and by
// whoever starts a child process: see MachineFolder::FlushAll). A flush takes the hive's
// lock file, merges the changes into what other processes flushed meanwhile, writes a
// temporary file ("<hive>.tmp<process id>") and renames it over the hive, so a kill never
// leaves half a hive. The temporary that a save killed before its rename left behind is
// removed by the next flush of that root, or by the next Flush() of any store on the
// machine (under the hive's lock, so a save under way is never touched). Every call that
// reads, deletes or creates a key first looks whether another process has flushed the
// hive and, if so, reads it again (keeping this process's unflushed changes on top);
// writing a value needs no look (the value goes on top of whatever is read next).
//
// A damaged hive file raises ERegistryDamaged naming the file and line (from the first
// call on that root, or the next one that looks at the file); the store never overwrites
// a damaged hive (flushing that root raises too) so nothing is silently lost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"

namespace registry_tree {
struct ValueData;
}

enum class RegRoot {
  ClassesRoot,
  CurrentUser,
  LocalMachine,
  Users,
  CurrentConfig,
  DynData,
};

// The Windows names ("HKEY_CURRENT_USER", ...) and their short forms ("HKCU", ...);
// case-insensitive. Returns nothing for an unknown name.
std::optional<RegRoot> RegRootFromName(std::string_view name);
// "HKEY_CURRENT_USER" and so on.
const char* RegRootName(RegRoot root);
// Every root, in enumeration order.
const std::vector<RegRoot>& AllRegRoots();

// The value types, numbered as Windows numbers them.
enum class RegType : std::uint32_t {
  String = 1,        // REG_SZ
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  DWord = 4,         // REG_DWORD
  MultiString = 7,   // REG_MULTI_SZ
};

// One value. `text` holds String and ExpandString data, `bytes` Binary data, `number`
// DWord data and `strings` MultiString data; the other members stay empty.
struct RegValue {
  RegType type = RegType::String;
  std::string text;
  std::string bytes;
  std::uint32_t number = 0;
  std::vector<std::string> strings;

  static RegValue String(std::string text);
  static RegValue ExpandString(std::string text);
  static RegValue Binary(std::string bytes);
  static RegValue DWord(std::uint32_t number);
  static RegValue MultiString(std::vector<std::string> strings);

  bool operator==(const RegValue& other) const = default;
};

// A hive file that cannot be read: the message names the file and the line.
class ERegistryDamaged : public Exception {
 public:
  using Exception::Exception;
};

// A registry file operation that failed on the host (cannot write, cannot lock).
class ERegistryError : public Exception {
 public:
  using Exception::Exception;
};

class RegistryStore {
 public:
  // A store over the hive files in `folder` (created when first flushed).
  explicit RegistryStore(std::filesystem::path folder);
  // Flushes; a failure is written to stderr, never thrown.
  ~RegistryStore();
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // The hive file of `root`.
  std::filesystem::path HiveFile(RegRoot root) const;

  bool KeyExists(RegRoot root, std::string_view key);
  // Creates the key and every missing parent. The root itself (empty path) always exists.
  void CreateKey(RegRoot root, std::string_view key);
  // Deletes the key with all its subkeys and values; false when it does not exist or
  // `key` names the root.
  bool DeleteKey(RegRoot root, std::string_view key);
  // The subkey names of `key` in name order (case-insensitive); empty when it is missing.
  std::vector<std::string> SubKeyNames(RegRoot root, std::string_view key);
  // The value names of `key` in first-written order; empty when it is missing.
  std::vector<std::string> ValueNames(RegRoot root, std::string_view key);

  // The value, or nothing when the key or the value does not exist.
  std::optional<RegValue> ReadValue(RegRoot root, std::string_view key, std::string_view name);
  bool ValueExists(RegRoot root, std::string_view key, std::string_view name);
  // Writes the value, creating the key and its parents.
  void WriteValue(RegRoot root, std::string_view key, std::string_view name,
                  const RegValue& value);
  // False when the key or the value does not exist.
  bool DeleteValue(RegRoot root, std::string_view key, std::string_view name);

  // Shorthands: the text of a String or ExpandString value, the number of a DWord value.
  std::optional<std::string> ReadString(RegRoot root, std::string_view key, std::string_view name);
  std::optional<std::uint32_t> ReadDWord(RegRoot root, std::string_view key,
                                         std::string_view name);
  void WriteString(RegRoot root, std::string_view key, std::string_view name, std::string text);
  void WriteDWord(RegRoot root, std::string_view key, std::string_view name, std::uint32_t number);

  // Saves every root with unflushed changes (see the top of this file). Raises
  // ERegistryDamaged or ERegistryError; unflushed changes are kept for a later try.
  void Flush();
  // Saves one root.
  void Flush(RegRoot root);
  // True while some root has changes not yet flushed.
  bool HasUnflushedChanges() const;

 private:
  struct Hive;
  struct Change;
  // The hive, read again first when another process has flushed it since.
  Hive& Fresh(RegRoot root);
  // The hive, read only when it has not been yet.
  Hive& Loaded(RegRoot root);
  void Write(RegRoot root, std::string_view key, std::string_view name,
             registry_tree::ValueData&& value);

  std::filesystem::path folder_;
  mutable std::recursive_mutex mutex_;
  std::vector<std::unique_ptr<Hive>> hives_;
};
