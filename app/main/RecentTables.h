// The remembered tables: two parallel lists, table file names and their preference
// strings, oldest first and newest last. A table remembered again moves to the end.
// Names compare as the string list compares them, ignoring case.
//
// The File menu offers the newest three, newest first; the registry keeps the newest
// ten.
#pragma once

#include <string>
#include <vector>

#include "platform/core/StringList.h"

class TRecentTables {
 public:
  static constexpr int kMenuItems = 3;
  static constexpr int kKept = 10;

  TStringList& Names() { return names_; }
  TStringList& Values() { return values_; }
  const TStringList& Names() const { return names_; }
  const TStringList& Values() const { return values_; }
  int Count() const { return names_.Count(); }

  void Clear();
  // Appends name with its preferences, dropping an earlier entry of the same name.
  void Remember(const std::string& name, const std::string& prefs);
  // The preferences of name, "" when it is not remembered.
  std::string PrefsOf(const std::string& name) const;

  struct MenuEntry {
    std::string Caption;  // the file-name part of the table's name
    int Tag;              // its position in the lists
  };
  // The entries of the recent menu, newest first, at most three.
  std::vector<MenuEntry> MenuEntries() const;
  // The position of the first entry the registry keeps (the newest ten are kept).
  int FirstKept() const { return Count() > kKept ? Count() - kKept : 0; }

 private:
  TStringList names_;
  TStringList values_;
};
