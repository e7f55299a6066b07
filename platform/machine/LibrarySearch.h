// Finding and loading a program's library the way Windows finds it: a library named by
// its file name alone ("Sandrovel.dll") is looked for, in this order, in
//   1. the folder of the running program,
//   2. the machine's system folder,
//   3. the 16-bit system folder (SYSTEM in the Windows folder, when that is another one),
//   4. the Windows folder,
//   5. the current folder;
// the first folder that holds a file of that name (matched ignoring case) gives it. So
// an installed program runs with what its setup installed (a library in the system
// folder, or one beside the program), and nothing outside the machine and the program's
// own folder is ever taken. The file is a shared object of the host, whatever its name.
//
// Usage:
//   void* engine = LoadProgramLibrary(Machine(), "Sandrovel.dll");   // or ELibraryLoad
//   auto entry = reinterpret_cast<Fn>(LibrarySymbol(engine, "sv_exports"));
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/machine/MachineFolder.h"

// A library that cannot be found or loaded; the message names the library and the
// folders searched (or the loader's reason).
class ELibraryLoad : public Exception {
 public:
  using Exception::Exception;
};

// The host folders searched for a program's library, in their order (see the top of
// this file); folders the machine cannot map are left out, none is listed twice.
std::vector<std::filesystem::path> LibrarySearchFolders(MachineFolder& machine,
                                                        const std::filesystem::path& programFolder,
                                                        const std::filesystem::path& currentFolder);

// The host file of the library `name` in the first of the folders that has it, or
// nothing. A name with a folder part ("\", "/" or ":") is never searched for.
std::optional<std::filesystem::path> FindLibrary(const std::vector<std::filesystem::path>& folders,
                                                 std::string_view name);

// The folder of the running program's file.
std::filesystem::path RunningProgramFolder();

// Finds `name` for the running program (its folder, the machine's folders, the current
// folder) and loads it; it stays loaded for the rest of the process. Returns the
// loader's handle. Raises ELibraryLoad when no folder has it or it cannot be loaded.
void* LoadProgramLibrary(MachineFolder& machine, std::string_view name);

// The address of an exported symbol of a loaded library, or null.
void* LibrarySymbol(void* library, const char* symbol);

// The address of a symbol that a library the process loaded with its program exports
// (a library of the program's own, as a design host has the engine), or null.
void* LoadedSymbol(const char* symbol);
