// SVEngineExports for a program linked with the engine library (tests, tools): the
// library's own ordinal table. A program links this file or SVEngineFound.cpp, never both
// (component/CMakeLists.txt).
#include "component/SVImport.h"

const sv_export_table* SVEngineExports() { return sv_exports(); }
