// The machine folder: the one folder that stands for the Windows machine the product runs
// on — its registry, its drives and their host folders, its Windows, system and temporary
// folders, the files held open by running programs.
//
// Usage:
//   MachineFolder& m = Machine();                    // the process's machine (see below)
//   std::filesystem::path p = m.HostPath("C:\\PROGRAM FILES\\App\\x.dll");
//   m.Registry().WriteString(RegRoot::LocalMachine, "Software\\X", "Path", "C:\\X");
//   m.FlushAll();                                    // before starting a child process
//
//   // In tests: a fresh machine in a temporary folder, the process's machine while it lives
//   // (the environment variable is set too, so child processes use it).
//   TemporaryMachineFolder machine;
//   machine->HostPath("C:\\x");
//
// Location: the folder named by the environment variable SV_MACHINE_FOLDER, or else
// "$XDG_DATA_HOME/sandrovel/machine" (XDG_DATA_HOME defaulting to ~/.local/share).
//
// Profile ("machine.ini" in the machine folder, created with defaults when missing):
//   [Drives]    letter=host folder (relative to the machine folder or absolute);
//               C=drive_c and A=floppy by default
//   [Capacity]  letter=bytes for drives that are full at that size (A=1457664)
//   [Windows]   WindowsDir, SystemDir, TempDir (Windows paths), PlatformId and Version
//               (what the system's version record reports: 2 and 4.0, Windows NT 4.0),
//               CurrentDrive (C)
//
// Windows paths stay Windows-path strings everywhere; HostPath turns one into the host
// path at the file-system call. It matches each component case-insensitively against
// what exists (each folder is listed once for that, then kept current from the host's
// change notices: see HostFolderIndex.h), and refuses "." and ".." components, "/" and
// ":" inside a component, NUL, network paths, unknown drives and symbolic links, so no
// path leaves its drive folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/machine/Registry.h"

class HostFolderIndex;

// The one name of the environment variable that points to the machine folder.
inline constexpr char kMachineFolderVariable[] = "SV_MACHINE_FOLDER";

// The machine folder this process uses unless told otherwise (see the top of this file).
std::filesystem::path MachineFolderLocation();

// A Windows path that cannot be mapped to a host path (refused component, unknown drive).
class EMachinePath : public Exception {
 public:
  using Exception::Exception;
};

// A failure of the machine folder itself (profile unreadable, file in use, host error).
class EMachineError : public Exception {
 public:
  using Exception::Exception;
};

class MachineFolder {
 public:
  // Opens the machine at `root`, creating the folder, its default profile and the
  // default drive and system folders when missing.
  explicit MachineFolder(std::filesystem::path root);
  ~MachineFolder();
  MachineFolder(const MachineFolder&) = delete;
  MachineFolder& operator=(const MachineFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  RegistryStore& Registry() { return *registry_; }
  // Saves everything held in memory (the registry). Call before starting a child process
  // and at other points where another process must see this one's changes.
  void FlushAll();

  // ---- Drives and system folders (the profile)
  // The host folder of drive `letter` (either case), or nothing when it is not mapped.
  std::optional<std::filesystem::path> DriveFolder(char letter) const;
  // The mapped drive letters, capitals in order.
  std::vector<char> Drives() const;
  // Maps (or re-maps) a drive; a relative host folder lies in the machine folder. The
  // folder is created.
  void MapDrive(char letter, const std::filesystem::path& hostFolder);
  // The capacity of a drive that has one (removable drives), in bytes.
  std::optional<std::uint64_t> DriveCapacity(char letter) const;
  // Sets or (with nothing) removes a drive's capacity.
  void SetDriveCapacity(char letter, std::optional<std::uint64_t> bytes);
  // Bytes still free on a drive: capacity minus the bytes of the files on it, or what the
  // host reports for drives without a capacity. Raises EMachinePath for an unknown drive.
  std::uint64_t DiskFree(char letter) const;

  std::string WindowsDir() const;
  std::string SystemDir() const;
  std::string TempDir() const;
  // Sets the three folders (Windows paths) and creates their host folders.
  void SetSystemFolders(std::string_view windowsDir, std::string_view systemDir,
                        std::string_view tempDir);
  // The platform id and version the system's version record reports (0 Win32s, 1 the
  // Windows 95 family, 2 Windows NT).
  int PlatformId() const;
  int MajorVersion() const;
  int MinorVersion() const;
  void SetWindowsVersion(int platformId, int major, int minor);
  char CurrentDrive() const;
  void SetCurrentDrive(char letter);

  // ---- Paths
  // The host path of a Windows path: "X:\a\b", "\a\b" (current drive) or "a\b" (from the
  // current drive's root). Raises EMachinePath with the path and the reason when refused.
  std::filesystem::path HostPath(std::string_view windowsPath) const;
  // True when the Windows path names an existing file or folder.
  bool Exists(std::string_view windowsPath) const;

  // ---- Files in use
  // Marks a file as held open by a running program: deleting, replacing, renaming or
  // writing it fails until it is released (also for other processes on this machine).
  void MarkInUse(std::string_view windowsPath);
  void ReleaseInUse(std::string_view windowsPath);
  bool IsInUse(std::string_view windowsPath) const;
  // Releases every file (the programs holding them ended, as at a restart).
  void ReleaseAllInUse();

  // ---- File calls that honour files in use
  // Deletes a file; false when it is missing, a folder, in use or cannot be deleted.
  bool DeleteFile(std::string_view windowsPath);
  // Renames a file; with `replaceExisting` an existing target is replaced. False when the
  // source is missing or in use, the target exists (without `replaceExisting`) or is in
  // use, or the host refuses.
  bool MoveFile(std::string_view from, std::string_view to, bool replaceExisting);

 private:
  friend class MachineFileWriter;
  void LoadProfile();
  void SaveProfile() const;
  std::vector<std::string> InUseList() const;
  void SaveInUseList(const std::vector<std::string>& list) const;
  std::uint64_t BytesOnDrive(char letter) const;

  std::filesystem::path root_;
  std::unique_ptr<struct MachineProfile> profile_;
  std::unique_ptr<RegistryStore> registry_;
  std::unique_ptr<HostFolderIndex> folderIndex_;  // the spellings in folders looked at
};

// Writes a new file on a drive of the machine, as a program writing to a disk would:
// a drive with a capacity takes bytes only until it is full, so Write returns fewer bytes
// than asked (and 0 from then on).
class MachineFileWriter {
 public:
  // Creates or truncates the file. Raises EMachinePath for a refused path and
  // EMachineError when the file is in use or cannot be created.
  MachineFileWriter(MachineFolder& machine, std::string_view windowsPath);
  ~MachineFileWriter();
  MachineFileWriter(const MachineFileWriter&) = delete;
  MachineFileWriter& operator=(const MachineFileWriter&) = delete;

  // Writes up to `size` bytes; returns how many were written (short when the drive is
  // full). Raises EMachineError on a host failure other than a full disk.
  std::size_t Write(const void* data, std::size_t size);
  // Closes the file (also done by the destructor). Raises EMachineError on failure.
  void Close();
  const std::filesystem::path& HostFile() const { return host_; }

 private:
  std::filesystem::path host_;
  int fd_ = -1;
  std::optional<std::uint64_t> free_;  // bytes left on a drive with a capacity
};

// The process's machine: opened at MachineFolderLocation() on first use. The reference
// stays valid until the process's machine is replaced (UseMachineFolder, the end of a
// TemporaryMachineFolder).
MachineFolder& Machine();
// Makes the machine at `root` the process's machine (the previous one is flushed).
MachineFolder& UseMachineFolder(const std::filesystem::path& root);

// A fresh machine in a new temporary folder, the process's machine (and the value of
// SV_MACHINE_FOLDER) while it lives; the folder is removed afterwards.
class TemporaryMachineFolder {
 public:
  TemporaryMachineFolder();
  ~TemporaryMachineFolder();
  TemporaryMachineFolder(const TemporaryMachineFolder&) = delete;
  TemporaryMachineFolder& operator=(const TemporaryMachineFolder&) = delete;

  MachineFolder& operator*() { return *machine_; }
  MachineFolder* operator->() { return machine_; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  MachineFolder* machine_ = nullptr;
  std::optional<std::string> previousVariable_;
};
