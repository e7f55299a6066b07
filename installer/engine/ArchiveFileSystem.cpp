// The archive component's default file system: the machine folder's drives, reached
// through the installer's Windows paths.
#include "installer/engine/ArchiveFileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "installer/engine/DosDateTime.h"
#include "installer/engine/TemporaryFiles.h"
#include "platform/core/FileStream.h"
#include "platform/machine/MachineFolder.h"

namespace {

// The host path of a Windows path on the machine, or nothing when the path is refused.
std::optional<std::filesystem::path> HostPath(const std::string& path) {
  try {
    return Machine().HostPath(path);
  } catch (const EMachinePath&) {
    return std::nullopt;
  }
}

// The drive letter a Windows path lies on.
char DriveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  }
  return Machine().CurrentDrive();
}

std::unique_ptr<TStream> OpenStream(const std::filesystem::path& host, std::uint16_t mode) {
  try {
    return std::make_unique<TFileStream>(host.string(), mode);
  } catch (const EStreamError&) {
    return nullptr;
  }
}

// A file on a removable drive: a write that would grow the drive's files past its
// capacity writes only what fits, as on a full disk.
class TDriveFileStream : public TStream {
 public:
  TDriveFileStream(std::unique_ptr<TStream> file, char drive)
      : file_(std::move(file)), drive_(drive) {}
  std::int64_t Read(void* buffer, std::int64_t count) override { return file_->Read(buffer, count); }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t growth = std::max<std::int64_t>(0, file_->Position() + count - file_->Size());
    const auto free = static_cast<std::int64_t>(Machine().DiskFree(drive_));
    const std::int64_t allowed = growth <= free ? count : count - (growth - free);
    return allowed > 0 ? file_->Write(buffer, allowed) : 0;
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return file_->Seek(offset, origin);
  }
  void SetSize(std::int64_t size) override { file_->SetSize(size); }

 private:
  std::unique_ptr<TStream> file_;
  char drive_;
};

std::unique_ptr<TStream> OnDrive(const std::string& path, std::unique_ptr<TStream> file) {
  if (!file) return file;
  const char drive = DriveOf(path);
  if (!Machine().DriveCapacity(drive)) return file;
  return std::make_unique<TDriveFileStream>(std::move(file), drive);
}

// The files of the installer's machine (the machine folder's drives, files in use).
class TMachineArchiveFileSystem : public TArchiveFileSystem {
 public:
  bool FileExists(const std::string& path) override {
    const auto host = HostPath(path);
    struct stat info;
    return host && ::stat(host->c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }
  std::unique_ptr<TStream> OpenRead(const std::string& path) override {
    if (!FileExists(path)) return nullptr;
    return OpenStream(*HostPath(path), fmOpenRead | fmShareDenyNone);
  }
  std::unique_ptr<TStream> OpenReadWrite(const std::string& path) override {
    if (!FileExists(path) || Machine().IsInUse(path)) return nullptr;
    return OnDrive(path, OpenStream(*HostPath(path), fmOpenReadWrite | fmShareDenyNone));
  }
  std::unique_ptr<TStream> Create(const std::string& path) override {
    const auto host = HostPath(path);
    if (!host || Machine().IsInUse(path)) return nullptr;
    return OnDrive(path, OpenStream(*host, fmCreate));
  }
  std::unique_ptr<TStream> CreateNew(const std::string& path) override {
    // Only the folder is looked up (names in another case do not matter to a file that
    // is created exclusively), which spares a scan of a large folder per file.
    const std::string folder = ArchiveFolderPart(path);
    const auto hostFolder = folder.empty() ? HostPath(path) : HostPath(folder);
    if (!hostFolder) return nullptr;
    const std::filesystem::path host =
        folder.empty() ? *hostFolder : *hostFolder / ArchiveFilePart(path);
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    ::close(fd);
    return OnDrive(path, OpenStream(host, fmOpenReadWrite));
  }
  bool ForceDirectories(const std::string& folder) override {
    if (folder.empty()) return true;
    const auto host = HostPath(folder);
    if (!host) return false;
    std::error_code error;
    std::filesystem::create_directories(*host, error);
    return std::filesystem::is_directory(*host, error);
  }
  bool GetFileDate(const std::string& path, TDateTime& date) override {
    const auto host = HostPath(path);
    if (!host) return false;
    const std::optional<std::uint32_t> stamp = FileGetDate(*host);
    return stamp && TryFileDateToDateTime(*stamp, date);
  }
  bool SetFileDate(const std::string& path, TDateTime date) override {
    const auto host = HostPath(path);
    return host && FileSetDate(*host, DateTimeToFileDate(date));
  }
  void MarkProgramRunnable(const std::string& path) override {
    const auto host = HostPath(path);
    if (!host) return;
    char signature[4] = {};
    std::ifstream(*host, std::ios::binary).read(signature, sizeof signature);
    if (std::string_view(signature, sizeof signature) != std::string_view("\x7f" "ELF", 4)) return;
    std::error_code ignored;
    std::filesystem::permissions(*host,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ignored);
  }
  bool RenameReplace(const std::string& from, const std::string& to) override {
    try {
      return Machine().MoveFile(from, to, true);
    } catch (const std::exception&) {
      return false;
    }
  }
  bool RenameToNew(const std::string& from, const std::string& to) override {
    // The name is free, so only its folder is looked up (no scan of a large folder for
    // another spelling); the host refuses to replace a file that appeared meanwhile.
    const auto hostFrom = HostPath(from);
    const std::string folder = ArchiveFolderPart(to);
    const auto hostFolder = folder.empty() ? std::nullopt : HostPath(folder);
    if (hostFrom && hostFolder) {
      const std::filesystem::path hostTo = *hostFolder / ArchiveFilePart(to);
      if (::renameat2(AT_FDCWD, hostFrom->c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
      }
    }
    return RenameReplace(from, to);
  }
  bool DeleteFile(const std::string& path) override {
    try {
      return Machine().DeleteFile(path);
    } catch (const std::exception&) {
      return false;
    }
  }
  void RecordTemporary(const std::string& path) override { ::RecordTemporary(path); }
  void ForgetTemporary(const std::string& path) override { ::ForgetTemporary(path); }
};

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

TArchiveFileSystem& DefaultArchiveFileSystem() {
  static TMachineArchiveFileSystem fileSystem;
  return fileSystem;
}

std::string ArchiveFilePart(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::string ArchiveFolderPart(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1])) --end;
  if (end > 0 && path[end - 1] != ':') --end;  // "C:" keeps its colon
  return path.substr(0, end);
}

std::string ArchiveChangeExt(const std::string& path, const std::string& extension) {
  const std::string file = ArchiveFilePart(path);
  const std::size_t dot = file.rfind('.');
  const std::size_t base = path.size() - file.size();
  if (dot == std::string::npos) return path + extension;
  return path.substr(0, base + dot) + extension;
}
