// The machine folder: location, profile, the Windows-to-host path mapping, files in use,
// drive capacities and the process's machine.
#include "platform/machine/MachineFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

#include "platform/core/Cp1252.h"
#include "platform/machine/HostFolderIndex.h"
#include "platform/machine/IniFile.h"

// Keeps a Windows machine inside one host folder: drives as host folders, settings in a profile, a
// list of files in use and a registry store. The constructor loads or creates the profile, makes
// the folders and then opens the registry. File operations turn Windows paths into host paths
// through HostPath, which needs the drives in place. Setters change the profile in memory and
// rewrite its file at once, while the in-use list is read from disk at each question. Machine()
// creates the process's one instance on first use, and UseMachineFolder replaces it.
struct MachineProfile {
  std::map<char, std::filesystem::path> drives;
  std::map<char, std::uint64_t> capacities;
  std::string windowsDir = "C:\\WINDOWS";
  std::string systemDir = "C:\\WINDOWS\\SYSTEM32";
  std::string tempDir = "C:\\WINDOWS\\TEMP";
  int platformId = 2;
  int major = 4;
  int minor = 0;
  char currentDrive = 'C';
};

namespace {

const char kProfileFile[] = "machine.ini";
const char kInUseFile[] = "inuse.lst";
const std::uint64_t kFloppyCapacity = 1457664;

// Gives 'c' and 'C' the same key in the drive and capacity maps. The cast keeps characters above
// 127 from becoming negative numbers.
char DriveLetter(char letter) {
  return static_cast<char>(Cp1252Upper(static_cast<unsigned char>(letter)));
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

[[noreturn]] void Refuse(std::string_view path, const std::string& reason) {
  throw EMachinePath("The path \"" + std::string(path) + "\" cannot be used: " + reason);
}

std::filesystem::path XdgDataHome() {
  // A variable that is set but empty counts as unset, here and for HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share";
}

// Creates the host folder of a Windows folder path, when it maps.
void CreateWindowsFolder(const MachineFolder& machine, std::string_view windowsPath) {
  try {
    std::error_code ec;
    // Host errors land in ec and are dropped, so a folder that cannot be made does not keep the
    // machine from opening.
    std::filesystem::create_directories(machine.HostPath(windowsPath), ec);
  } catch (const EMachinePath&) {
    // A folder on an unmapped drive is reported when it is used.
  }
}

}  // namespace

std::filesystem::path MachineFolderLocation() {
  if (const char* dir = std::getenv(kMachineFolderVariable); dir && *dir) return dir;
  return XdgDataHome() / "sandrovel" / "machine";
}

// ---------------------------------------------------------------------------------
// Profile

MachineFolder::MachineFolder(std::filesystem::path root)
    : root_(std::move(root)),
      profile_(std::make_unique<MachineProfile>()),
      folderIndex_(std::make_unique<HostFolderIndex>()) {
  std::error_code ec;
  std::filesystem::create_directories(root_, ec);
  if (ec) throw EMachineError("Cannot create the machine folder " + root_.string() + ": " + ec.message());
  if (std::filesystem::exists(root_ / kProfileFile)) {
    LoadProfile();
  } else {
    // Relative names, which DriveFolder joins to the root, so the machine folder can be moved as a
    // whole.
    profile_->drives['A'] = "floppy";
    profile_->drives['C'] = "drive_c";
    profile_->capacities['A'] = kFloppyCapacity;
    SaveProfile();
  }
  for (const auto& [letter, folder] : profile_->drives) {
    // Joining an absolute path to root_ gives that path alone, so drives mapped elsewhere on the
    // host work here too.
    std::filesystem::create_directories(root_ / folder, ec);
  }
  // These come after the drives, because HostPath looks up the drive and walks its existing
  // folders.
  CreateWindowsFolder(*this, profile_->windowsDir);
  CreateWindowsFolder(*this, profile_->systemDir);
  CreateWindowsFolder(*this, profile_->tempDir);
  registry_ = std::make_unique<RegistryStore>(root_ / "registry");
}

MachineFolder::~MachineFolder() = default;

void MachineFolder::FlushAll() { registry_->Flush(); }

void MachineFolder::LoadProfile() {
  std::filesystem::path file = root_ / kProfileFile;
  IniFile ini = IniFile::Load(file);
  auto bad = [&](const std::string& what) {
    throw EMachineError("The machine profile " + file.string() + " is damaged: " + what);
  };
  for (const auto& [key, value] : ini.Section("Drives")) {
    // The key is the bare letter: "C" passes, "C:" is refused.
    if (key.size() != 1 || !IsDriveLetter(key[0]) || value.empty()) bad("drive entry '" + key + "'");
    profile_->drives[DriveLetter(key[0])] = value;
  }
  for (const auto& [key, value] : ini.Section("Capacity")) {
    if (key.size() != 1 || !IsDriveLetter(key[0])) bad("capacity entry '" + key + "'");
    char* end = nullptr;
    unsigned long long bytes = std::strtoull(value.c_str(), &end, 10);
    // strtoull stops at the first character that is no digit, so a leftover means bad text:
    // "1440K" stops at "K" and is refused. Empty text leaves nothing over either and needs its own
    // test.
    if (value.empty() || *end) bad("capacity '" + value + "'");
    profile_->capacities[DriveLetter(key[0])] = bytes;
  }
  if (auto v = ini.Read("Windows", "WindowsDir")) profile_->windowsDir = *v;
  if (auto v = ini.Read("Windows", "SystemDir")) profile_->systemDir = *v;
  if (auto v = ini.Read("Windows", "TempDir")) profile_->tempDir = *v;
  if (auto v = ini.Read("Windows", "PlatformId")) {
    char* end = nullptr;
    long id = std::strtol(v->c_str(), &end, 10);
    if (v->empty() || *end) bad("platform id '" + *v + "'");
    profile_->platformId = static_cast<int>(id);
  }
  if (auto v = ini.Read("Windows", "Version")) {
    int major = 0, minor = 0;
    char extra = 0;
    // The trailing %c catches extra text: "4.0" fills two fields and passes, "4.0a" fills three
    // and "4" only one, so both are refused.
    if (std::sscanf(v->c_str(), "%d.%d%c", &major, &minor, &extra) != 2) bad("version '" + *v + "'");
    profile_->major = major;
    profile_->minor = minor;
  }
  if (auto v = ini.Read("Windows", "CurrentDrive")) {
    // Only the first character counts, so "D:" is read as D.
    if (v->empty() || !IsDriveLetter((*v)[0])) bad("current drive '" + *v + "'");
    profile_->currentDrive = DriveLetter((*v)[0]);
  }
}

// Builds the file from profile_ alone, so sections and keys that LoadProfile does not know are
// gone after the first save.
void MachineFolder::SaveProfile() const {
  IniFile ini;
  for (const auto& [letter, folder] : profile_->drives)
    ini.Write("Drives", std::string(1, letter), folder.string());
  for (const auto& [letter, bytes] : profile_->capacities)
    ini.Write("Capacity", std::string(1, letter), std::to_string(bytes));
  ini.Write("Windows", "WindowsDir", profile_->windowsDir);
  ini.Write("Windows", "SystemDir", profile_->systemDir);
  ini.Write("Windows", "TempDir", profile_->tempDir);
  ini.Write("Windows", "PlatformId", std::to_string(profile_->platformId));
  ini.Write("Windows", "Version",
            std::to_string(profile_->major) + "." + std::to_string(profile_->minor));
  ini.Write("Windows", "CurrentDrive", std::string(1, profile_->currentDrive));
  ini.Save(root_ / kProfileFile);
}

std::optional<std::filesystem::path> MachineFolder::DriveFolder(char letter) const {
  auto it = profile_->drives.find(DriveLetter(letter));
  if (it == profile_->drives.end()) return std::nullopt;
  // The one place where a drive's stored folder becomes a usable host path; relative ones are
  // taken from the machine folder, not from the current folder.
  return it->second.is_absolute() ? it->second : root_ / it->second;
}

std::vector<char> MachineFolder::Drives() const {
  std::vector<char> letters;
  for (const auto& entry : profile_->drives) letters.push_back(entry.first);
  return letters;
}

void MachineFolder::MapDrive(char letter, const std::filesystem::path& hostFolder) {
  if (!IsDriveLetter(letter)) throw EMachineError(std::string("Not a drive letter: ") + letter);
  profile_->drives[DriveLetter(letter)] = hostFolder;
  SaveProfile();
  std::error_code ec;
  // The drive was entered just above, so DriveFolder has a value to dereference. A failure to
  // create the folder is not reported; the mapping stays saved.
  std::filesystem::create_directories(*DriveFolder(letter), ec);
}

std::optional<std::uint64_t> MachineFolder::DriveCapacity(char letter) const {
  auto it = profile_->capacities.find(DriveLetter(letter));
  if (it == profile_->capacities.end()) return std::nullopt;
  return it->second;
}

// Passing nothing removes the limit, after which DiskFree reports the host file system's space.
void MachineFolder::SetDriveCapacity(char letter, std::optional<std::uint64_t> bytes) {
  if (bytes)
    profile_->capacities[DriveLetter(letter)] = *bytes;
  else
    profile_->capacities.erase(DriveLetter(letter));
  SaveProfile();
}

// Walks the whole drive at each call, so the cost grows with the number of files. It adds file
// lengths, not allocated blocks, and gives 0 for an unmapped drive.
std::uint64_t MachineFolder::BytesOnDrive(char letter) const {
  std::uint64_t total = 0;
  std::error_code ec;
  auto folder = DriveFolder(letter);
  if (!folder) return 0;
  for (auto it = std::filesystem::recursive_directory_iterator(*folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Kept apart from ec, so that a file deleted during the walk is skipped instead of ending the
    // walk.
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      auto size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

std::uint64_t MachineFolder::DiskFree(char letter) const {
  auto folder = DriveFolder(letter);
  if (!folder) throw EMachinePath(std::string("The drive ") + DriveLetter(letter) + ": does not exist");
  if (auto capacity = DriveCapacity(letter)) {
    std::uint64_t used = BytesOnDrive(letter);
    // The comparison keeps the unsigned subtraction from wrapping: with a capacity of 1457664,
    // 1000000 bytes used leave 457664, and 1500000 used leave 0.
    return used >= *capacity ? 0 : *capacity - used;
  }
  struct statvfs st {};
  if (::statvfs(folder->c_str(), &st) != 0) return 0;
  // f_bavail counts the blocks open to unprivileged users in units of f_frsize; the cast comes
  // first so that the product is computed in 64 bits.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string MachineFolder::WindowsDir() const { return profile_->windowsDir; }
std::string MachineFolder::SystemDir() const { return profile_->systemDir; }
std::string MachineFolder::TempDir() const { return profile_->tempDir; }

void MachineFolder::SetSystemFolders(std::string_view windowsDir, std::string_view systemDir,
                                     std::string_view tempDir) {
  profile_->windowsDir = std::string(windowsDir);
  profile_->systemDir = std::string(systemDir);
  profile_->tempDir = std::string(tempDir);
  // Saved before the folders are made, so the names stay set even when one lies on a drive that
  // does not exist.
  SaveProfile();
  CreateWindowsFolder(*this, windowsDir);
  CreateWindowsFolder(*this, systemDir);
  CreateWindowsFolder(*this, tempDir);
}

int MachineFolder::PlatformId() const { return profile_->platformId; }
int MachineFolder::MajorVersion() const { return profile_->major; }
int MachineFolder::MinorVersion() const { return profile_->minor; }

void MachineFolder::SetWindowsVersion(int platformId, int major, int minor) {
  profile_->platformId = platformId;
  profile_->major = major;
  profile_->minor = minor;
  SaveProfile();
}

char MachineFolder::CurrentDrive() const { return profile_->currentDrive; }

void MachineFolder::SetCurrentDrive(char letter) {
  if (!IsDriveLetter(letter)) throw EMachineError(std::string("Not a drive letter: ") + letter);
  profile_->currentDrive = DriveLetter(letter);
  SaveProfile();
}

// ---------------------------------------------------------------------------------
// Paths

std::filesystem::path MachineFolder::HostPath(std::string_view windowsPath) const {
  // Host calls take C strings and would stop at the NUL, so the path checked would differ from the
  // path given.
  if (windowsPath.find('\0') != std::string_view::npos) Refuse(windowsPath, "it holds a NUL character");
  char drive = profile_->currentDrive;
  std::string_view rest = windowsPath;
  // No current folder is kept for a drive, so "C:A.TXT" and "C:\A.TXT" give the same host path.
  if (rest.size() >= 2 && rest[1] == ':' && IsDriveLetter(rest[0])) {
    drive = DriveLetter(rest[0]);
    rest.remove_prefix(2);
  } else if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\') {
    Refuse(windowsPath, "network paths are not on this machine");
  }
  auto folder = DriveFolder(drive);
  if (!folder) Refuse(windowsPath, std::string("the drive ") + drive + ": does not exist");

  std::filesystem::path host = *folder;
  bool matching = true;  // still walking through folders that exist
  std::size_t start = 0;
  // For "\WINDOWS\SYSTEM32" the parts are "", "WINDOWS" and "SYSTEM32". Empty parts are skipped,
  // so doubled or trailing backslashes change nothing, and an empty rest gives the drive's own
  // folder. The last step sets start to size() + 1, which ends the loop.
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    // On the host, ".." would climb out of the drive's folder.
    if (part == "." || part == "..") Refuse(windowsPath, "the component \"" + std::string(part) + "\" is not allowed");
    // The host would read "/" as a separator, and the part would become several components with
    // only the last one checked.
    if (part.find('/') != std::string_view::npos) Refuse(windowsPath, "a component holds \"/\"");
    if (part.find(':') != std::string_view::npos) Refuse(windowsPath, "a component holds \":\"");

    std::filesystem::path next = host / std::string(part);
    // Below the first component that is missing or is no folder there is nothing to match, so the
    // remaining names are appended as given. This is how paths of files yet to be created come
    // out.
    if (matching) {
      struct stat st {};
      // lstat looks at a link itself, which the refusal below depends on; stat would report the
      // link's target. An exact match also spares the index lookup.
      bool found = ::lstat(next.c_str(), &st) == 0;
      if (!found) {
        // Look for the same name in another case; the first in name order wins when
        // the host folder holds several. An answer of the index that is gone by now
        // (removed meanwhile) is asked of the host itself.
        for (bool fresh : {false, true}) {
          std::optional<std::string> spelling = folderIndex_->Spelling(host, part, fresh);
          // Without another spelling the caller's own is kept, as the name a new file will get.
          next = host / (spelling ? *spelling : std::string(part));
          found = spelling && ::lstat(next.c_str(), &st) == 0;
          // A plain "none" from the index is final; only a spelling that turns out to be gone
          // leads to the second, fresh round.
          if (found || !spelling) break;
        }
      }
      // A link could lead outside the drive's folder, so it is refused even as the last component.
      // The drive's folder itself is not tested.
      if (found && S_ISLNK(st.st_mode)) Refuse(windowsPath, "it leads through a symbolic link");
      matching = found && S_ISDIR(st.st_mode);
    }
    host = std::move(next);
  }
  return host;
}

bool MachineFolder::Exists(std::string_view windowsPath) const {
  std::error_code ec;
  // A path that HostPath refuses raises EMachinePath here instead of giving false.
  return std::filesystem::exists(HostPath(windowsPath), ec);
}

// ---------------------------------------------------------------------------------
// Files in use

std::vector<std::string> MachineFolder::InUseList() const {
  std::vector<std::string> list;
  // A missing list reads as an empty one, so nothing is in use until the first mark.
  std::ifstream in(root_ / kInUseFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) list.push_back(line);
  return list;
}

void MachineFolder::SaveInUseList(const std::vector<std::string>& list) const {
  std::filesystem::path file = root_ / kInUseFile;
  // Written beside the list and renamed over it, so a reader in another process finds either the
  // old list or the new one.
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (const std::string& entry : list) out << entry << '\n';
    if (!out) throw EMachineError("Cannot write " + temp.string());
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) throw EMachineError("Cannot replace " + file.string() + ": " + ec.message());
}

void MachineFolder::MarkInUse(std::string_view windowsPath) {
  // Entries are host paths, so two spellings of an existing file that differ only in case lead to
  // the same entry.
  std::string host = HostPath(windowsPath).string();
  std::vector<std::string> list = InUseList();
  // Marks are not counted: a file marked twice is free again after one ReleaseInUse.
  if (std::find(list.begin(), list.end(), host) == list.end()) list.push_back(host);
  SaveInUseList(list);
}

void MachineFolder::ReleaseInUse(std::string_view windowsPath) {
  std::string host = HostPath(windowsPath).string();
  std::vector<std::string> list = InUseList();
  list.erase(std::remove(list.begin(), list.end(), host), list.end());
  SaveInUseList(list);
}

bool MachineFolder::IsInUse(std::string_view windowsPath) const {
  std::string host = HostPath(windowsPath).string();
  std::vector<std::string> list = InUseList();
  return std::find(list.begin(), list.end(), host) != list.end();
}

void MachineFolder::ReleaseAllInUse() {
  std::error_code ec;
  std::filesystem::remove(root_ / kInUseFile, ec);
}

bool MachineFolder::DeleteFile(std::string_view windowsPath) {
  std::filesystem::path host = HostPath(windowsPath);
  std::error_code ec;
  // Folders and missing files give false, just as files in use do; only a refused path raises.
  if (!std::filesystem::is_regular_file(host, ec) || IsInUse(windowsPath)) return false;
  return std::filesystem::remove(host, ec) && !ec;
}

bool MachineFolder::MoveFile(std::string_view from, std::string_view to, bool replaceExisting) {
  // Both paths are mapped before anything is touched, so a refused target raises while the source
  // is still in place.
  std::filesystem::path source = HostPath(from);
  std::filesystem::path target = HostPath(to);
  std::error_code ec;
  if (!std::filesystem::exists(source, ec) || IsInUse(from)) return false;
  if (std::filesystem::exists(target, ec)) {
    // The host's rename would silently replace an existing file, so permission to replace has to
    // be settled beforehand.
    if (!replaceExisting || IsInUse(to) || std::filesystem::is_directory(target, ec)) return false;
  }
  std::filesystem::rename(source, target, ec);
  // A folder cannot take this way: moving one between host file systems leaves ec set and returns
  // false.
  if (ec == std::errc::cross_device_link && std::filesystem::is_regular_file(source)) {
    // Drives on different host file systems: copy, then delete, as a move between
    // volumes does.
    ec.clear();
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
    // The source goes only after a complete copy, so a failed copy loses nothing of it.
    if (!ec) std::filesystem::remove(source, ec);
  }
  return !ec;
}

// ---------------------------------------------------------------------------------
// Writing files

MachineFileWriter::MachineFileWriter(MachineFolder& machine, std::string_view windowsPath) {
  host_ = machine.HostPath(windowsPath);
  // Must come before the open, because O_TRUNC empties an existing file at once.
  if (machine.IsInUse(windowsPath))
    throw EMachineError("The file " + std::string(windowsPath) + " is in use by another program");
  fd_ = ::open(host_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw EMachineError("Cannot create the file " + std::string(windowsPath) + ": " + std::strerror(errno));
  std::string_view rest = windowsPath;
  char drive = machine.CurrentDrive();
  if (rest.size() >= 2 && rest[1] == ':') drive = DriveLetter(rest[0]);
  // Measured after the truncation, so the old content of a file being replaced counts as free
  // space. The figure is taken once: what others write to the drive later is not seen. Without a
  // capacity free_ stays unset and only the host limits the writing.
  if (auto capacity = machine.DriveCapacity(drive)) {
    std::uint64_t used = machine.BytesOnDrive(drive);
    free_ = used >= *capacity ? 0 : *capacity - used;
  }
}

MachineFileWriter::~MachineFileWriter() {
  // An error from this close is lost; a caller that must know calls Close first.
  if (fd_ >= 0) ::close(fd_);
}

std::size_t MachineFileWriter::Write(const void* data, std::size_t size) {
  if (fd_ < 0) throw EMachineError("The file " + host_.string() + " is closed");
  // A full drive shows as a short count, not as an exception: with 100 bytes free, a write of 150
  // stores and returns 100, and the next returns 0.
  if (free_) size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *free_));
  std::size_t done = 0;
  while (done < size) {
    // The host may take only part of the data, so the loop goes on from done; a call interrupted
    // by a signal is repeated.
    ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A full host disk is reported like a full drive, by the short count.
    if (n < 0 && errno == ENOSPC) break;
    if (n < 0) throw EMachineError("Cannot write the file " + host_.string() + ": " + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (free_) *free_ -= done;
  return done;
}

void MachineFileWriter::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before the close, so that after a failure the destructor does not close the same
  // number again, which may by then belong to another file. It also makes a second Close do
  // nothing.
  fd_ = -1;
  if (::close(fd) != 0) throw EMachineError("Cannot close the file " + host_.string() + ": " + std::strerror(errno));
}

// ---------------------------------------------------------------------------------
// The process's machine

namespace {
std::recursive_mutex& MachineMutex() {
  // Created at first use, so the lock also works when called from the initialisation of other
  // static objects. Being recursive, it can be taken again by the thread that holds it.
  static std::recursive_mutex mutex;
  return mutex;
}
std::unique_ptr<MachineFolder>& CurrentMachine() {
  static std::unique_ptr<MachineFolder> machine;  // destroyed (and flushed) at exit
  return machine;
}
}  // namespace

// The lock covers only finding or creating the machine, not its use. The reference holds until
// UseMachineFolder or the end of a TemporaryMachineFolder destroys the machine.
MachineFolder& Machine() {
  std::lock_guard lock(MachineMutex());
  auto& machine = CurrentMachine();
  if (!machine) machine = std::make_unique<MachineFolder>(MachineFolderLocation());
  return *machine;
}

MachineFolder& UseMachineFolder(const std::filesystem::path& root) {
  std::lock_guard lock(MachineMutex());
  auto& machine = CurrentMachine();
  // The old machine is gone before the new one opens, so the two never hold the same folder at
  // once. If opening fails, none is left, and the next Machine() call opens the default location.
  machine.reset();
  machine = std::make_unique<MachineFolder>(root);
  return *machine;
}

TemporaryMachineFolder::TemporaryMachineFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sv-machine-XXXXXX").string();
  // mkdtemp creates the folder and writes its real name over the X's, so pattern holds the final
  // path afterwards.
  if (!::mkdtemp(pattern.data())) throw EMachineError("Cannot create a temporary machine folder");
  root_ = pattern;
  // Taken before setenv replaces it, so that the destructor can put it back.
  if (const char* previous = std::getenv(kMachineFolderVariable)) previousVariable_ = previous;
  ::setenv(kMachineFolderVariable, root_.c_str(), 1);
  // The variable is already set by now, so child processes that inherit the environment find the
  // same folder.
  machine_ = &UseMachineFolder(root_);
}

TemporaryMachineFolder::~TemporaryMachineFolder() {
  {
    std::lock_guard lock(MachineMutex());
    try {
      // The machine must go before its folder is removed, since it may still write there while
      // closing. Exceptions are swallowed because none may leave a destructor.
      CurrentMachine().reset();
    } catch (...) {
    }
  }
  // A variable that was unset before is removed again instead of being left empty.
  if (previousVariable_)
    ::setenv(kMachineFolderVariable, previousVariable_->c_str(), 1);
  else
    ::unsetenv(kMachineFolderVariable);
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}
