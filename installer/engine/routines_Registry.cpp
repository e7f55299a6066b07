// The registry class over the machine's store and the installer's registry routines.
#include "installer/engine/routines_Registry.h"

#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Reads, writes and deletes registry data in the machine's store, through a class that holds a
// root and at most one open key, and through one-call routines built on it. Each row ties the
// three forms of a root together, and every conversion between them searches that table. OpenKey
// must succeed before values can be used, since it records the path that the value methods work
// on. The routines that touch data make their own registry object, so they share no open key, only
// the store. There, failed writes raise EIRCannotWriteValue, reads fall back to the default, and
// AddRunOnce reports false.
struct RootRow {
  TRootKeys root;
  HKEY handle;
  RegRoot store;
};

const RootRow kRoots[] = {
    {hkClassesRoot, HKEY_CLASSES_ROOT, RegRoot::ClassesRoot},
    {hkCurrentConfig, HKEY_CURRENT_CONFIG, RegRoot::CurrentConfig},
    {hkCurrentUser, HKEY_CURRENT_USER, RegRoot::CurrentUser},
    {hkDynData, HKEY_DYN_DATA, RegRoot::DynData},
    {hkLocalMachine, HKEY_LOCAL_MACHINE, RegRoot::LocalMachine},
    {hkUsers, HKEY_USERS, RegRoot::Users},
};

// A registry of the given root, made as each routine makes its own.
TdnwlRegistry RegistryAt(TRootKeys root) {
  TdnwlRegistry r;
  SetRootKey(r, root);
  return r;
}

}  // namespace

TdnwlRegistry::TdnwlRegistry() = default;

RegistryStore& TdnwlRegistry::Store() { return Machine().Registry(); }

void TdnwlRegistry::SetRootKey(HKEY root) {
  for (const RootRow& row : kRoots) {
    if (row.handle == root) {
      // The open path belongs to the old root, so it is dropped with it. This happens only once
      // the handle is found; an unknown one throws and leaves the root and open key as they were.
      CloseKey();
      root_ = root;
      regRoot_ = row.store;
      return;
    }
  }
  throw ERegistryException("Invalid root key");
}

// Turns a key into a path from the root. A leading backslash means "from the root" and is removed;
// other keys are taken below the open key. With "Software" open, "Corva" gives "Software\Corva",
// "\Corva" gives "Corva", and an empty key gives "Software" itself.
std::string TdnwlRegistry::Resolve(std::string_view key) const {
  if (!key.empty() && key.front() == '\\') return std::string(key.substr(1));
  if (open_ && !currentPath_.empty()) return key.empty() ? currentPath_ : currentPath_ + "\\" + std::string(key);
  return std::string(key);
}

bool TdnwlRegistry::OpenKey(std::string_view key, bool canCreate) {
  const std::string path = Resolve(key);
  try {
    // An empty key stands for the open key or the root, so it is only looked up and never created,
    // even with canCreate.
    if (!canCreate || key.empty()) {
      if (!Store().KeyExists(regRoot_, path)) return false;
    } else if (!Store().KeyExists(regRoot_, path)) {
      Store().CreateKey(regRoot_, path);
    }
  } catch (const Exception&) {
    return false;
  }
  // Reached only on success, so a failed call leaves the key that was open before in place.
  open_ = true;
  currentPath_ = path;
  return true;
}

void TdnwlRegistry::CloseKey() {
  open_ = false;
  currentPath_.clear();
}

bool TdnwlRegistry::KeyExists(std::string_view key) {
  try {
    return Store().KeyExists(regRoot_, Resolve(key));
  } catch (const Exception&) {
    return false;
  }
}

bool TdnwlRegistry::DeleteKey(std::string_view key) {
  const std::string path = Resolve(key);
  try {
    // An empty path would mean the whole root, which is refused.
    if (path.empty() || !Store().KeyExists(regRoot_, path)) return false;
    // Subkeys go first, each by its full path. The leading backslash is needed: without it Resolve
    // would put the path below the open key again.
    for (const std::string& sub : Store().SubKeyNames(regRoot_, path)) DeleteKey("\\" + path + "\\" + sub);
    return Store().DeleteKey(regRoot_, path);
  } catch (const Exception&) {
    return false;
  }
}

std::vector<std::string> TdnwlRegistry::GetKeyNames() {
  return open_ ? Store().SubKeyNames(regRoot_, currentPath_) : std::vector<std::string>{};
}

std::vector<std::string> TdnwlRegistry::GetValueNames() {
  return open_ ? Store().ValueNames(regRoot_, currentPath_) : std::vector<std::string>{};
}

bool TdnwlRegistry::ValueExists(std::string_view name) {
  return open_ && Store().ValueExists(regRoot_, currentPath_, name);
}

std::string TdnwlRegistry::ReadString(std::string_view name) {
  std::optional<RegValue> v;
  if (open_) v = Store().ReadValue(regRoot_, currentPath_, name);
  // A closed key, a missing value and a value of another type all end in the same exception, as v
  // stays empty in the first two cases.
  if (!v || (v->type != RegType::String && v->type != RegType::ExpandString)) {
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  }
  return v->text;
}

std::int32_t TdnwlRegistry::ReadInteger(std::string_view name) {
  std::optional<RegValue> v;
  if (open_) v = Store().ReadValue(regRoot_, currentPath_, name);
  if (!v || v->type != RegType::DWord) throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  // WriteInteger stores the number as unsigned, and this cast undoes it: -1 is stored as
  // 4294967295 and read back as -1.
  return static_cast<std::int32_t>(v->number);
}

void TdnwlRegistry::WriteString(std::string_view name, std::string_view value) {
  try {
    if (!open_) throw ERegistryException("no key open");
    Store().WriteValue(regRoot_, currentPath_, name, RegValue::String(std::string(value)));
  } catch (const Exception&) {
    throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
  }
}

void TdnwlRegistry::WriteInteger(std::string_view name, std::int32_t value) {
  try {
    if (!open_) throw ERegistryException("no key open");
    Store().WriteValue(regRoot_, currentPath_, name, RegValue::DWord(static_cast<std::uint32_t>(value)));
  } catch (const Exception&) {
    throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
  }
}

double TdnwlRegistry::ReadFloat(std::string_view name) {
  std::optional<RegValue> v;
  if (open_) v = Store().ReadValue(regRoot_, currentPath_, name);
  // WriteFloat stores the bytes of the double just as they lie in memory, so the size must match
  // exactly before they are copied back; a shorter value would make the copy read past its end.
  if (!v || v->type != RegType::Binary || v->bytes.size() != sizeof(double)) {
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  }
  double value = 0;
  std::memcpy(&value, v->bytes.data(), sizeof value);
  return value;
}

void TdnwlRegistry::WriteFloat(std::string_view name, double value) {
  try {
    if (!open_) throw ERegistryException("no key open");
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    Store().WriteValue(regRoot_, currentPath_, name, RegValue::Binary(std::move(bytes)));
  } catch (const Exception&) {
    throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
  }
}

bool TdnwlRegistry::DeleteValue(std::string_view name) {
  try {
    // With no key open the store is not asked and the result is false.
    return open_ && Store().DeleteValue(regRoot_, currentPath_, name);
  } catch (const Exception&) {
    return false;
  }
}

void TdnwlRegistry::FlushKey() { Store().Flush(regRoot_); }

TRootKeys RootKeyToEnum(HKEY rootKey, TRootKeys def) {
  for (const RootRow& row : kRoots) {
    if (row.handle == rootKey) return row.root;
  }
  return def;
}

HKEY RootKeyHandle(TRootKeys root) {
  for (const RootRow& row : kRoots) {
    if (row.root == root) return row.handle;
  }
  return HKEY_LOCAL_MACHINE;
}

// Goes through the handle, so it also closes the open key. A root that is not in the table changes
// nothing.
void SetRootKey(TdnwlRegistry& registry, TRootKeys root) {
  for (const RootRow& row : kRoots) {
    if (row.root == root) registry.SetRootKey(row.handle);
  }
}

void WriteRegString(TRootKeys root, std::string_view key, std::string_view name, std::string_view value) {
  // Built up front because failing to open the key and failing to write the value report the same
  // text.
  const std::string message = "Cannot install into registry. Key: " + std::string(key) +
                              " Ident: " + std::string(name) + " Value " + std::string(value);
  TdnwlRegistry r = RegistryAt(root);
  if (!r.OpenKey(key, true)) throw EIRCannotWriteValue(message);
  try {
    r.WriteString(name, value);
  } catch (const ERegistryException&) {
    throw EIRCannotWriteValue(message);
  }
}

void WriteRegInteger(TRootKeys root, std::string_view key, std::string_view name, std::int32_t value) {
  TdnwlRegistry r = RegistryAt(root);
  if (!r.OpenKey(key, true)) throw EIRCannotWriteValue(std::string(key));
  try {
    r.WriteInteger(name, value);
  } catch (const ERegistryException&) {
    throw EIRCannotWriteValue(std::string(key));
  }
}

std::string ReadRegString(TRootKeys root, std::string_view key, std::string_view name, std::string_view def) {
  try {
    TdnwlRegistry r = RegistryAt(root);
    // A missing key or value is found by these tests and gives the default without an exception.
    // ValueExists comes last because it needs the open key.
    if (!r.KeyExists(key) || !r.OpenKey(key, false) || !r.ValueExists(name)) return std::string(def);
    return r.ReadString(name);
  } catch (const Exception&) {
    return std::string(def);
  }
}

std::int32_t ReadRegInteger(TRootKeys root, std::string_view key, std::string_view name, std::int32_t def) {
  try {
    TdnwlRegistry r = RegistryAt(root);
    if (!r.KeyExists(key) || !r.OpenKey(key, false) || !r.ValueExists(name)) return def;
    return r.ReadInteger(name);
  } catch (const Exception&) {
    return def;
  }
}

void DeleteKeyTree(TRootKeys root, std::string_view key) {
  try {
    TdnwlRegistry r = RegistryAt(root);
    if (!r.OpenKey(key, false)) return;
    // Taken before CloseKey, which clears it. It is the resolved path, so the calls below can name
    // keys from the root.
    const std::string path = r.CurrentPath();
    // An empty key would be the whole root: never deleted.
    if (path.find_first_not_of('\\') == std::string::npos) return;
    // The names are copied before anything is deleted, so the loop does not depend on a list that
    // shrinks under it.
    const std::vector<std::string> subKeys = r.GetKeyNames();
    r.CloseKey();
    // Depth first: each subkey is emptied and deleted by its own call, with its own registry
    // object, before the key itself goes.
    for (const std::string& sub : subKeys) DeleteKeyTree(root, "\\" + path + "\\" + sub);
    r.DeleteKey("\\" + path);
  } catch (const Exception&) {
    // Deleting what cannot be deleted is not an error here.
  }
}

bool AddRunOnce(std::string_view name, std::string_view value, bool unique) {
  try {
    TdnwlRegistry r = RegistryAt(hkLocalMachine);
    if (!r.OpenKey(kRunOnceKeyPath, true)) return false;
    std::string valueName(name);
    if (unique) {
      // Looks for a free name by adding a number to the original one: if "Setup" is taken it tries
      // "Setup1", then "Setup2". Without unique the given name is used even when it exists.
      for (int n = 1; r.ValueExists(valueName); ++n) valueName = std::string(name) + std::to_string(n);
    }
    r.WriteString(valueName, value);
    r.FlushKey();
    return true;
  } catch (const Exception&) {
    return false;
  }
}
