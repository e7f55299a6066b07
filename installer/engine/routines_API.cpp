// System routines over the machine folder, each system call through InstallSystem().
#include "installer/engine/routines_API.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_Strings.h"
#include "platform/machine/MachineFolder.h"

// Answers questions about the Windows version, folders and short paths, and makes temporary files.
// What Windows would report comes from InstallSystem(), while Machine() maps Windows paths to host
// paths and tests them. InstallSystem() signals failure by false or an empty text, which is turned
// into EAPIRoutines here; GetShortPath instead answers with an empty text. The functions can be
// called in any order, since the only state kept between calls is the counter in
// CreateTempFileName.
int GetWindowsPlatform() {
  WindowsVersionRecord record;
  if (!InstallSystem().GetVersion(record))
    throw EAPIRoutines("Could not get information about the current version of Windows");
  switch (record.platformId) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2: {
      char version[32];
      std::snprintf(version, sizeof version, "%d.%d", record.majorVersion, record.minorVersion);
      // The text search catches both 3.50 and 3.51: minor version 51 gives "3.51" and so 3, while
      // 4.0 gives "4.0" and so 2.
      return std::string(version).find("3.5") != std::string::npos ? 3 : 2;
    }
    default:
      return 4;
  }
}

std::string CreateTempFileName(bool keep, std::string_view extension) {
  const char* kFailed = "Cannot create a temporary file";
  std::string folder = InstallSystem().GetTempPath();
  if (folder.empty()) throw EAPIRoutines(kFailed);
  MachineFolder& m = Machine();
  std::filesystem::path hostFolder;
  try {
    hostFolder = m.HostPath(folder);
  } catch (const EMachinePath&) {
    throw EAPIRoutines(kFailed);
  }
  // Numbers 1 to FFFF, starting somewhere that differs between processes and calls.
  static std::atomic<unsigned> counter{0};
  unsigned start = static_cast<unsigned>(::getpid()) * 7919u + counter.fetch_add(1) +
                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (unsigned attempt = 0; attempt < 0xFFFF; ++attempt) {
    // The remainder is 0 to 65534, so the number is 1 to 65535 (FFFF) and never 0; after FFFF the
    // search goes on at 1.
    unsigned number = (start + attempt) % 0xFFFF + 1;
    char name[16];
    std::snprintf(name, sizeof name, "bat%X", number);
    std::string fileName = name + std::string(extension);
    std::filesystem::path host = hostFolder / fileName;
    // O_EXCL makes the test for an existing file and the creation one step. A name already in use
    // gives EEXIST and moves on to the next number; another error ends the search at once.
    int fd = ::open(host.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw EAPIRoutines(kFailed);
    }
    ::close(fd);
    if (!keep) ::unlink(host.c_str());
    return AddBackslash(folder) + fileName;
  }
  throw EAPIRoutines(kFailed);
}

std::string GetSystemDir() {
  std::string dir = InstallSystem().GetSystemDirectory();
  if (dir.empty()) throw EAPIRoutines("Could not retrieve the system directroy from windows");
  return dir;
}

std::string GetWindowsDir() {
  std::string dir = InstallSystem().GetWindowsDirectory();
  if (dir.empty()) throw EAPIRoutines("Could not retrieve the windows directory from windows");
  return dir;
}

std::string GetShortPath(std::string_view path) {
  if (path.empty() || path.size() > 400) return std::string();
  try {
    if (!Machine().Exists(path)) return std::string();
  } catch (const EMachinePath&) {
    return std::string();
  }
  return std::string(path);
}
