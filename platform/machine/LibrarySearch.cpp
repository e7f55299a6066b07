// A program's library searched for in the program's folder, the machine's folders and
// the current folder, and loaded through the host's dynamic loader.
#include "platform/machine/LibrarySearch.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

#include "platform/core/Cp1252.h"

namespace {

// The host folder of a Windows folder of the machine, or nothing when it does not map.
std::optional<std::filesystem::path> MachineHostFolder(MachineFolder& machine, const std::string& windowsPath) {
  try {
    // Only a path the machine refuses leaves the folder out of the search; other exceptions pass
    // on to the caller.
    return machine.HostPath(windowsPath);
  } catch (const EMachinePath&) {
    return std::nullopt;
  }
}

// The entry of `folder` named `name` ignoring case: the exact name first, else the first
// entry whose name matches.
std::optional<std::filesystem::path> EntryIgnoringCase(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  const std::filesystem::path exact = folder / std::string(name);
  // A folder of that name does not count, but a symbolic link to a regular file does, since the
  // test follows links.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  // A missing or unreadable folder sets ec and ends the loop, so the search goes on with the next
  // folder.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (AnsiSameText(it->path().filename().string(), name) && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::filesystem::path> LibrarySearchFolders(MachineFolder& machine,
                                                        const std::filesystem::path& programFolder,
                                                        const std::filesystem::path& currentFolder) {
  // The order of this list is the search order.
  std::vector<std::optional<std::filesystem::path>> candidates = {
      programFolder,
      MachineHostFolder(machine, machine.SystemDir()),
      MachineHostFolder(machine, machine.WindowsDir() + "\\SYSTEM"),
      MachineHostFolder(machine, machine.WindowsDir()),
      currentFolder,
  };
  std::vector<std::filesystem::path> folders;
  for (const auto& candidate : candidates) {
    // An empty path stands for a program or current folder that could not be determined.
    if (!candidate || candidate->empty()) continue;
    // Normalised by text alone, without asking the disk, so that equal folders compare equal. With
    // the system folder set to C:\WINDOWS\SYSTEM, the second and third candidates coincide and the
    // earlier place is kept.
    const std::filesystem::path folder = candidate->lexically_normal();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

std::optional<std::filesystem::path> FindLibrary(const std::vector<std::filesystem::path>& folders,
                                                 std::string_view name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos) return std::nullopt;
  for (const std::filesystem::path& folder : folders) {
    if (auto found = EntryIgnoringCase(folder, name)) return found;
  }
  return std::nullopt;
}

std::filesystem::path RunningProgramFolder() {
  std::error_code ec;
  // On failure the result is an empty path, which LibrarySearchFolders leaves out.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : program.parent_path();
}

void* LoadProgramLibrary(MachineFolder& machine, std::string_view name) {
  std::error_code ec;
  const std::vector<std::filesystem::path> folders =
      LibrarySearchFolders(machine, RunningProgramFolder(), std::filesystem::current_path(ec));
  const std::optional<std::filesystem::path> file = FindLibrary(folders, name);
  if (!file) {
    std::string searched;
    for (const std::filesystem::path& folder : folders) searched += (searched.empty() ? "" : "; ") + folder.string();
    throw ELibraryLoad("The library " + std::string(name) + " was not found in: " + searched);
  }
  // The path holds a slash, so the loader opens this very file and does not search its own
  // folders. RTLD_NOW makes unresolved functions fail here instead of at their first call;
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached through
  // the handle.
  void* library = ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Read once into a variable, because dlerror clears the message it returns.
    const char* why = ::dlerror();
    throw ELibraryLoad("The library " + file->string() + " cannot be loaded: " + (why != nullptr ? why : "unknown error"));
  }
  return library;
}

void* LibrarySymbol(void* library, const char* symbol) { return ::dlsym(library, symbol); }

// Searches the global scope, to which LoadProgramLibrary adds nothing because it loads with
// RTLD_LOCAL.
void* LoadedSymbol(const char* symbol) { return ::dlsym(RTLD_DEFAULT, symbol); }
