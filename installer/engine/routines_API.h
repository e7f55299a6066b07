// The toolkit's system routines: the Windows platform, temporary files, the Windows and
// system folders and short path names, all read from the machine folder (Machine()).
//
// Usage:
//   if (GetWindowsPlatform() == 1) ...                  // the Windows 95 family
//   std::string batch = CreateTempFileName(true, ".bat");
//   std::string sys = GetSystemDir();                   // "C:\WINDOWS\SYSTEM32"
//
// Failures raise EAPIRoutines with the fixed (untranslated) texts below. The system calls
// go through InstallSystem() (InstallSystem.h), which tests replace to make them fail.
#pragma once

#include <string>
#include <string_view>

#include "installer/engine/InstallSystem.h"

// 0 for Win32s, 1 for the Windows 95 family, 2 for Windows NT, 3 for Windows NT 3.5x,
// 4 for any other platform. EAPIRoutines "Could not get information about the current
// version of Windows" when the version query fails.
int GetWindowsPlatform();

// Creates a new empty file "bat<hex number><extension>" in the temporary folder, under
// its final name and exclusively (no other process gets the same file), and returns its
// full Windows path. Unless `keep` is set the file is deleted again, so only the name is
// reserved. EAPIRoutines "Cannot create a temporary file" when there is no temporary
// folder or no file can be made.
std::string CreateTempFileName(bool keep, std::string_view extension = ".TMP");

// The Windows system folder as the system reports it (no backslash added).
// EAPIRoutines "Could not retrieve the system directroy from windows" on failure.
std::string GetSystemDir();
// The Windows folder. EAPIRoutines "Could not retrieve the windows directory from
// windows" on failure.
std::string GetWindowsDir();

// The short form of an existing path: the path itself on this machine, whose names need
// no 8.3 form. An empty text when the path does not exist or is longer than 400
// characters.
std::string GetShortPath(std::string_view path);
