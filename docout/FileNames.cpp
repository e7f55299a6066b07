// Path splitting and the host names of document output's files.
#include "docout/FileNames.h"

#include "platform/io/File.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Splits paths at the last '\', '/' or ':' and gives host calls a name they can use. The
// extraction functions share NameStart, so folder and name join back to the whole path:
// "C:\data\src.TXT" splits at 8. FileNameExists goes through HostFileName, which maps only Windows
// paths.
std::size_t NameStart(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

}  // namespace

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFileExt(std::string_view path) {
  const std::string_view name = path.substr(NameStart(path));
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool IsWindowsPath(std::string_view name) {
  // A leading slash wins over a backslash: "/tmp/a\b" stays a host name, "data\src.TXT" does not.
  return !name.empty() && name[0] != '/' && name.find('\\') != std::string_view::npos;
}

std::string HostFileName(std::string_view name) {
  return IsWindowsPath(name) ? Machine().HostPath(name).string() : std::string(name);
}

bool FileNameExists(std::string_view name) {
  if (name.empty()) return false;
  try {
    return FileSystem().Exists(HostFileName(name));
  } catch (const EMachinePath&) {
    return false;
  }
}
