// Splitting document and data-source paths as the word processors write them: a path
// may use '\' (as stored inside documents) or '/' (host paths) between its folders.
//
// The names the merge works with are of two kinds: host paths (chosen in a file dialog,
// or a document's host folder with a name found in the document) and Windows paths (the
// data source a document names, "C:\data\src.TXT", or names streamed with a form). A
// name keeps its text everywhere (it is what the word processor is told); only at a
// file-system call does a Windows path become its host path, through the drives of the
// machine folder.
#pragma once

#include <string>
#include <string_view>

// The folder part of `path` including its last separator ('\', '/' or ':'), or "".
std::string ExtractFilePath(std::string_view path);
// The name after the folder part.
std::string ExtractFileName(std::string_view path);
// The extension of the name, from its last dot (".TXT"), or "".
std::string ExtractFileExt(std::string_view path);

// True for a Windows path: a name holding a backslash that does not start with "/".
bool IsWindowsPath(std::string_view name);
// The name to hand the host file system: a Windows path mapped through the machine
// folder's drives (MachineFolder::HostPath), any other name unchanged. Raises
// EMachinePath when the Windows path cannot be mapped (a drive the machine does not map,
// a network path, a refused component).
std::string HostFileName(std::string_view name);
// True when `name` names an existing file (through the current file system); a Windows
// path that cannot be mapped names none.
bool FileNameExists(std::string_view name);
