// Splitting document and data-source paths as the word processors write them: a path
// may use '\' (as stored inside documents) or '/' (host paths) between its folders.
#pragma once

#include <string>
#include <string_view>

// The folder part of `path` including its last separator ('\', '/' or ':'), or "".
std::string ExtractFilePath(std::string_view path);
// The name after the folder part.
std::string ExtractFileName(std::string_view path);
// The extension of the name, from its last dot (".TXT"), or "".
std::string ExtractFileExt(std::string_view path);
