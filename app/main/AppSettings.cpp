// Settings and remembered tables in the machine's registry (root HKEY_CURRENT_USER).
#include "app/main/AppSettings.h"

#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

constexpr RegRoot kRoot = RegRoot::CurrentUser;

bool Listed(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names) {
    if (SameText(n, name)) return true;
  }
  return false;
}

// The value as an integer; nothing when it is missing, not a string or not a number.
std::optional<int> ReadInteger(RegistryStore& reg, const char* name) {
  const std::optional<std::string> text = reg.ReadString(kRoot, kSettingsKey, name);
  std::int32_t value = 0;
  if (!text || !TryStrToInt(*text, value)) return std::nullopt;
  return value;
}

}  // namespace

TStoredSettings LoadAppSettings(TRecentTables& tables) {
  tables.Clear();
  TStoredSettings stored;
  RegistryStore& reg = Machine().Registry();
  if (!reg.KeyExists(kRoot, kQuellantKey)) return stored;

  reg.CreateKey(kRoot, kSettingsKey);
  const std::vector<std::string> names = reg.ValueNames(kRoot, kSettingsKey);
  // A size that is not a number ends the reading of the window settings here.
  [&] {
    if (Listed(names, "Height")) {
      const std::optional<int> height = ReadInteger(reg, "Height");
      if (!height) return;
      if (*height == 0) {
        stored.Maximized = true;
      } else if (Listed(names, "Width")) {
        const std::optional<int> width = ReadInteger(reg, "Width");
        if (!width) return;
        stored.Height = height;
        stored.Width = width;
      }
    }
    if (Listed(names, "SDF")) stored.ShortDateFormat = reg.ReadString(kRoot, kSettingsKey, "SDF").value_or("");
  }();

  reg.CreateKey(kRoot, kTbPrefsKey);
  for (const std::string& name : reg.ValueNames(kRoot, kTbPrefsKey)) {
    tables.Names().Add(name);
    tables.Values().Add(reg.ReadString(kRoot, kTbPrefsKey, name).value_or(""));
  }
  return stored;
}

void SaveAppSettings(const TStoredSettings& current, const TRecentTables& tables) {
  RegistryStore& reg = Machine().Registry();
  if (!reg.KeyExists(kRoot, kQuellantKey)) return;
  reg.WriteString(kRoot, kSettingsKey, "Height", current.Maximized ? "0" : IntToStr(current.Height.value_or(0)));
  reg.WriteString(kRoot, kSettingsKey, "Width", IntToStr(current.Width.value_or(0)));
  reg.WriteString(kRoot, kSettingsKey, "SDF", current.ShortDateFormat.value_or(""));
  // The registry lists values in the order they were first written: removing every
  // value and writing the kept ones oldest first brings them back in that order.
  reg.CreateKey(kRoot, kTbPrefsKey);
  for (const std::string& name : reg.ValueNames(kRoot, kTbPrefsKey)) reg.DeleteValue(kRoot, kTbPrefsKey, name);
  for (int i = tables.FirstKept(); i < tables.Count(); ++i) {
    reg.WriteString(kRoot, kTbPrefsKey, tables.Names()[i], tables.Values()[i]);
  }
  reg.Flush();
}
