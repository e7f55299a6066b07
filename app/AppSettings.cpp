// Settings storage: waits for the machine folder's registry.
#include "app/AppSettings.h"

TStoredSettings LoadAppSettings(TRecentTables& tables) {
  tables.Clear();
  return {};
}

void SaveAppSettings(const TStoredSettings&, const TRecentTables&) {}
