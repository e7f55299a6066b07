// The remembered tables' lists.
#include "app/main/RecentTables.h"

#include "app/common/TableFiles.h"

// Changes made here go to both lists alike, so one index finds a table's name and its preferences.
void TRecentTables::Clear() {
  names_.Clear();
  values_.Clear();
}

void TRecentTables::Remember(const std::string& name, const std::string& prefs) {
  if (const int i = names_.IndexOf(name); i >= 0) {
    names_.Delete(i);
    values_.Delete(i);
  }
  names_.Add(name);
  values_.Add(prefs);
}

std::string TRecentTables::PrefsOf(const std::string& name) const {
  const int i = names_.IndexOf(name);
  return i >= 0 && i < values_.Count() ? values_[i] : std::string();
}

std::vector<TRecentTables::MenuEntry> TRecentTables::MenuEntries() const {
  std::vector<MenuEntry> entries;
  for (int k = 1; k <= kMenuItems && k <= Count(); ++k) {
    // With five tables remembered, k = 1, 2, 3 gives positions 4, 3, 2; with two, only 1 and 0.
    const int tag = Count() - k;
    entries.push_back({ExtractFileName(names_[tag]), tag});
  }
  return entries;
}
