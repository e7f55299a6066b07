// SVEngineExports for a file the setup installs (the application, the IDE packages): the
// ordinal table of the engine library the process already has (a package in a host
// program that carries the engine: one engine per process, as Windows uses a library
// already loaded), else of "Sandrovel.dll" found at run time as Windows finds a
// program's library, loaded once. A program links this file or SVEngineLinked.cpp, never
// both (component/CMakeLists.txt).
#include <string>

#include "component/SVImport.h"
#include "platform/machine/LibrarySearch.h"

namespace {

// The engine library's file name, as the setup installs it.
constexpr char kEngineLibrary[] = "Sandrovel.dll";

using ExportsFn = const sv_export_table* (*)();

const sv_export_table* LoadEngineExports() {
  if (auto loaded = reinterpret_cast<ExportsFn>(LoadedSymbol("sv_exports"))) return loaded();
  try {
    void* library = LoadProgramLibrary(Machine(), kEngineLibrary);
    auto exports = reinterpret_cast<ExportsFn>(LibrarySymbol(library, "sv_exports"));
    if (exports == nullptr) throw ESandrovelError(std::string("The library ") + kEngineLibrary + " has no export table");
    return exports();
  } catch (const ELibraryLoad& e) {
    throw ESandrovelError(e.what());
  }
}

}  // namespace

const sv_export_table* SVEngineExports() {
  // A failed load is tried again on the next call.
  static const sv_export_table* const exports = LoadEngineExports();
  return exports;
}
