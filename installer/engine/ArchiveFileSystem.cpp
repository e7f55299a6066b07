// The archive component's default file system: host files reached through the
// installer's Windows paths.
#include "installer/engine/ArchiveFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/FileStream.h"

namespace {

// Host path of a Windows path. Temporary: separators only, until the machine folder's
// drive mapping is merged in.
std::string HostPath(const std::string& path) {
  std::string host = path;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

// A file stream opened on a descriptor we created ourselves (exclusive creation).
std::unique_ptr<TStream> OpenStream(const std::string& host, std::uint16_t mode) {
  try {
    return std::make_unique<TFileStream>(host, mode);
  } catch (const EStreamError&) {
    return nullptr;
  }
}

// Local broken-down time of a date-time, to whole two-second steps.
bool DateTimeToTm(TDateTime date, std::tm& parts) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(date, year, month, day);
  DecodeTime(date, hour, minute, second, msec);
  if (year == 0) return false;
  parts = {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second & ~1;
  parts.tm_isdst = -1;
  return true;
}

class THostArchiveFileSystem : public TArchiveFileSystem {
 public:
  bool FileExists(const std::string& path) override {
    struct stat info;
    return ::stat(HostPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }
  std::unique_ptr<TStream> OpenRead(const std::string& path) override {
    if (!FileExists(path)) return nullptr;
    return OpenStream(HostPath(path), fmOpenRead | fmShareDenyNone);
  }
  std::unique_ptr<TStream> OpenReadWrite(const std::string& path) override {
    if (!FileExists(path)) return nullptr;
    return OpenStream(HostPath(path), fmOpenReadWrite | fmShareDenyNone);
  }
  std::unique_ptr<TStream> Create(const std::string& path) override {
    return OpenStream(HostPath(path), fmCreate);
  }
  std::unique_ptr<TStream> CreateNew(const std::string& path) override {
    const std::string host = HostPath(path);
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    ::close(fd);
    return OpenStream(host, fmOpenReadWrite);
  }
  bool ForceDirectories(const std::string& folder) override {
    if (folder.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(HostPath(folder), error);
    return std::filesystem::is_directory(HostPath(folder), error);
  }
  bool GetFileDate(const std::string& path, TDateTime& date) override {
    struct stat info;
    if (::stat(HostPath(path).c_str(), &info) != 0) return false;
    std::tm parts{};
    const std::time_t seconds = info.st_mtim.tv_sec;
    if (::localtime_r(&seconds, &parts) == nullptr) return false;
    TDateTime day = 0, time = 0;
    if (!TryEncodeDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, day)) return false;
    if (!TryEncodeTime(parts.tm_hour, parts.tm_min, std::min(parts.tm_sec, 59) & ~1, 0, time)) {
      return false;
    }
    date = day + time;
    return true;
  }
  bool SetFileDate(const std::string& path, TDateTime date) override {
    std::tm parts{};
    if (!DateTimeToTm(date, parts)) return false;
    const std::time_t seconds = std::mktime(&parts);
    if (seconds == static_cast<std::time_t>(-1)) return false;
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, HostPath(path).c_str(), times, 0) == 0;
  }
  bool RenameReplace(const std::string& from, const std::string& to) override {
    return ::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0;
  }
  bool DeleteFile(const std::string& path) override {
    return ::unlink(HostPath(path).c_str()) == 0;
  }
};

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

TArchiveFileSystem& DefaultArchiveFileSystem() {
  static THostArchiveFileSystem fileSystem;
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
