// The installer's record of its temporary files and folders: the extraction's
// "<target>.~N" files beside the targets, downloaded archives and lists in the temporary
// folder, the clean-up batch file and the folder the setup loader unpacks into. Each is
// recorded before it is made and forgotten once it is gone or renamed into place, so a
// process that is killed in between leaves its record, and the next run (an install, a
// resume, the setup loader, the uninstaller) removes what the record names. Only
// recorded paths are ever removed, and only once the process that recorded them has
// ended: a run under way keeps its temporaries.
//
// Record: one journal per process in the machine's temporary folder,
// "~DNWL<process id>-<start time>.LST" (the start time tells a process from a later one
// that got the same id): the line "DNWL temporaries 1" (a file without it is left alone),
// then lines "+file <Windows path>", "+folder <Windows path>" and "-<Windows path>"
// appended as temporaries come and go. Appending needs no flush to
// survive a kill, so recording costs a write per temporary; the journal is deleted
// whenever nothing it records is left.
//
// Usage:
//   RecordTemporary(temp);                     // survives a kill from here on
//   ... make temp, use it, delete it or rename it into place ...
//   ForgetTemporary(temp);
//   RemoveLeftTemporaries();                   // at the start of a run
#pragma once

#include <string>
#include <vector>

enum class TTemporaryKind { File, Folder };

// Records the Windows path as a temporary of this process. Raises EMachineError (or
// EMachinePath) when the record cannot be written: then nothing may be made.
void RecordTemporary(const std::string& windowsPath, TTemporaryKind kind = TTemporaryKind::File);
// Drops this process's record of the path (nothing when it has none). Never raises.
void ForgetTemporary(const std::string& windowsPath);
// Deletes a temporary file of this process and drops its record; a file that cannot be
// deleted stays recorded for a later run. Never raises.
void DeleteTemporary(const std::string& windowsPath);
// Removes what the records of ended processes name: a file when a file is there, a
// folder with its contents when a folder is there; then the records. A folder that
// holds the running program (a resumed installer started from it) stays recorded.
// Returns the paths removed. Never raises.
std::vector<std::string> RemoveLeftTemporaries();
