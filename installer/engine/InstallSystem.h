// The installer's one door to the operating system: the Windows version, the temporary,
// system and Windows folders, the restart, starting programs, renames at the next start
// and the built-in disk prompt. Every unit of the engine makes these calls through
// InstallSystem(), so the one object in place decides what they do. The default works on
// the process's machine folder (Machine()); a test puts a double in place with
// SetInstallSystem (tests/support/ScopedInstallerState.h does it for a whole test).
//
// Usage:
//   WindowsVersionRecord version;
//   if (!InstallSystem().GetVersion(version)) ...
//   TMySystem system;                                 // derives from TInstallSystem
//   TInstallSystem* before = SetInstallSystem(&system);
//   ...
//   SetInstallSystem(before);
#pragma once

#include <string>

// What the system's version record reports.
struct WindowsVersionRecord {
  int platformId = 0;  // 0 Win32s, 1 the Windows 95 family, 2 Windows NT
  int majorVersion = 0;
  int minorVersion = 0;
};

// The system calls of the engine. Each returns false (or an empty text, or a result
// below 32) when the system fails. The base class is the machine folder's behaviour; a
// replacement overrides what it changes.
class TInstallSystem {
 public:
  virtual ~TInstallSystem() = default;

  // Fills record with the machine's platform and version.
  virtual bool GetVersion(WindowsVersionRecord& record);
  // The temporary, system and Windows folders as Windows paths.
  virtual std::string GetTempPath();
  virtual std::string GetSystemDirectory();
  virtual std::string GetWindowsDirectory();
  // Enables the shutdown privilege of the process (Windows NT).
  virtual bool EnableShutdownPrivilege();
  // Restarts the machine; false when the system refuses.
  virtual bool ExitWindowsReboot();
  // Starts a program without waiting for it, with the window show state given (0
  // hidden, 5 shown); the system's result, below 32 when it failed.
  virtual int StartProgram(const std::string& commandLine, int showState);
  // Registers a move of from over to at the next start.
  virtual bool MoveFileOnRestart(const std::string& from, const std::string& to);
  // The built-in disk prompt (OK and Cancel) with the format and the disk number; true
  // for OK. A question of the run's user interface (InstallHost.h).
  virtual bool AskForDisk(const std::string& format, int diskNumber);
};

// The system object in place: the one set, else the machine folder's.
TInstallSystem& InstallSystem();
// Puts system in place (null: the machine folder's again); returns the one before (null
// for the default). The caller keeps system alive while it is in place.
TInstallSystem* SetInstallSystem(TInstallSystem* system);
