// The table utilities' engine call.
#include "app/common/TableFiles.h"

#include "component/SVImport.h"
#include "platform/core/Exception.h"
#include "platform/io/File.h"

// Hands table file operations to the engine and answers simple questions about table paths. The
// length check must come before the conversion to short strings, which hold at most 255
// characters.
int TableFileOperation(TTableFileOp operation, const std::string& path, const std::string& secondPath) {
  if (path.size() > 255 || secondPath.size() > 255) throw Exception(STablePathTooLong);
  const sv_shortstr first = ToSVText(path);
  const sv_shortstr second = ToSVText(secondPath);
  return SVBinding().DLL_TableUtils(0, &first, &second, static_cast<std::int32_t>(operation));
}

bool TableDefinitionExists(const std::string& path) {
  IFileSystem& files = FileSystem();
  return files.Exists(files.ResolveCaseInsensitive(path));
}

std::string ExtractFileName(const std::string& path) {
  // A path ending in a separator gives an empty name.
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
