// The install component: creation, the command line, the modes chosen while the form is
// read, the run with its passes and ends, and the application's exception handler.
#include "installer/engine/cmp_TCustomInstall.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <mutex>

#include "installer/engine/cmp_DistributionFiles.h"
#include "installer/engine/InstallThemeBitmap.h"
#include "installer/engine/cmp_TTranslator.h"
#include "installer/engine/TemporaryFiles.h"
#include "installer/engine/Uninstaller.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"
#include "platform/machine/Restart.h"

namespace {

TCustomInstall* gCurrent = nullptr;

// Whether owner owns a translator.
bool OwnsTranslator(const TComponent& owner) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    if (dynamic_cast<TTranslator*>(owner.Components(i)) != nullptr) return true;
  }
  return false;
}

constexpr char kOptionLetters[] = "bfdersc";

constexpr char kInvalidParameter[] =
    "Invalid parameter <%s>. Valid command line parameters are: -b (Build), -d (Debug), -f (Transfer to floppies), -e "
    "(Called by self-extractor), -r (After reboot)";

// The local time now as a date-time.
TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

// The folder part of a program path ("\" or "/" separated), without the separator.
std::string DirectoryOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

// Records in the product's uninstall data (when the product keeps one) which bytes of
// the order log this run appended.
void RecordOrderLogLines(std::int64_t start) {
  const std::int64_t end = InstallOrderLogSize();
  if (end < 0 || end == start) return;
  RecordOrderLog(ProductUninstallKey(), InstallOrderLogPath(), start, end);
}

}  // namespace

TDateTime& InstallStartTime() {
  static TDateTime start = 0;
  return start;
}

TCustomInstall* CurrentCustomInstall() { return gCurrent; }

TComponent* MakeMainTranslator(TComponent& owner) {
  auto* translator = new TTranslator(&owner);
  MakeUniqueName(*translator, "MainTranslator");
  SetAutomaticTranslator(translator);
  return translator;
}

void TBuildInfo::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TBuildInfo*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  AddUninstallOnCreate = other->AddUninstallOnCreate;
  AppName = other->AppName;
  AppURL = other->AppURL;
  BuildDirectory = other->BuildDirectory;
  CredentialsFile = other->CredentialsFile;
  OCXName = other->OCXName;
  PrivateKeyFile = other->PrivateKeyFile;
  SignCode = other->SignCode;
  URLPath = other->URLPath;
}

// ---- creation

TCustomInstall::TCustomInstall(TComponent* owner) : TFileContainer(owner, false) {
  SetInstallTypes(TInstallTypeSet{itFull});
  if (gCurrent != nullptr) {
    throw IEInstall("The TInstall component does not currently support the use of 2 TInstall components in the same project");
  }
  if (dynamic_cast<TInstallHostForm*>(owner) == nullptr && dynamic_cast<TInstallDataModule*>(owner) == nullptr) {
    throw IEInstall(
        "The Owner of the TInstall component must either be a class of type TCustomForm (Delphi 3) or TForm (Delphi "
        "2.0,C++Builder 1.0)");
  }
  SetDescription("TInstall component");
  themeBitmap_ = InstallThemeBitmap();
  SetDestDir("\\MyApplication");
  if (TStandardPathSpecList* standard = StandardPathSpecifiers()) {
    SetDestDirType(standard->FindSpecifier<TpsProgramFiles>());
    StoreArchiveSettings(standard->FindSpecifier<TpsMainArchiveFile>(), "");
  }
  gCurrent = this;
  SetCurrentInstall(this, &information_);
  SetCurrentInstallComponent(this);
  SetInstallRunning(false);
  PlugServices();
  SetAutomaticTranslator(nullptr);
  if (owner->ComponentState().Contains(csDesigning)) {
    if (!OwnsTranslator(*owner)) madeTranslator_ = MakeMainTranslator(*owner);
  } else {
    previousOnException_ = Application().OnException;
    Application().OnException = [this](TObject* sender, const std::exception& e) { HandleInstallException(sender, e); };
    handlerInstalled_ = true;
  }
}

TCustomInstall::~TCustomInstall() {
  Destroying();
  if (hostForm_ != nullptr && handlerSaved_ && hostForm_->IsPlainForm() &&
      !hostForm_->ComponentState().Contains(csDestroying)) {
    hostForm_->OnActivate = savedOnActivate_;
  }
  if (hostForm_ != nullptr) RemoveFreeNotification(hostForm_);
  if (netLocation_ != nullptr && DefaultNetLocation() == netLocation_) SetDefaultNetLocation(nullptr);
  // The handler captures this component: it goes with it.
  if (handlerInstalled_) Application().OnException = previousOnException_;
  if (gCurrent == this) {
    gCurrent = nullptr;
    SetCurrentInstall(nullptr, nullptr);
    if (CurrentInstallComponent() == this) SetCurrentInstallComponent(nullptr);
    ResetInstallServices();
    SetInstallRunning(false);
  }
  if (runCleanupBatch_) {
    InstallSystem().StartProgram(cleanupBatchFile_, 0);
    // Once the batch has erased itself it needs no record; while it has not run yet, the
    // record stays for a later run.
    try {
      if (!Machine().Exists(cleanupBatchFile_)) ForgetTemporary(cleanupBatchFile_);
    } catch (const std::exception&) {
      // A path the machine refuses was never recorded.
    }
  }
}

void TCustomInstall::PlugServices() {
  TInstallServices& services = InstallServices();
  services.distributeType = [this] { return distributeType_; };
  services.sourceFolder = [this] { return sourceDir_; };
  services.selfExtractName = [this]() -> std::optional<std::string> {
    if (!options_.Contains(ioSelfExtract)) return std::nullopt;
    return optionTexts_[ioSelfExtract];
  };
  services.setReboot = [this] { reboot_ = true; };
  services.addUnfinished = [this](const std::string& name, int kind) { AddUnfinished(name, kind); };
}

void TCustomInstall::Notification(TComponent* component, TOperation operation) {
  TFileContainer::Notification(component, operation);
  if (operation != opRemove || component == nullptr) return;
  if (component == netLocation_) {
    // As SetNetLocation(nullptr): without a location only the plain distribution is left.
    netLocation_ = nullptr;
    distributeType_ = dtTraditional;
  }
  if (component == hostForm_) hostForm_ = nullptr;
  if (component == madeTranslator_) madeTranslator_ = nullptr;
}

// ---- properties

void TCustomInstall::SetAutoMaximizeWindow(bool on) {
  autoMaximizeWindow_ = on;
  if (on && !ComponentState().Contains(csLoading)) hideMainForm_ = false;
}

void TCustomInstall::SetHideMainForm(bool on) {
  hideMainForm_ = on;
  if (on && !ComponentState().Contains(csLoading)) autoMaximizeWindow_ = false;
}

void TCustomInstall::SetUseLoadingProgram(bool on) {
  useLoadingProgram_ = on;
  if (on && !ComponentState().Contains(csLoading)) {
    if (TStandardPathSpecList* standard = StandardPathSpecifiers()) {
      StoreArchiveSettings(standard->FindSpecifier<TpsMainArchiveFile>(), "");
    }
  }
}

void TCustomInstall::SetDistributeType(TDistributeType type) {
  if (!ComponentState().Contains(csLoading)) {
    if (!ComponentState().Contains(csDesigning)) throw IEInstall("DistributeType can only be set at design-time");
    if (netLocation_ == nullptr && type != dtTraditional) {
      throw IEInstall(
          "Must assign a net location via the NetLocation property before you can set the distribute type");
    }
  }
  distributeType_ = type;
}

void TCustomInstall::SetNetLocation(TComponent* location) {
  if (netLocation_ != nullptr) RemoveFreeNotification(netLocation_);
  netLocation_ = location;
  // The install component's location serves every object without one of its own.
  SetDefaultNetLocation(dynamic_cast<TCustomNetInstallLocation*>(location));
  if (location != nullptr) {
    FreeNotification(location);
  } else {
    distributeType_ = dtTraditional;
  }
}

void TCustomInstall::SetPresetupFiles(TStringList& list) {
  for (int i = list.Count(); i-- > 0;) {
    if (Trim(list[i]).empty()) list.Delete(i);
  }
  presetupFiles_.Assign(list);
}

// ---- command line

void TCustomInstall::ParseCommandLine() {
  options_ = TInstallOptions{};
  for (std::string& text : optionTexts_) text.clear();
  TApplication& app = Application();
  for (int i = 1; i <= app.ParamCount(); ++i) {
    const std::string argument = app.ParamStr(i);
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '*')) {
      throw IException(kInvalidParameter, {argument});
    }
    const char letter = static_cast<char>(AnsiLowerCase(argument.substr(1, 1))[0]);
    const char* at = std::char_traits<char>::find(kOptionLetters, 7, letter);
    if (at == nullptr) {
      if (argument[0] == '*') continue;
      throw IException(kInvalidParameter, {argument});
    }
    const auto option = static_cast<TInstallOption>(at - kOptionLetters);
    options_.Include(option);
    optionTexts_[option] = argument.substr(2);
  }
}

std::string TCustomInstall::GetProgramDirectory() const { return DirectoryOf(Application().ExeName()); }

std::string TCustomInstall::GetLoadingProgramPath() {
  if (options_.Contains(ioSelfExtract)) return GetArchiveFileName();
  if (useLoadingProgram_) return AddBackslash(sourceDir_) + Application().ParamStr(2);
  return Application().ExeName();
}

// ---- loading

void TCustomInstall::Loaded() {
  TFileContainer::Loaded();
  const bool designing = ComponentState().Contains(csDesigning);
  if (!designing) {
    ParseCommandLine();
    if (options_.Contains(ioDebug) &&
        (!options_.Contains(ioSource) || Trim(optionTexts_[ioSource]).empty())) {
      throw IEInstall(
          "You forgot to pass in the build directory. In Run | Parameters, follow this format: -d \"-sC:\\My Build\"");
    }
  }
  sourceDir_ = options_.Contains(ioSource) ? optionTexts_[ioSource] : GetProgramDirectory();
  InstallRecordKey() = FindInstallRecord(false);
  if (std::optional<std::string> recorded = RecordedLocalFile()) SetLocalArchive(*recorded);
  TInstallHostForm* mainForm = InstallUserInterface().MainForm();
  if (mainForm == nullptr) mainForm = dynamic_cast<TInstallHostForm*>(Owner());
  if (mainForm == nullptr && runAutomatic_ && !designing) {
    throw IEInstall(
        "Application.MainForm is undefined and the TInstall is not on a form. Therefore, therefore the TInstall can't "
        "run the installation automatically");
  }
  if (hostForm_ != nullptr) RemoveFreeNotification(hostForm_);
  hostForm_ = mainForm;
  if (hostForm_ != nullptr) FreeNotification(hostForm_);
  SetChosenInstallType(itFull);
  const TInstallTypeSet types = InstallTypes();
  SetChosenInstallType(types.Contains(itDefault) ? itDefault : types.Contains(itCompact) ? itCompact : itFull);
  if (designing) {
    if (madeTranslator_ != nullptr) {
      TComponent* made = madeTranslator_;
      madeTranslator_ = nullptr;
      SetAutomaticTranslator(nullptr);
      delete made;
    }
    return;
  }
  if (options_.Contains(ioBuild)) {
    Build();
  } else if (options_.Contains(ioFloppies)) {
    TransferToFloppies("a:");
  } else if (options_.Contains(ioResume)) {
    ResumeAfterReboot();
  } else if (hostForm_ != nullptr && hostForm_->IsPlainForm()) {
    savedOnActivate_ = hostForm_->OnActivate;
    handlerSaved_ = true;
    hostForm_->OnActivate = [this](TObject* sender) { OnFirstActivation(sender); };
    if (hideMainForm_) {
      hostForm_->SetLeft(-2 * hostForm_->Width());
      hostForm_->SetTop(-2 * hostForm_->Height());
    }
  }
}

void TCustomInstall::OnFirstActivation(TObject* /*sender*/) {
  if (activated_) return;
  if (savedOnActivate_) savedOnActivate_(Owner());
  activated_ = true;
  if (autoMaximizeWindow_ && hostForm_ != nullptr) {
    hostForm_->Maximize();
    hostForm_->Refresh();
  }
  if (!runAutomatic_) return;
  if (hostForm_ != nullptr && handlerSaved_ && hostForm_->IsPlainForm() &&
      !Owner()->ComponentState().Contains(csDestroying)) {
    hostForm_->OnActivate = savedOnActivate_;
    handlerSaved_ = false;
  }
  Run();
}

// ---- the run

void TCustomInstall::Run() {
  aborted_ = false;
  InstallStartTime() = Now();
  StopOnActiveXError() = false;
  FailedActiveXFiles().clear();
  unfinishedCount_ = 0;
  runCleanupBatch_ = false;
  running_ = true;
  SetInstallRunning(true);
  archiveInfoRead_ = false;
  if (useLoadingProgram_ && !options_.Contains(ioSource)) {
    throw IEInstall(
        "The path of the loading program was not passed correctly. If you are running your install project in the "
        "IDE, then you need to add two command line parameters. In Run | Parameters | \"Run Parameters\", type in: -d "
        "\"-sBUILDPATH\" where BUILDPATH is the path into which you built the distributables. Example: -d \"-sC:\\My "
        "Build\".");
  }
  InstallRecordKey() = FindInstallRecord(true);
  ClearUnfinished();
  RemoveLeftTemporaries();
  orderLogStart_ = OrderLogStartOfRun();
  if (options_.Contains(ioSelfExtract)) {
    const std::string archive = GetArchiveFileName();
    SharedCompress().Offset = ReadTrailer(archive).FilesOffset(archive);
  }
  ReadArchiveInfo();
  if (OnAfterInitialized) OnAfterInitialized(this);
  for (TInstallEvent stage : kInstallStages) BroadcastEvent(this, stage, nullptr);
  if (aborted_) return;

  bool afterInstallCalled = false;
  auto afterInstall = [&] {
    if (afterInstallCalled) return;
    afterInstallCalled = true;
    if (OnAfterInstallObjects) OnAfterInstallObjects(this, SharedCompress().Abort);
  };
  // The component's own container pass must not call the event a second time.
  NotifyAfterInstallObjects = false;
  try {
    Process();
    const std::vector<TCustomInstallFile*> failed = FailedActiveXFiles();
    StopOnActiveXError() = true;
    for (TCustomInstallFile* file : failed) file->RegisterActiveX();
    InstallObjectsOfType(TRegisteredType::OdbcDriver, "Installing ODBC drivers...");
    InstallObjectsOfType(TRegisteredType::OdbcSource, "Installing ODBC sources...");
    InstallObjectsOfType(TRegisteredType::DatabaseAlias, "Installing Borland Database Engine aliases...");
    InstallObjectsOfType(TRegisteredType::ShellLink, "Installing shell links...");
    InstallObjectsOfType(TRegisteredType::ShellLinkLate, "Installing shell links...");
    InstallObjectsOfType(TRegisteredType::IniFile, "Installing INI files...");
    InstallObjectsOfType(TRegisteredType::Registry, "Installing registry keys...");
    InstallObjectsOfType(TRegisteredType::LastPass, "");
  } catch (...) {
    NotifyAfterInstallObjects = true;
    afterInstall();
    throw;
  }
  NotifyAfterInstallObjects = true;
  afterInstall();
  RecordOrderLogLines(*orderLogStart_);

  if (unfinishedCount_ > 0 || reboot_) WriteRunOnce();
  const bool rebootAsked = reboot_;
  if (rebootAsked) {
    BroadcastEvent(this, TInstallEvent::Reboot, nullptr);
    if (OnBeforeReboot) OnBeforeReboot(this, reboot_);
  }
  if (reboot_) {
    SaveLanguage();
    RebootWindows();
    TerminateProgram();
    running_ = false;
    SetInstallRunning(false);
    return;
  }
  if (rebootAsked) {
    TerminateProgram();
    running_ = false;
    SetInstallRunning(false);
    return;
  }
  GoodInstallEnd();
}

void TCustomInstall::UndoOrderLogLines() {
  if (!orderLogStart_) return;
  const std::int64_t start = *orderLogStart_;
  orderLogStart_.reset();
  const std::int64_t size = InstallOrderLogSize();
  if (size < 0 || size <= start) return;
  MachineFolder& machine = Machine();
  if (start < 0) {
    machine.DeleteFile(InstallOrderLogPath());
    return;
  }
  std::error_code ec;
  std::filesystem::resize_file(machine.HostPath(InstallOrderLogPath()), static_cast<std::uintmax_t>(start), ec);
}

void TCustomInstall::GoodInstallEnd() {
  NotifyGoodInstall();
  Cleanup();
  DeleteInstallRecord();
  if (runAutomatic_) Shutdown();
  RunFilesAfterInstall();
  running_ = false;
  SetInstallRunning(false);
}

void TCustomInstall::InstallObjectsOfType(TRegisteredType registeredType, const std::string& text) {
  bool shown = false;
  try {
    // A copy: processing may create or free containers.
    const std::vector<TInstallContainer*> containers = InstallContainers();
    for (TInstallContainer* container : containers) {
      if (container->RegisteredType() != registeredType) continue;
      if (!shown && !Trim(text).empty()) {
        ShowStatus(text);
        shown = true;
      }
      container->Process();
    }
  } catch (...) {
    if (shown) HideStatus();
    throw;
  }
  if (shown) HideStatus();
}

void TCustomInstall::ReadArchiveInfo() {
  if (archiveInfoRead_) return;
  if (OnBeforeReadArchiveInfo) OnBeforeReadArchiveInfo(this);
  BroadcastEvent(this, TInstallEvent::BeforeReadArchiveInfo, nullptr);
  {
    TCursorGuard hourglass;
    ShowStatus("Reading file information...");
    try {
      TFileContainer::ReadArchiveInfo();
      if (distributeType_ != dtTraditional) ReadRemoteFileList();
    } catch (...) {
      HideStatus();
      throw;
    }
    HideStatus();
  }
  archiveInfoRead_ = true;
  if (OnAfterReadArchiveInfo) OnAfterReadArchiveInfo(this);
  BroadcastEvent(this, TInstallEvent::AfterReadArchiveInfo, nullptr);
}

void TCustomInstall::NotifyGoodInstall() {
  if (OnBeforeNotifyGoodInstall) OnBeforeNotifyGoodInstall(this);
  BroadcastEvent(this, TInstallEvent::GoodInstallFirst, nullptr);
  BroadcastEvent(this, TInstallEvent::AfterGoodInstall, nullptr);
  if (OnAfterNotifyGoodInstall) OnAfterNotifyGoodInstall(this);
}

void TCustomInstall::NotifyBadInstall() {
  if (OnBeforeNotifyBadInstall) OnBeforeNotifyBadInstall(this);
  BroadcastEvent(this, TInstallEvent::BadInstallFirst, nullptr);
  BroadcastEvent(this, TInstallEvent::AfterBadInstall, nullptr);
  if (OnAfterNotifyBadInstall) OnAfterNotifyBadInstall(this);
}

void TCustomInstall::Shutdown() {
  bool quitOut = true;
  if (OnBeforeShutdown) OnBeforeShutdown(this, quitOut);
  if (quitOut) TerminateProgram();
}

bool TCustomInstall::UserAbort() {
  bool quitOut = true;
  if (OnUserAbort) OnUserAbort(this, quitOut);
  return quitOut;
}

void TCustomInstall::RunFilesAfterInstall() {
  const std::vector<TCustomInstallFile*> files = InstallFiles();
  for (TCustomInstallFile* file : files) {
    if (!file->RunAfterInstall()) continue;
    bool defaultAction = true;
    if (OnBeforeRunFile) OnBeforeRunFile(this, file, defaultAction);
    if (defaultAction) InstallSystem().StartProgram(file->GetTargetPath(), 5);
  }
}

void TCustomInstall::HandleInstallException(TObject* /*sender*/, const std::exception& e) {
  if (!running_) {
    InstallUserInterface().ShowException(e);
    return;
  }
  running_ = false;
  SetInstallRunning(false);
  aborted_ = true;
  try {
    if (dynamic_cast<const EAIUserAbort*>(&e) != nullptr) {
      NotifyBadInstall();
      Cleanup();
      // Nothing installed is rolled back, but the files written for the next start
      // would be left for ever once the record is gone, and so would the order log's
      // lines, which no uninstall data records.
      DeleteUnfinishedFiles();
      UndoOrderLogLines();
      DeleteInstallRecord();
      if (runAutomatic_) Shutdown();
    } else {
      NotifyBadInstall();
      InstallUserInterface().ShowException(e);
      Shutdown();
    }
  } catch (...) {
    if (runAutomatic_) TerminateProgram();
  }
}

// ---- distribution work

void TCustomInstall::Cleanup() {
  if (!useLoadingProgram_ || !options_.Contains(ioCleanup) || options_.Contains(ioDebug) ||
      ComponentState().Contains(csDesigning)) {
    return;
  }
  bool continueCleanup = true;
  if (OnBeforeCleanup) OnBeforeCleanup(this, continueCleanup);
  if (!continueCleanup) return;
  const std::string folder = GetProgramDirectory();
  for (int i = 0; i < presetupFiles_.Count(); ++i) {
    std::string name = presetupFiles_[i];
    name = name.substr(name.find_last_of('\\') == std::string::npos ? 0 : name.find_last_of('\\') + 1);
    try {
      Machine().DeleteFile(AddBackslash(folder) + name);
    } catch (const std::exception&) {
      // A file that cannot go stays; the rest of the clean-up still runs.
    }
  }
  // The batch erases only the installer and its own files; the folder goes only when
  // that leaves it empty (RMDIR refuses a folder with files). Every path is quoted.
  const std::string batch = CreateTempFileName(true, ".bat");
  try {
    RecordTemporary(batch);  // until it has run: it erases itself
  } catch (const std::exception&) {
    DeleteTemporary(batch);
    return;
  }
  const std::string pif = batch.substr(0, batch.size() - 4) + ".PIF";
  const std::string text = "ERASE \"" + Application().ExeName() + "\"\r\n" + "RMDIR \"" + RemoveBackslash(folder) +
                           "\"\r\n" + "ERASE \"" + pif + "\"\r\n" + "ERASE \"" + batch + "\"\r\n";
  std::ofstream out(Machine().HostPath(batch), std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // A batch that could not be written is not started: the files stay, nothing else goes.
  if (!out) {
    DeleteTemporary(batch);
    return;
  }
  cleanupBatchFile_ = batch;
  runCleanupBatch_ = true;
}

void TCustomInstall::ReadRemoteFileList() {
  auto* location = dynamic_cast<TCustomNetInstallLocation*>(netLocation_);
  if (location == nullptr) throw Exception(Format("Could not find a net install location for %s", {Name()}));
  const std::string list = CreateTempFileName(false);
  RecordTemporary(list);
  auto remove = [&] { DeleteTemporary(list); };
  std::vector<TFileListEntry> entries;
  try {
    location->DownloadFile("filelist.lst", list);
    // A cancel while the list comes ends the run as any cancelled download does.
    if (DownloadCancelled()) throw EAIUserAbort();
    entries = ReadFileList(list);
  } catch (...) {
    remove();
    throw;
  }
  remove();
  for (const TFileListEntry& entry : entries) {
    for (TCustomInstallFile* file : InstallFiles()) {
      if (AnsiSameText(file->Name(), entry.ComponentName)) {
        file->TakeFileListInfo(entry.FileSize, entry.FileDate, entry.Version);
        break;
      }
    }
  }
}

// ---- registration

void RegisterInstallClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterInstallFileClasses();
    RegisterInstallInformationClass();
    TClassBuilder<TBuildInfo>("TBuildInfo", "TPersistent")
        .Boolean("AddUninstallOnCreate", [](const TBuildInfo& b) { return b.AddUninstallOnCreate; },
                 [](TBuildInfo& b, bool v) { b.AddUninstallOnCreate = v; }, true)
        .String("AppName", [](const TBuildInfo& b) { return b.AppName; }, [](TBuildInfo& b, const std::string& v) { b.AppName = v; })
        .String("AppURL", [](const TBuildInfo& b) { return b.AppURL; }, [](TBuildInfo& b, const std::string& v) { b.AppURL = v; })
        .String("BuildDirectory", [](const TBuildInfo& b) { return b.BuildDirectory; },
                [](TBuildInfo& b, const std::string& v) { b.BuildDirectory = v; }, std::string("c:\\build"))
        .String("CredentialsFile", [](const TBuildInfo& b) { return b.CredentialsFile; },
                [](TBuildInfo& b, const std::string& v) { b.CredentialsFile = v; })
        .String("OCXName", [](const TBuildInfo& b) { return b.OCXName; },
                [](TBuildInfo& b, const std::string& v) { b.OCXName = v; }, std::string("dnsetup"))
        .String("PrivateKeyFile", [](const TBuildInfo& b) { return b.PrivateKeyFile; },
                [](TBuildInfo& b, const std::string& v) { b.PrivateKeyFile = v; })
        .Boolean("SignCode", [](const TBuildInfo& b) { return b.SignCode; }, [](TBuildInfo& b, bool v) { b.SignCode = v; },
                 false)
        .String("URLPath", [](const TBuildInfo& b) { return b.URLPath; }, [](TBuildInfo& b, const std::string& v) { b.URLPath = v; });
    TClassBuilder<TCustomInstall>("TCustomInstall", "TFileContainer")
        .Boolean("AutoMaximizeWindow", &TCustomInstall::AutoMaximizeWindow, &TCustomInstall::SetAutoMaximizeWindow, true)
        .Object("BuildInfo", [](TCustomInstall& i) { return &i.BuildInfo(); })
        .Binary("DialogThemeBitmap", &TCustomInstall::ThemeBitmap, &TCustomInstall::SetThemeBitmap)
        .StoredWhen([](const TCustomInstall& i) { return i.ThemeBitmap() != InstallThemeBitmap(); })
        .Enum<TDistributeType>("DistributeType", {"dtTraditional", "dtWeb", "dtTraditionalNet"},
                               &TCustomInstall::DistributeType, &TCustomInstall::SetDistributeType, dtTraditional)
        .Boolean("HideMainForm", &TCustomInstall::HideMainForm, &TCustomInstall::SetHideMainForm, false)
        .Object("Information", [](TCustomInstall& i) { return &i.Information(); })
        .Component("NetLocation", &TCustomInstall::NetLocation, &TCustomInstall::SetNetLocation)
        .Strings("PresetupFiles",
                 [](const TCustomInstall& i) {
                   std::vector<std::string> lines;
                   for (int n = 0; n < i.PresetupFiles().Count(); ++n) lines.push_back(i.PresetupFiles()[n]);
                   return lines;
                 },
                 [](TCustomInstall& i, const std::vector<std::string>& lines) {
                   TStringList list;
                   for (const std::string& line : lines) list.Add(line);
                   i.SetPresetupFiles(list);
                 })
        .Boolean("Reboot", &TCustomInstall::Reboot, &TCustomInstall::SetReboot, false)
        .Boolean("RunAutomatic", &TCustomInstall::RunAutomatic, &TCustomInstall::SetRunAutomatic, true)
        .Boolean("UseLoadingProgram", &TCustomInstall::UseLoadingProgram, &TCustomInstall::SetUseLoadingProgram, true)
        .Event<void(TObject*)>("OnAfterInitialized", [](TCustomInstall& i) -> auto& { return i.OnAfterInitialized; })
        .Event<void(TObject*)>("OnBeforeReadArchiveInfo", [](TCustomInstall& i) -> auto& { return i.OnBeforeReadArchiveInfo; })
        .Event<void(TObject*)>("OnAfterReadArchiveInfo", [](TCustomInstall& i) -> auto& { return i.OnAfterReadArchiveInfo; })
        .Event<void(TObject*)>("OnBeforeNotifyGoodInstall",
                               [](TCustomInstall& i) -> auto& { return i.OnBeforeNotifyGoodInstall; })
        .Event<void(TObject*)>("OnAfterNotifyGoodInstall", [](TCustomInstall& i) -> auto& { return i.OnAfterNotifyGoodInstall; })
        .Event<void(TObject*)>("OnBeforeNotifyBadInstall", [](TCustomInstall& i) -> auto& { return i.OnBeforeNotifyBadInstall; })
        .Event<void(TObject*)>("OnAfterNotifyBadInstall", [](TCustomInstall& i) -> auto& { return i.OnAfterNotifyBadInstall; })
        .Event<void(TObject*)>("OnFailedReboot", [](TCustomInstall& i) -> auto& { return i.OnFailedReboot; })
        .Event<void(TCustomInstall*, bool&)>("OnBeforeReboot", [](TCustomInstall& i) -> auto& { return i.OnBeforeReboot; })
        .Event<void(TCustomInstall*, TCustomInstallFile*, bool&)>("OnBeforeRunFile",
                                                                   [](TCustomInstall& i) -> auto& { return i.OnBeforeRunFile; })
        .Event<void(TCustomInstall*, bool&)>("OnBeforeShutdown", [](TCustomInstall& i) -> auto& { return i.OnBeforeShutdown; })
        .Event<void(TCustomInstall*, bool&)>("OnUserAbort", [](TCustomInstall& i) -> auto& { return i.OnUserAbort; })
        .Event<void(TCustomInstall*, bool&)>("OnBeforeCleanup", [](TCustomInstall& i) -> auto& { return i.OnBeforeCleanup; });
    TClassBuilder<TInstall>("TInstall", "TCustomInstall").Creatable();
    TClassBuilder<TInstallHostForm>("TInstallHostForm", "TComponent").Creatable();
    TClassBuilder<TInstallDataModule>("TInstallDataModule", "TComponent").Creatable();
  });
}
