// The table utilities of the main window on a closed table's file set, through the
// engine's table-utility function: copy, rename and delete. Both paths pass to the
// engine as short strings; a path that does not fit one (more than 255 characters) is
// refused before the engine is asked, never cut. Also whether a table's definition
// file is there at all, which tells a missing table from one that cannot be opened; and
// the file-name part of a table's path, which titles and menus show.
#pragma once

#include <string>

enum TTableFileOp { tfRename = 0, tfDelete = 1, tfCopy = 2 };

// Text of the refusal of a path longer than 255 characters.
inline constexpr const char* STablePathTooLong = "Error - table path longer than 255 characters";

// Runs operation on the file set of path (secondPath: the new name; "" for delete) and
// returns the engine's result: 0 or more on success, negative on failure. Raises
// Exception(STablePathTooLong) for a path that does not fit a short string.
int TableFileOperation(TTableFileOp operation, const std::string& path, const std::string& secondPath);

// Whether the definition file path exists, its last name matched as the engine matches
// it when it opens a table (an entry of the folder equal to it without regard to ASCII
// case).
bool TableDefinitionExists(const std::string& path);

// The file-name part of a path: what follows its last "\" or "/".
std::string ExtractFileName(const std::string& path);
