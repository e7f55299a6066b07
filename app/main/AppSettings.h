// The application's settings in the registry of the current user, under the key
// "Software\Corva\Quellant": the main window's size and the short date format in its
// subkey "Settings", one preference string per remembered table in "TbPrefs". Nothing is
// read or written while the key itself does not exist (the application never creates
// it); the two subkeys come into being on first use once it exists. The registry is the
// machine folder's (platform/machine); a damaged registry file raises its error.
#pragma once

#include <optional>
#include <string>

#include "app/main/RecentTables.h"

inline constexpr const char* kQuellantKey = "Software\\Corva\\Quellant";
inline constexpr const char* kSettingsKey = "Software\\Corva\\Quellant\\Settings";
inline constexpr const char* kTbPrefsKey = "Software\\Corva\\Quellant\\TbPrefs";

// The stored window settings: what loading found, and what saving writes.
struct TStoredSettings {
  bool Maximized = false;  // "Height" = "0"
  // Loaded only when both are numbers and the height is not 0 (Width stays empty when
  // "Width" is missing: the height is then not applied either).
  std::optional<int> Height;
  std::optional<int> Width;
  std::optional<std::string> ShortDateFormat;
};

// Fills tables with the remembered tables, in the order the registry lists them, and
// returns the window settings. A "Height" or "Width" that is not a number ends the
// reading of the window settings (the short date format included); the tables still
// load. Without the application's key: empty lists, no settings.
TStoredSettings LoadAppSettings(TRecentTables& tables);

// Writes current (Height "0" when maximized) and the newest ten tables, oldest first,
// replacing every value "TbPrefs" held. Does nothing without the application's key.
void SaveAppSettings(const TStoredSettings& current, const TRecentTables& tables);
