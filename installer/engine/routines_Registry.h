// The installer's registry access: the registry class TdnwlRegistry (absolute and
// relative key names, keys opened and created as the installer needs them, whole
// subtrees deleted) and the routines every install object uses to read and write single
// values, delete key trees and add RunOnce entries. All of it works on the machine
// folder's registry store (platform/machine/Registry.h).
//
// Writes stay in the store's memory until a flush; the installer flushes where a value
// must survive a kill (a RunOnce entry, an install record) through FlushKey, and the
// store saves at normal exit and before a child process starts. So an install that
// writes thousands of values stays linear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/machine/Registry.h"

// Predefined root keys, as the handles Windows gives them.
using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

enum TRootKeys { hkClassesRoot, hkCurrentConfig, hkCurrentUser, hkDynData, hkLocalMachine, hkUsers };

// A failed registry operation of the registry class ("Failed to set data for 'X'", ...).
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// A value the write routines could not write (plain, untranslated).
class EIRCannotWriteValue : public Exception {
 public:
  using Exception::Exception;
};

class TdnwlRegistry {
 public:
  // A registry on the process's machine, rooted at HKEY_CURRENT_USER, with no key open.
  TdnwlRegistry();

  HKEY RootKey() const { return root_; }
  // Sets the root and closes the current key. REQUIRES one of the predefined handles
  // (ERegistryException otherwise).
  void SetRootKey(HKEY root);
  // The path of the open key ("" for none); no leading backslash.
  const std::string& CurrentPath() const { return currentPath_; }
  bool HasCurrentKey() const { return open_; }

  // Opens a key: a name beginning with "\" from the root, any other below the open key.
  // Without canCreate (or with an empty name) the key must exist; with it a missing key
  // is created with its parents. Returns false when the key cannot be opened; on
  // success it becomes the current key.
  bool OpenKey(std::string_view key, bool canCreate);
  void CloseKey();
  // Whether the key exists (relative names as for OpenKey).
  bool KeyExists(std::string_view key);
  // Deletes every subkey of the key, depth first, then the key; whether it was deleted.
  bool DeleteKey(std::string_view key);
  // The subkeys and value names of the open key (empty with none open).
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

  bool ValueExists(std::string_view name);
  // Read values of the open key; a missing value or one of another type raises
  // ERegistryException ("Invalid data type for 'X'").
  std::string ReadString(std::string_view name);
  std::int32_t ReadInteger(std::string_view name);
  bool ReadBool(std::string_view name) { return ReadInteger(name) != 0; }
  // Writes into the open key; ERegistryException "Failed to set data for 'X'" when no
  // key is open or the store refuses.
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, std::int32_t value);
  void WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }
  // A double stored as 8 binary bytes (REG_BINARY); reading anything else raises
  // ERegistryException.
  double ReadFloat(std::string_view name);
  void WriteFloat(std::string_view name, double value);
  bool DeleteValue(std::string_view name);
  // Saves the root's changes so other processes and a later run see them.
  void FlushKey();

 private:
  // The absolute path (no leading backslash) that a key name stands for.
  std::string Resolve(std::string_view key) const;
  RegistryStore& Store();

  HKEY root_ = HKEY_CURRENT_USER;
  RegRoot regRoot_ = RegRoot::CurrentUser;
  bool open_ = false;
  std::string currentPath_;
};

// The TRootKeys value of a predefined root key handle; any other handle gives def.
TRootKeys RootKeyToEnum(HKEY rootKey, TRootKeys def);
// The handle of a TRootKeys value.
HKEY RootKeyHandle(TRootKeys root);
// Sets the registry's root for the six TRootKeys values; any other value leaves it.
void SetRootKey(TdnwlRegistry& registry, TRootKeys root);

// Opens (creating) Key and writes the value; a key that cannot be opened or a write that
// fails raises EIRCannotWriteValue ("Cannot install into registry. Key: %s Ident: %s
// Value %s" for strings, the key for integers).
void WriteRegString(TRootKeys root, std::string_view key, std::string_view name, std::string_view value);
void WriteRegInteger(TRootKeys root, std::string_view key, std::string_view name, std::int32_t value);
// The value, or def when the key or value is missing or cannot be read; never raises.
std::string ReadRegString(TRootKeys root, std::string_view key, std::string_view name, std::string_view def);
std::int32_t ReadRegInteger(TRootKeys root, std::string_view key, std::string_view name, std::int32_t def);
// Deletes the key with its whole subtree; every error is ignored. An empty key (the
// root itself) deletes nothing.
void DeleteKeyTree(TRootKeys root, std::string_view key);
// Writes a RunOnce entry under HKEY_LOCAL_MACHINE and flushes it. With unique, a taken
// name gets the first free suffix 1, 2, ... Returns false when the key cannot be opened
// or the write fails.
bool AddRunOnce(std::string_view name, std::string_view value, bool unique);

// The RunOnce key as the installer's registry routines take key paths: from the root key,
// with a leading backslash. (The machine's own name for it, without the backslash, is
// kRunOnceKey in platform/machine/Restart.h.)
inline constexpr char kRunOnceKeyPath[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
