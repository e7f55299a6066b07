// The uninstaller: removes an installed product by the uninstall data its install run
// recorded under HKEY_LOCAL_MACHINE, key
// "\Software\Microsoft\Windows\CurrentVersion\Uninstall\<product>" (the "Files",
// "Files1", ..., "ActiveX" and "RegistryKeys" subkeys, "Folders" for the folders the install
// made, and "ChangedValues", "AddedLines" and "OrderLog" for what the install changed in
// other programs' files and settings). It first removes the temporaries that killed runs
// of the installer left (TemporaryFiles.h).
// What the install wrote goes; what the user added stays:
//
// - each recorded file is deleted, unless it is a shared library that other products
//   still count (its count under "SharedDLLs" is lowered instead); its help
//   registration goes with it;
// - the folders the install made (recorded under "Folders" before each was made) are
//   removed, deepest first, once the deletions left them empty; a folder that existed
//   before the install (one the user made, a standard folder) stays, and so does one
//   that still holds a user's files;
// - each recorded registry key loses the values the install recorded for it and is
//   removed once it holds nothing else (the application's own settings keep it);
//   registry keys left empty above it go too;
// - what the install changed in other programs' settings is put back: a registry value
//   it added or replaced gets its old state again, a line it added to a text file goes,
//   and the installer's order log loses the lines of the run (the file goes when the run
//   made it); each only while it still is as the install left it, so a later change by
//   the user or another program stays;
// - last the product's uninstall key itself.
//
// Usage (the uninstall program does this):
//   std::string product = ProductOfInstalledFile(selfPath);   // or a name given
//   TUninstallReport report = UninstallProduct(product);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Exception.h"

// A product without uninstall data on this machine.
class EUninstall : public Exception {
 public:
  using Exception::Exception;
};

struct TUninstallReport {
  std::vector<std::string> removedFiles;   // Windows paths, in the order removed
  std::vector<std::string> sharedKept;     // shared files other products still count
  std::vector<std::string> removedKeys;    // registry keys removed (the recorded ones)
  std::vector<std::string> changedKept;    // settings changed since the install, left as they are
  std::vector<std::string> problems;       // what could not be removed, one line each
  std::vector<std::string> removedTemporaries;  // what killed installer runs had left
};

// A registry value of another program (a string value) that the install added, replaced
// or deleted: its state before and after (nullopt: no value).
struct TRecordedValueChange {
  int root = 0;  // a TRootKeys value
  std::string key;
  std::string name;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

// Records in the uninstall data under uninstallKey (HKEY_LOCAL_MACHINE, as
// ProductUninstallKey gives it) that the install changed the value; the uninstall puts
// the "before" state back while the value still is the "after" state. Changes of one
// value recorded in turn are undone in reverse.
void RecordValueChange(const std::string& uninstallKey, const TRecordedValueChange& change);
// Records that the install added the line at the end of the text file (a Windows path);
// the uninstall removes the last line equal to it, keeping every other byte.
void RecordAddedLine(const std::string& uninstallKey, const std::string& windowsPath, const std::string& line);
// Records that the run appended to the order log (a Windows path) from byte start
// (-1: the run made the file) to byte end; the uninstall cuts the file back to start,
// or deletes it, while it still ends at end. A record of an earlier run that ended where
// this one starts is extended (a re-install), any other is replaced. Nothing when the
// uninstall key does not exist (a product that keeps no uninstall data).
void RecordOrderLog(const std::string& uninstallKey, const std::string& windowsPath, std::int64_t start,
                    std::int64_t end);
// Records that the install is about to make the folder (a Windows path, no trailing
// backslash) and saves the record at once, so that a run killed after making it still
// has it recorded; the uninstall removes the folder once it is empty.
void RecordCreatedFolder(const std::string& uninstallKey, const std::string& windowsPath);

// The files the product's uninstall data records, in the order they were installed
// (Windows paths; ActiveX files without their ";0" or ";1" flag). EUninstall when the
// product has no uninstall key.
std::vector<std::string> RecordedFiles(const std::string& productName);

// Removes the product as described above and flushes the registry. EUninstall when the
// product has no uninstall key; a file or key that cannot be removed is listed in the
// report's problems and the rest still goes.
TUninstallReport UninstallProduct(const std::string& productName);

// The product whose uninstall data records the file (compared without regard to case);
// "" when none does. The uninstall program finds its product by its own path.
std::string ProductOfInstalledFile(const std::string& windowsPath);
