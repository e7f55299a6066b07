// The install component: the one root of an install definition, sitting on the
// installer's main form. While the form is read it takes the command line and chooses
// what the program does: build the distribution (-b), copy the self-extracting setup
// onto floppies (-f), resume after a restart (-r), or wait for the form's first
// activation and run the installation. A run sends the wizard's stage notifications,
// installs the tree of install objects, runs the typed passes (registry components and
// the like), and ends with a restart, the good-install sequence or, through the
// application's exception handler, the bad-install sequence.
//
// The install record (the .cpp of the record) keeps what a run leaves for the next start
// of the machine in HKEY_LOCAL_MACHINE "\SOFTWARE\Dornwell\Install\Install<n>": the
// unfinished items, the downloaded archives and the install language. A run that needs
// a restart registers the installer in the RunOnce key with -r and asks the machine to
// restart; the restarted installer finishes the items and ends like a good install.
//
// The component is the install component of the windows (TInstallComponentSeam) and of
// the objects below it (InstallServices, SetCurrentInstall) while it lives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/engine/InstallComponentSeam.h"
#include "installer/engine/InstallHost.h"
#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/cmp_TInstallInformation.h"
#include "platform/core/Application.h"
#include "platform/core/StringList.h"


// Build settings of a distribution; the engine keeps them and reads none.
class TBuildInfo : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TBuildInfo"; }
  void Assign(const TPersistent& source) override;

  bool AddUninstallOnCreate = true;
  std::string AppName;
  std::string AppURL;
  std::string BuildDirectory = "c:\\build";
  std::string CredentialsFile;
  std::string OCXName = "dnsetup";
  std::string PrivateKeyFile;
  bool SignCode = false;
  std::string URLPath;
};

// The command-line options, in the order of OptionTexts.
enum TInstallOption { ioBuild, ioFloppies, ioDebug, ioSelfExtract, ioResume, ioSource, ioCleanup };
using TInstallOptions = TSet<TInstallOption>;

// The start time of the current run (0 before any run).
TDateTime& InstallStartTime();

class TCustomInstall : public TFileContainer, public TInstallComponentSeam {
 public:
  using TRebootWindowsEvent = TEvent<void(TCustomInstall* install, bool& continueReboot)>;
  using TBeforeRunFileEvent = TEvent<void(TCustomInstall* install, TCustomInstallFile* fileToRun, bool& defaultAction)>;
  using TUserAbortEvent = TEvent<void(TCustomInstall* install, bool& quitOut)>;
  using TCleanupEvent = TEvent<void(TCustomInstall* install, bool& continueCleanup)>;
  using TNotifyEvent = TEvent<void(TObject* sender)>;

  // A second install component raises IEInstall; so does an owner that is neither a
  // form nor a data module. Becomes the current install component.
  explicit TCustomInstall(TComponent* owner);
  ~TCustomInstall() override;
  std::string_view ClassName() const override { return "TCustomInstall"; }

  // ---- published
  bool AutoMaximizeWindow() const { return autoMaximizeWindow_; }
  // Outside loading, true also clears HideMainForm.
  void SetAutoMaximizeWindow(bool on);
  TBuildInfo& BuildInfo() { return buildInfo_; }
  void SetBuildInfo(const TBuildInfo& info) { buildInfo_.Assign(info); }
  // The encoded picture the wizard pages show; the component's own theme picture until
  // a definition gives another.
  const std::string& ThemeBitmap() const { return themeBitmap_; }
  void SetThemeBitmap(const std::string& picture) { themeBitmap_ = picture; }
  TDistributeType DistributeType() const { return distributeType_; }
  // Outside loading: IEInstall unless in a designer; a network type needs NetLocation.
  void SetDistributeType(TDistributeType type);
  bool HideMainForm() const { return hideMainForm_; }
  // Outside loading, true also clears AutoMaximizeWindow.
  void SetHideMainForm(bool on);
  TInstallInformation& Information() { return information_; }
  void SetInformation(const TInstallInformation& info) { information_.Assign(info); }
  TComponent* NetLocation() const { return netLocation_; }
  // None puts DistributeType back to dtTraditional.
  void SetNetLocation(TComponent* location);
  const TStringList& PresetupFiles() const { return presetupFiles_; }
  // Deletes the blank lines from list itself, then copies it.
  void SetPresetupFiles(TStringList& list);
  bool Reboot() const override { return reboot_; }
  void SetReboot(bool on) override { reboot_ = on; }
  bool RunAutomatic() const { return runAutomatic_; }
  void SetRunAutomatic(bool on) { runAutomatic_ = on; }
  bool UseLoadingProgram() const { return useLoadingProgram_; }
  // Outside loading, true also makes the archive the main archive.
  void SetUseLoadingProgram(bool on);

  TNotifyEvent OnAfterInitialized, OnBeforeReadArchiveInfo, OnAfterReadArchiveInfo, OnBeforeNotifyGoodInstall,
      OnAfterNotifyGoodInstall, OnBeforeNotifyBadInstall, OnAfterNotifyBadInstall, OnFailedReboot;
  TRebootWindowsEvent OnBeforeReboot;
  TBeforeRunFileEvent OnBeforeRunFile;
  TUserAbortEvent OnBeforeShutdown;
  TUserAbortEvent OnUserAbort;
  TCleanupEvent OnBeforeCleanup;

  // ---- state
  bool Activated() const { return activated_; }
  bool Aborted() const { return aborted_; }
  bool Running() const { return running_; }
  const std::string& SourceDir() const { return sourceDir_; }
  TInstallOptions Options() const { return options_; }
  const std::string& OptionText(TInstallOption option) const { return optionTexts_[option]; }
  int UnfinishedCount() const { return unfinishedCount_; }
  TInstallHostForm* HostForm() const { return hostForm_; }

  // ---- the run
  // Reads the command line and chooses the mode (see the top of this file).
  void Loaded() override;
  // Fills Options and OptionTexts from the program's arguments; an invalid argument
  // raises IException.
  void ParseCommandLine();
  // The host form's first activation: maximizes the form and starts the run.
  void OnFirstActivation(TObject* sender);
  // The installation run.
  virtual void Run();
  // A typed pass: Process every install container of that registered type, with the
  // status text shown meanwhile (none when blank).
  void InstallObjectsOfType(TRegisteredType registeredType, const std::string& text);
  // Once per run: sizes, dates and versions of every file from the archives.
  void ReadArchiveInfo() override;
  void NotifyGoodInstall();
  void NotifyBadInstall();
  // Ends the program unless OnBeforeShutdown says otherwise.
  void Shutdown();
  // Asks OnUserAbort whether to stop; true to stop.
  bool UserAbort() override;
  void RunFilesAfterInstall();
  // The application's exception handler while the component lives.
  void HandleInstallException(TObject* sender, const std::exception& e);
  std::string GetProgramDirectory() const;
  std::string GetLoadingProgramPath();

  // ---- distribution work (build mode and floppy sets in cmp_TCustomInstallBuild.cpp).
  // -b: builds the distribution into the folder named by the first line of "BUILD.INF"
  // beside the installer; any failure is shown in a message; the program then ends.
  virtual void Build();
  // Makes setup.1 and the loading program (or a copy of the installer), compresses the
  // definition's files into files.1 (and network archives with the file list, by
  // DistributeType) and, with makeSelfExtractor, the self-extracting setup.exe.
  void BuildDistribution(const std::string& executable, const std::string& buildDir, bool makeSelfExtractor);
  void BuildSetupFiles(const std::string& buildDir, const std::string& executable);
  // setup.1: the installer, then each pre-setup file.
  void BuildSetupArchive(const std::string& buildDir, const std::string& executable);
  // filelist.lst in the build's folder of the install component's location: one entry
  // per install file compressed in this build.
  void WriteRemoteFileList();
  // -f (with -e): copies the self-extracting setup onto floppies in drive: setup.exe
  // (the loading program), setup.1, and files.1 spanned over as many disks as it needs,
  // asking for each. Any failure is shown in a message; the program then ends.
  virtual void TransferToFloppies(const std::string& drive);
  virtual void Cleanup();
  // The clean-up batch written by Cleanup, and whether it runs when the component goes.
  const std::string& CleanupBatchFile() const { return cleanupBatchFile_; }
  bool RunCleanupBatch() const { return runCleanupBatch_; }
  virtual void ReadRemoteFileList();

  // ---- the install record
  // The key of the record of this installer executable; with create a new one is made
  // when none matches. Empty on failure.
  std::string FindInstallRecord(bool create);
  void DeleteInstallRecord();
  void ClearUnfinished();
  void AddUnfinished(const std::string& name, int kind);
  // Lines "name;kind".
  void ReadUnfinished(TStringList& list);
  void WriteRunOnce();
  void SaveLanguage();
  int ReadLanguage();
  // Restarts the machine; a failure is reported (OnFailedReboot or a message).
  void RebootWindows();
  void ResumeAfterReboot();

  // ---- TInstallComponentSeam
  TInstallContainer* InstallComponent() override { return this; }
  std::string DialogThemeBitmap() override { return themeBitmap_; }
  // Running network downloads stop after their current block.
  void AbortDownloads() override { DownloadCancelled() = true; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void GoodInstallEnd();
  void PlugServices();
  // The files this run wrote for the next start (kind 1), deleted on a cancel.
  void DeleteUnfinishedFiles();
  // The order log's size (-1: no log) before the first run of this installer that has
  // not ended well: kept in the install record ("OrderLogStart"), so the lines of a run
  // that failed or was killed are counted with those of the run that installs.
  std::int64_t OrderLogStartOfRun();
  // A cancelled run takes its lines (and those of earlier unfinished runs) out of the
  // order log again, deleting the log when they made it.
  void UndoOrderLogLines();
  void TerminateProgram() { InstallUserInterface().Terminate(); }

  TBuildInfo buildInfo_;
  bool autoMaximizeWindow_ = true;
  std::string themeBitmap_;
  TDistributeType distributeType_ = dtTraditional;
  bool hideMainForm_ = false;
  TInstallInformation information_;
  TComponent* netLocation_ = nullptr;
  TStringList presetupFiles_;
  bool reboot_ = false;
  bool runAutomatic_ = true;
  bool useLoadingProgram_ = true;

  bool activated_ = false;
  std::string cleanupBatchFile_;
  bool runCleanupBatch_ = false;
  int unfinishedCount_ = 0;
  std::optional<std::int64_t> orderLogStart_;  // of the run under way
  std::function<void(TObject*)> savedOnActivate_;
  bool handlerSaved_ = false;
  TInstallHostForm* hostForm_ = nullptr;
  bool aborted_ = false;
  bool running_ = false;
  bool archiveInfoRead_ = false;
  std::string sourceDir_;
  std::array<std::string, 7> optionTexts_;
  TInstallOptions options_;
  TApplication::TExceptionEvent previousOnException_;
  bool handlerInstalled_ = false;
  TComponent* madeTranslator_ = nullptr;
};

class TInstall : public TCustomInstall {
 public:
  using TCustomInstall::TCustomInstall;
  std::string_view ClassName() const override { return "TInstall"; }
};

// The current install component, or null.
TCustomInstall* CurrentCustomInstall();

// Makes the designer's translator "MainTranslator" (or the next free name) on owner, as an
// install component does in a designer whose form has none; it is the automatic
// translator, which a translator made later replaces.
TComponent* MakeMainTranslator(TComponent& owner);

inline constexpr char kInstallRecordsKey[] = "\\SOFTWARE\\Dornwell\\Install";
inline constexpr char kDornwellKey[] = "\\Software\\Dornwell";
inline constexpr char kRunOnceValueName[] = "DornwellUnfinished";
// The install record's value that keeps the order log's size before an unfinished run.
inline constexpr char kOrderLogStartValue[] = "OrderLogStart";

// Registers TBuildInfo, TCustomInstall and TInstall with the class registry.
void RegisterInstallClasses();
