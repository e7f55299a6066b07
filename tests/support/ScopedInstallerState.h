// The installer's process-wide state in one scoped object for tests. While it lives, a
// scripted system (TInstallSystemDouble) is the installer's system and the run's flags
// start as a fresh process has them; its end puts back every installer global as it
// found them: the system, the download cancel flag, the ActiveX stop flag, the shared
// archive component's offset, abort flag and file system, the install services, the
// user interface, the install record key, the start time, the default net location, the
// last network error and server response, and the failed ActiveX files. So no test resets an installer global by hand.
//
// Usage (as a fixture member, or in a test body):
//   ScopedInstallerState installer;
//   installer.system.startProgram = [&](const std::string& line, int show) { ...; return 33; };
//   ... run the installer code ...
//   // the end of scope restores everything
//
// Header-only: the test program links the installer engine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/engine/InstallHost.h"
#include "installer/engine/InstallSystem.h"
#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TCustomNetInstallLocation.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "installer/engine/cmp_TInstallContainer.h"

// The installer's system with each call replaceable by a script; a call without a
// script does what the machine folder does.
class TInstallSystemDouble : public TInstallSystem {
 public:
  std::function<bool(WindowsVersionRecord& record)> getVersion;
  std::function<std::string()> getTempPath;
  std::function<std::string()> getSystemDirectory;
  std::function<std::string()> getWindowsDirectory;
  std::function<bool()> enableShutdownPrivilege;
  std::function<bool()> exitWindowsReboot;
  std::function<int(const std::string& commandLine, int showState)> startProgram;
  std::function<bool(const std::string& from, const std::string& to)> moveFileOnRestart;
  std::function<bool(const std::string& format, int diskNumber)> askForDisk;

  bool GetVersion(WindowsVersionRecord& record) override {
    return getVersion ? getVersion(record) : TInstallSystem::GetVersion(record);
  }
  std::string GetTempPath() override { return getTempPath ? getTempPath() : TInstallSystem::GetTempPath(); }
  std::string GetSystemDirectory() override {
    return getSystemDirectory ? getSystemDirectory() : TInstallSystem::GetSystemDirectory();
  }
  std::string GetWindowsDirectory() override {
    return getWindowsDirectory ? getWindowsDirectory() : TInstallSystem::GetWindowsDirectory();
  }
  bool EnableShutdownPrivilege() override {
    return enableShutdownPrivilege ? enableShutdownPrivilege() : TInstallSystem::EnableShutdownPrivilege();
  }
  bool ExitWindowsReboot() override {
    return exitWindowsReboot ? exitWindowsReboot() : TInstallSystem::ExitWindowsReboot();
  }
  int StartProgram(const std::string& commandLine, int showState) override {
    return startProgram ? startProgram(commandLine, showState) : TInstallSystem::StartProgram(commandLine, showState);
  }
  bool MoveFileOnRestart(const std::string& from, const std::string& to) override {
    return moveFileOnRestart ? moveFileOnRestart(from, to) : TInstallSystem::MoveFileOnRestart(from, to);
  }
  bool AskForDisk(const std::string& format, int diskNumber) override {
    return askForDisk ? askForDisk(format, diskNumber) : TInstallSystem::AskForDisk(format, diskNumber);
  }
};

// The install services as they were at construction, put back at the end (for a
// stand-in of the install component that fills them in while it lives).
class ScopedInstallServices {
 public:
  ScopedInstallServices() : saved_(InstallServices()) {}
  ~ScopedInstallServices() { InstallServices() = saved_; }
  ScopedInstallServices(const ScopedInstallServices&) = delete;
  ScopedInstallServices& operator=(const ScopedInstallServices&) = delete;

 private:
  TInstallServices saved_;
};

// Every installer global saved at construction and put back at destruction; in
// between the double below is the system and the run's flags are fresh.
class ScopedInstallerState {
 public:
  ScopedInstallerState()
      : previousSystem_(SetInstallSystem(&system)),
        downloadCancelled_(DownloadCancelled()),
        stopOnActiveXError_(StopOnActiveXError()),
        offset_(SharedCompress().Offset),
        abort_(SharedCompress().Abort),
        files_(SharedCompress().Files),
        userInterface_(CurrentUserInterface()),
        recordKey_(InstallRecordKey()),
        startTime_(InstallStartTime()),
        netLocation_(DefaultNetLocation()),
        netError_(LastNetError()),
        serverResponse_(LastServerResponse()),
        failedActiveX_(FailedActiveXFiles()) {
    StartAfresh();
  }
  ~ScopedInstallerState() {
    SetInstallSystem(previousSystem_);
    DownloadCancelled() = downloadCancelled_;
    StopOnActiveXError() = stopOnActiveXError_;
    SharedCompress().Offset = offset_;
    SharedCompress().Abort = abort_;
    SharedCompress().Files = files_;
    SetInstallUserInterface(userInterface_);
    InstallRecordKey() = recordKey_;
    InstallStartTime() = startTime_;
    SetDefaultNetLocation(netLocation_);
    SetLastNetError(netError_);
    SetLastServerResponse(serverResponse_);
    FailedActiveXFiles() = failedActiveX_;
  }
  ScopedInstallerState(const ScopedInstallerState&) = delete;
  ScopedInstallerState& operator=(const ScopedInstallerState&) = delete;

  // Puts the run's flags as a new process of the installer has them: no download
  // cancelled, ActiveX failures stop the run, the archive at the start of its file and
  // not aborted, no network error or server response yet. For a test that starts the installer again as a new program.
  void StartAfresh() {
    DownloadCancelled() = false;
    StopOnActiveXError() = true;
    SharedCompress().Offset = 0;
    SharedCompress().Abort = false;
    SetLastNetError(0);
    SetLastServerResponse("");
  }

  // The installer's system while this lives.
  TInstallSystemDouble system;

 private:
  // The user interface plugged in now (null for the headless default).
  static TInstallUserInterface* CurrentUserInterface() {
    TInstallUserInterface* plugged = SetInstallUserInterface(nullptr);
    SetInstallUserInterface(plugged);
    return plugged;
  }

  ScopedInstallServices services_;
  TInstallSystem* previousSystem_;
  bool downloadCancelled_;
  bool stopOnActiveXError_;
  std::int32_t offset_;
  bool abort_;
  TArchiveFileSystem* files_;
  TInstallUserInterface* userInterface_;
  std::string recordKey_;
  TDateTime startTime_;
  TCustomNetInstallLocation* netLocation_;
  std::uint32_t netError_;
  std::string serverResponse_;
  std::vector<TCustomInstallFile*> failedActiveX_;
};
