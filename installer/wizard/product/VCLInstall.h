// Registration of the product's component package with the version 3 and version 4
// IDE: which of the two IDEs are on the machine, the package's class on a palette page,
// the package among the IDE's known packages, its folder on the library search path and
// its help file linked into the IDE's help configuration. Everything it touches belongs
// to the IDE: its keys in the machine folder's registry and its help configuration file
// (a text file with CR LF line ends, read through the machine folder's drives).
// Every change it makes there is kept in a list (the value's text before and after, the
// line it added), which the setup writes into the product's uninstall data so that the
// uninstall can put the IDE back as it was.
//
//   TPackageInstaller installer;                       // detects the IDEs
//   if (installer.GetVersionInfo(1).Present) {
//     installer.AddToPalette(1, "Data Access", {"TSandrovel"});
//     installer.RegisterPackage(1, "C:\\Lib\\pkg.bpl", {}, "Sandrovel");
//     installer.LinkHelpFile(1, "sndvl.hlp");
//   }
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/engine/Uninstaller.h"
#include "installer/engine/routines_Registry.h"

// A line added to the end of a text file.
struct TAddedLine {
  std::string file;  // Windows path
  std::string line;
};

// One IDE as detection found it; an IDE that is not present has empty texts.
struct TIDEVersionInfo {
  bool Present = false;
  std::string RootDir;         // the IDE's installation folder
  std::string RegKey;          // its key under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
  std::string HelpConfigFile;  // its help configuration file
};

inline constexpr int kIDEVersion3 = 0;
inline constexpr int kIDEVersion4 = 1;

class TPackageInstaller {
 public:
  // Detects the IDEs.
  TPackageInstaller();

  // A copy of the record of IDE index (0 version 3, 1 version 4); Exception for any
  // other index.
  TIDEVersionInfo GetVersionInfo(int index) const;
  // The detected IDEs: bit 0 version 3, bit 1 version 4.
  unsigned DetectedIDEs() const { return detected_; }

  // Looks for the IDEs' keys under HKEY_LOCAL_MACHINE, version 4 first. A key without a
  // RootDir (missing or empty) is not an IDE: its record stays not present.
  void DetectIDEVersions();
  // Adds each class that is not yet an item of the page's value (items are the texts
  // between ";"); a page without a value gets the classes joined by ";". Nothing when the
  // IDE has no palette key.
  void AddToPalette(int index, std::string_view page, const std::vector<std::string>& classes);
  // Makes the package a known package with description, drops the packages it replaces
  // (by file name, from the known and the disabled packages), removes search-path
  // folders that hold the package's file or a replaced one and adds the package's folder.
  // A missing key skips its step. Exception "Unable to insert package", "Unable to update
  // Library" (the search path cannot be read) or "Unable to update library" (nor written).
  void RegisterPackage(int index, std::string_view packagePath, const std::vector<std::string>& replaceList,
                       std::string_view description);
  // Adds the line ":Link " + helpFile to the IDE's help configuration unless a line near
  // its end already names the file, then deletes the help index next to it (".gid").
  // 1 when done, -1 when the configuration file does not exist.
  int LinkHelpFile(int index, std::string_view helpFile);

  // The registry values the calls above added, replaced or deleted, in the order made
  // (only values that were strings or absent), and the lines they added to help
  // configurations.
  const std::vector<TRecordedValueChange>& ValueChanges() const { return valueChanges_; }
  const std::vector<TAddedLine>& AddedLines() const { return addedLines_; }

 private:
  TIDEVersionInfo& Record(int index);
  // The open key's string value (nullopt: none, or not a string).
  std::optional<std::string> CurrentText(std::string_view name);
  // Notes a change of the open key's value (under HKEY_CURRENT_USER).
  void NoteChange(std::string_view name, std::optional<std::string> before, std::optional<std::string> after);
  // Deletes the open key's value, noting its text first.
  void DeleteNoted(const std::string& name);

  std::vector<TRecordedValueChange> valueChanges_;
  std::vector<TAddedLine> addedLines_;

  std::array<TIDEVersionInfo, 2> ides_;
  unsigned detected_ = 0;
  TdnwlRegistry registry_;
};

// The folder part of a Windows path, without a trailing backslash.
std::string FolderOf(std::string_view path);
// The items of text between delimiters, each trimmed: an empty text gives none, a
// final delimiter gives no empty last item, two delimiters in a row an empty item.
std::vector<std::string> SplitList(char delimiter, std::string_view text);
// The items joined with the delimiter, without a final one.
std::string JoinList(const std::vector<std::string>& items, char delimiter);
