// Install files: design rules, compress, copy, install with in-use replacement, help
// and shared-library registration, ActiveX registration and uninstall entries.
#include "installer/engine/cmp_TCustomInstallFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "installer/engine/ArchiveFileSystem.h"
#include "installer/engine/VersionBlock.h"
#include "installer/engine/ExecutableVersion.h"
#include "installer/engine/Uninstaller.h"
#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/FormReader.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/IniFile.h"
#include "platform/machine/MachineFolder.h"

// ---- globals

namespace {

// Held in a function so that the list exists at first use, even for a file constructed during
// static initialisation. It owns nothing: constructors add to it and the destructor removes.
std::vector<TCustomInstallFile*>& AllFiles() {
  static std::vector<TCustomInstallFile*> files;
  return files;
}

// One flag per possible UniqueID, true while a file holds that number. The second member records
// that the numbers handed out before loading have been cleared once; see Loaded.
struct UniqueIDTable {
  std::array<bool, UniqueIDCount> inUse{};
  bool resetByFirstLoaded = false;
};

UniqueIDTable& UniqueIDs() {
  static UniqueIDTable table;
  return table;
}

// Removes each occurrence and does nothing when the file is not in the list, so the destructor can
// call it for both lists without asking.
void Erase(std::vector<TCustomInstallFile*>& list, TCustomInstallFile* file) {
  list.erase(std::remove(list.begin(), list.end(), file), list.end());
}

constexpr char kHelpKey[] = "\\SOFTWARE\\Microsoft\\Windows\\Help";
constexpr char kSharedDLLsKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr char kBlankDestination[] =
    "Cannot compress,copy, or install the following file because it's destination directory is blank. File is :%s";
constexpr char kBlankArchive[] =
    "Cannot either compress or decompress the following file because it's archive file property is blank. File is "
    ":%s";

// The folder is cut off first so that a dot in it is not taken for an extension: "C:\v1.2\readme"
// gives "". The last dot counts, so "a.b.ocx" gives ".OCX".
std::string UpperExtension(const std::string& fileName) {
  const std::string name = ArchiveFilePart(fileName);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : AnsiUpperCase(name.substr(dot));
}

// Expects the upper-case form that UpperExtension returns, dot included; ".dll" would not match.
bool IsLibraryExtension(const std::string& ext) {
  if (ext.size() != 4) return false;
  for (const char* known : {".DLL", ".OCX", ".BLL", ".EXE"}) {
    if (ext == known) return true;
  }
  return false;
}

// Web distributions are always network ones and traditional ones never are; for the other types
// the file's own Net setting decides.
bool NetworkDistribution(bool net) {
  const TDistributeType type = CurrentDistributeType();
  return type == dtWeb || (type != dtTraditional && net);
}

// Gives "" when there is no current install or it is not file related. DoInstall and
// ReadFromArchive compare with this name to see whether the shared compressor may be used.
std::string InstallArchiveName() {
  auto* install = dynamic_cast<TFileRelated*>(CurrentInstall());
  return install != nullptr ? install->GetArchiveFileName() : std::string();
}

}  // namespace

const std::vector<TCustomInstallFile*>& InstallFiles() { return AllFiles(); }

// Files whose ActiveX registration failed while StopOnActiveXError was off. The pointers are not
// owned; the destructor takes a file out so that none is left dangling.
std::vector<TCustomInstallFile*>& FailedActiveXFiles() {
  static std::vector<TCustomInstallFile*> files;
  return files;
}

// Returned by reference so that callers can switch it. While true a failed registration is thrown
// on; when false FinishInstall notes the file and goes on.
bool& StopOnActiveXError() {
  static bool stop = true;
  return stop;
}

TDnwlCompress& SharedCompress() {
  // Never freed: install files owned by forms that outlive main may still detach from it.
  static auto* compress = new TDnwlCompress(nullptr);
  return *compress;
}


// ---- construction

TCustomInstallFile::TCustomInstallFile(TComponent* owner) : TFileRelated(owner) {
  SetProcessWithContainer(true);
  SetInclude(true);
  SetNet(false);
  AllFiles().push_back(this);
  UniqueIDTable& ids = UniqueIDs();
  // Takes the lowest free number: with 0, 1 and 3 in use the new file gets 2. When all are taken,
  // uniqueID_ keeps its initial value.
  for (int i = 0; i < UniqueIDCount; ++i) {
    if (!ids.inUse[static_cast<std::size_t>(i)]) {
      uniqueID_ = i;
      ids.inUse[static_cast<std::size_t>(i)] = true;
      break;
    }
  }
}

TCustomInstallFile::TCustomInstallFile(TComponent* owner, const std::string& path) : TCustomInstallFile(owner) {
  // The folder is set before the name, so that when the name is applied the check of the version
  // resource already sees the complete source path.
  SetIncludeFromDir(RemoveBackslash(ArchiveFolderPart(path)));
  SetFileName(ArchiveFilePart(path));
}

TCustomInstallFile::TCustomInstallFile(TComponent* owner, TInstallContainer* container, const std::string& path)
    : TCustomInstallFile(owner, path) {
  // Done last because the duplicate check needs folder and name. If it throws, the delegated
  // constructor has already finished, so the destructor runs and takes the file off the global
  // list again.
  SetContainer(container);
}

// Drops the pointers held in the global lists and frees the number for the next file. The range
// test covers a file that never got a valid number.
TCustomInstallFile::~TCustomInstallFile() {
  Destroying();
  Erase(FailedActiveXFiles(), this);
  Erase(AllFiles(), this);
  if (uniqueID_ >= 0 && uniqueID_ < UniqueIDCount) UniqueIDs().inUse[static_cast<std::size_t>(uniqueID_)] = false;
}

// Stores the number without touching the table; Loaded marks it as used once the streamed value is
// in place.
void TCustomInstallFile::SetUniqueID(int id) {
  if (id < 0 || id >= UniqueIDCount) throw IECustomInstallFile("%d is not a valid UniqueID", {id});
  uniqueID_ = id;
}

void TCustomInstallFile::Loaded() {
  TFileRelated::Loaded();
  UniqueIDTable& ids = UniqueIDs();
  // Constructors have handed out provisional numbers that streaming then replaced. The first file
  // to finish loading clears the table and each loaded file marks its own number. Three files
  // constructed as 0, 1, 2 and streamed as 5, 7, 9 leave just 5, 7 and 9 marked.
  if (!ids.resetByFirstLoaded) {
    ids.inUse.fill(false);
    ids.resetByFirstLoaded = true;
  }
  ids.inUse[static_cast<std::size_t>(uniqueID_)] = true;
}

// ---- design rules

void TCustomInstallFile::SetActiveX(bool value) {
  // The pattern of all the setters below: while a form loads, the value is stored as it is,
  // because properties arrive one by one and the rules would override values already saved.
  // Otherwise the new value goes through ApplyFileProperties with the current values of the
  // others.
  if (IsLoading()) {
    activeX_ = value;
    return;
  }
  ApplyFileProperties(Container(), includeFromDir_, value, fileType_, DestDirType(), destName_, DestDir(), fileName_);
}

void TCustomInstallFile::SetDestName(const std::string& value) {
  if (IsLoading()) {
    destName_ = value;
    return;
  }
  ApplyFileProperties(Container(), includeFromDir_, activeX_, fileType_, DestDirType(), value, DestDir(), fileName_);
}

// Outside loading, a new name also replaces DestName and starts detection of help files and
// ActiveX again, so a different DestName must be set after the file name.
void TCustomInstallFile::SetFileName(const std::string& value) {
  if (IsLoading()) {
    fileName_ = value;
    return;
  }
  ApplyFileProperties(Container(), includeFromDir_, activeX_, fileType_, DestDirType(), destName_, DestDir(), value);
}

void TCustomInstallFile::SetFileType(TInstallFileType value) {
  if (IsLoading()) {
    fileType_ = value;
    return;
  }
  ApplyFileProperties(Container(), includeFromDir_, activeX_, value, DestDirType(), destName_, DestDir(), fileName_);
}

// A new folder means another source file, even under the same name, so the ActiveX and help
// settings are detected again.
void TCustomInstallFile::SetIncludeFromDir(const std::string& value) {
  if (IsLoading()) {
    includeFromDir_ = value;
    return;
  }
  ApplyFileProperties(Container(), value, activeX_, fileType_, DestDirType(), destName_, DestDir(), fileName_);
}

// For the application-specific, vendor-shared and system-wide types the type decides the folder,
// so a value given here is replaced again by the rules.
void TCustomInstallFile::SetDestDir(const std::string& value) {
  if (IsLoading()) {
    TFileRelated::SetDestDir(value);
    return;
  }
  ApplyFileProperties(Container(), includeFromDir_, activeX_, fileType_, DestDirType(), destName_, value, fileName_);
}

void TCustomInstallFile::SetDestDirType(TCustomPathSpecifier* value) {
  if (IsLoading()) {
    TFileRelated::SetDestDirType(value);
    return;
  }
  ApplyFileProperties(Container(), includeFromDir_, activeX_, fileType_, value, destName_, DestDir(), fileName_);
}

// Null detaches the file and skips the duplicate check; the other rules still run.
void TCustomInstallFile::SetContainer(TInstallContainer* value) {
  if (IsLoading()) {
    TFileRelated::SetContainer(value);
    return;
  }
  ApplyFileProperties(value, includeFromDir_, activeX_, fileType_, DestDirType(), destName_, DestDir(), fileName_);
}

// One place for the rules that tie the design properties together. The arguments are the
// wished-for state and the members still hold the old one, so a comparison of the two tells what
// changed. The refusals come first, before a member is altered; the main fields are stored at the
// end.
void TCustomInstallFile::ApplyFileProperties(TInstallContainer* container, const std::string& includeFromDir,
                                             bool activeX, TInstallFileType fileType,
                                             TCustomPathSpecifier* destDirType, const std::string& destName,
                                             const std::string& destDir, const std::string& fileName) {
  auto* fileContainer = dynamic_cast<TFileContainer*>(container);
  if (container != nullptr && fileContainer == nullptr) {
    throw IECustomInstallFile(
        "The following TInstallFile component %s requires the Container property to be a component descended from "
        "the TFileContainer component",
        {Name()});
  }
  // Looks for a duplicate when the container or the source changes, as other properties cannot
  // cause one. Finding this file itself is no conflict.
  if (fileContainer != nullptr &&
      (container != Container() || fileName != fileName_ || includeFromDir != includeFromDir_)) {
    const std::string source = AddBackslash(includeFromDir) + fileName;
    TCustomInstallFile* found = fileContainer->FindFile(source);
    if (found != nullptr && found != this) throw IEfcDuplicateFile("There is already a file with the name :%s", {source});
  }
  std::string newDestName = destName;
  // DestName follows a changed file name, even when the two differed before; a blank name leaves
  // DestName alone.
  if (fileName != fileName_ && !Trim(fileName).empty()) newDestName = fileName;
  const std::string ext = UpperExtension(fileName);
  // Detection runs for a changed source and then overrides the activeX argument: ".OCX" is taken
  // as ActiveX, other files are asked through their version resource. A setter that leaves the
  // source alone keeps the caller's choice.
  if (fileName != fileName_ || includeFromDir != includeFromDir_) {
    registerAsHelp_ = ext == ".HLP" || ext == ".CNT";
    if (ext == ".OCX") {
      activeX = true;
    } else {
      // The file's own version resource may ask for registration.
      const std::string oldDir = includeFromDir_, oldName = fileName_;
      // IsOLESelfRegister reads the path from the members, so the new path is lent to them for the
      // call. The old values return afterwards, because later steps still compare against them.
      includeFromDir_ = includeFromDir;
      fileName_ = fileName;
      try {
        activeX = IsOLESelfRegister();
      } catch (const std::exception&) {
        activeX = false;
      }
      includeFromDir_ = oldDir;
      fileName_ = oldName;
    }
  }
  // Acts when ActiveX goes from off to on; switching it off leaves the file type as it is.
  if (activeX && activeX != activeX_) fileType = iftSystemWideDLL;
  // Moving a library or program to the Windows or BDE folder makes it overwrite by version and
  // date; moving it to the system folder makes it a system-wide DLL, and the type rules below do
  // the rest.
  if (destDirType != DestDirType() && IsLibraryExtension(ext)) {
    if (dynamic_cast<TpsWindow*>(destDirType) != nullptr || dynamic_cast<TpsBDEDLL*>(destDirType) != nullptr) {
      overwriteMode_ = TOverwriteType::owVersionDate;
    } else if (dynamic_cast<TpsSystem*>(destDirType) != nullptr) {
      fileType = iftSystemWideDLL;
    }
  }
  // Runs on a change of type alone, so an OverwriteMode chosen afterwards survives later edits of
  // other properties. Going back to iftNormal leaves the mode and the counter setting as they are.
  if (fileType != fileType_) {
    switch (fileType) {
      case iftJustADLL:
      case iftApplicationSpecificDLL:
        overwriteMode_ = TOverwriteType::owVersionDate;
        break;
      case iftVendorSharedDLL:
      case iftSystemWideDLL:
        updateDLLCounter_ = true;
        overwriteMode_ = TOverwriteType::owVersionDate;
        break;
      case iftNormal:
        break;
    }
  }
  std::string newDestDir = destDir;
  // The base class setters are named explicitly; this class's own would come back into
  // ApplyFileProperties.
  if (destDirType != DestDirType()) TFileRelated::SetDestDirType(destDirType);
  if (container != Container()) TFileRelated::SetContainer(container);
  if (container != nullptr || destDirType != DestDirType()) {
    // A container change may have reset DestDir; an explicit one wins.
    if (destDir != DestDir() && !destDir.empty()) newDestDir = destDir;
  }
  TStandardPathSpecList* standard = StandardPathSpecifiers();
  // The type has the last word on the destination: a vendor-shared DLL goes to "\System" below the
  // common files folder whatever DestDir said. Without the standard specifiers the folder text
  // changes but the specifier stays.
  switch (fileType) {
    case iftApplicationSpecificDLL:
      newDestDir = "\\System";
      if (standard != nullptr) TFileRelated::SetDestDirType(standard->FindSpecifier<TpsMainInstall>());
      break;
    case iftVendorSharedDLL:
      newDestDir = "\\System";
      if (standard != nullptr) TFileRelated::SetDestDirType(standard->FindSpecifier<TpsCommonFiles>());
      break;
    case iftSystemWideDLL:
      newDestDir.clear();
      if (standard != nullptr) TFileRelated::SetDestDirType(standard->FindSpecifier<TpsSystem>());
      break;
    default:
      break;
  }
  includeFromDir_ = includeFromDir;
  fileName_ = fileName;
  TFileRelated::SetDestDir(newDestDir);
  destName_ = newDestName;
  fileType_ = fileType;
  activeX_ = activeX;
}

// ---- paths

std::string TCustomInstallFile::GetTargetPath() { return AddBackslash(GetFullDestDir()) + destName_; }

// Used to read the file at build time, and again in Extract to name the wanted entry, so it has to
// be the same path in both places.
std::string TCustomInstallFile::SourcePath() const { return AddBackslash(includeFromDir_) + fileName_; }

// The modes that compare version or date count as having an archive of their own. DoInstall
// downloads such a file after the comparison has decided to replace the target, so a kept file
// costs no transfer.
bool TCustomInstallFile::HasOwnArchive() const {
  return HasOwnNetLocation() || overwriteMode_ == TOverwriteType::owVersion ||
         overwriteMode_ == TOverwriteType::owDate || overwriteMode_ == TOverwriteType::owVersionDate;
}

// During extraction from a network distribution the name is that of a local copy: first the file's
// own archive, then the container's, using its recorded file when LocalArchive is blank. Extract
// sets the install pass before asking, because outside it the configured name is returned.
std::string TCustomInstallFile::GetArchiveFileName() {
  if (NetworkDistribution(Net()) && currentPass_ == passInstall) {
    if (HasOwnArchive() && IsArchiveAvailable()) return LocalArchive();
    auto* container = dynamic_cast<TFileContainer*>(Container());
    if (container != nullptr && container->IsArchiveAvailable()) {
      return !Trim(container->LocalArchive()).empty() ? container->LocalArchive()
                                                       : container->RecordedLocalFile().value_or("");
    }
  }
  return TFileRelated::GetArchiveFileName();
}

// Called before folders are made or files written, since a blank folder would leave the target
// path without a proper location.
void TCustomInstallFile::CheckDestination() {
  if (Trim(GetFullDestDir()).empty()) throw IECustomInstallFile(kBlankDestination, {Name()});
}

void TCustomInstallFile::AbortInstall() { throw EAIUserAbort(); }


// ---- passes

void TCustomInstallFile::RunPass(TPass pass) {
  // Resets the pass on each way out, a throw included, so that a later ReportStatus or
  // GetArchiveFileName does not act on a stale one.
  const TScopeExit endPass([this] { currentPass_ = passNone; });
  switch (pass) {
    case passCompress: Compress(); break;
    case passInstall: TFileRelated::Process(); break;
    case passCopy: Copy(); break;
    case passNone: break;
  }
}

// Frame for compressing and copying. The pass is cleared before PassEnded is sent, and the event
// goes out after success, skip and failure alike, so listeners can close what they opened.
void TCustomInstallFile::RunFilePass(TPass pass, const std::function<void()>& body) {
  currentPass_ = pass;
  try {
    body();
  } catch (const EAbort&) {
    // A skipped file: the pass goes on with the next one.
  } catch (...) {
    currentPass_ = passNone;
    BroadcastEvent(this, TInstallEvent::PassEnded, nullptr);
    throw;
  }
  currentPass_ = passNone;
  BroadcastEvent(this, TInstallEvent::PassEnded, nullptr);
}

// The before-handlers run ahead of the Include test, so a handler can still exclude the file. An
// excluded file leaves through EAbort, which RunFilePass swallows, and keeps its old archive
// state.
void TCustomInstallFile::Compress() {
  RunFilePass(passCompress, [this] {
    if (OnBeforeCompress) OnBeforeCompress(this);
    InformContainer<TInfoEvent::BeforeCompress>(this);
    const std::string archive = Trim(GetArchiveFileName());
    if (archive.empty()) throw IECustomInstallFile(kBlankArchive, {fileName_});
    if (!Include()) throw EAbort("excluded");
    TDnwlCompress& compress = SharedCompress();
    compress.Files->ForceDirectories(ArchiveFolderPart(archive));
    compress.SetCompressedFile(archive);
    compress.OnAborted = [this](TObject*) { AbortInstall(); };
    compress.OnStatus = [this](TDnwlCompress& c, const TlzhFileStats& s) { ReportStatus(c, s); };
    TStringList files;
    files.Add(SourcePath());
    compress.SetFilesToProcess(files);
    {
      // The callbacks hold this object's address and the shared compressor outlives it, so they
      // are removed even when Add throws; otherwise a later run would report to the wrong or a
      // destroyed file.
      const TScopeExit detach([&compress] {
        compress.OnAborted = nullptr;
        compress.OnStatus = nullptr;
      });
      // The entry carries the UniqueID, by which ReadFromArchive finds it again; changing the
      // number after a build breaks that link.
      compress.Add(AddToArchive(), uniqueID_);
    }
    AppendCompressOrder(Format("CompName: %s, File: %s", {Name(), fileName_}));
    // Set after Add has succeeded; build mode puts just the files in this state on its network
    // list.
    archiveState_ = 2;
    if (OnAfterCompress) OnAfterCompress(this);
    InformContainer<TInfoEvent::AfterCompress>(this);
  });
}

void TCustomInstallFile::Copy() {
  RunFilePass(passCopy, [this] {
    if (OnBeforeCopy) OnBeforeCopy(this);
    InformContainer<TInfoEvent::BeforeCopy>(this);
    // Tested after the handlers, as in Compress, and before the destination check, so an excluded
    // file may have a blank destination.
    if (!Include()) throw EAbort("excluded");
    CheckDestination();
    TDnwlCompress& compress = SharedCompress();
    compress.Files->ForceDirectories(GetFullDestDir());
    compress.OnStatus = [this](TDnwlCompress& c, const TlzhFileStats& s) { ReportStatus(c, s); };
    compress.Overwrite = overwriteMode_;
    {
      const TScopeExit detach([&compress] { compress.OnStatus = nullptr; });
      compress.CopyFile(SourcePath(), GetTargetPath());
    }
    if (OnAfterCopy) OnAfterCopy(this);
    InformContainer<TInfoEvent::AfterCopy>(this);
  });
}

// Decides between keeping and replacing the target, fetches a network archive if one is needed,
// picks a compressor and hands over to Extract. A kept file still goes through FinishInstall and
// the installed events, so registration and progress stay complete.
void TCustomInstallFile::DoInstall() {
  // Cleared at the start because the same object can be installed more than once, and
  // FinishInstall would act on the old in-use state.
  targetInUse_ = false;
  inUseName_.clear();
  try {
    InformContainer<TInfoEvent::BeforeInstall>(this);
    if (OnBeforeInstall) OnBeforeInstall(this);
  } catch (const EAbort&) {
    // Skipped: the container counts it as done; the abort ends this object's processing
    // quietly, so nothing is recorded for the uninstaller.
    InformContainer<TInfoEvent::Skipped>(this);
    throw;
  }
  CheckDestination();
  const std::string target = GetTargetPath();
  // Compares the packed file's version and date with the target, so version_ and fileDate_ must
  // have been read before. Results 0 and 2 lead to replacing; any other value keeps the target.
  const std::uint8_t decision = TVersionResource::IsFileNewerByInfo(version_, target, overwriteMode_, fileDate_);
  replaceTarget_ = decision == 0 || decision == 2;
  if (replaceTarget_) {
    // A handler may throw EAbort from OnReplacing to save the existing file; that turns the
    // decision to keep and does not skip the file's remaining steps.
    try {
      ReplaceExisting();
    } catch (const EAbort&) {
      replaceTarget_ = false;
    }
  }
  if (!replaceTarget_) {
    InformContainer<TInfoEvent::Kept>(this);
    FinishInstall();
    if (OnAfterInstall) OnAfterInstall(this);
    InformContainer<TInfoEvent::Installed>(this);
    TFileRelated::DoInstall();
    return;
  }
  // A local copy recorded earlier is taken up here, before the choice of archive below.
  if (std::optional<std::string> recorded = RecordedLocalFile()) SetLocalArchive(*recorded);
  std::unique_ptr<TDnwlCompress> own;
  TDnwlCompress* compress = nullptr;
  // The shared compressor serves the install's own archive. A downloaded or otherwise different
  // archive gets a private one, which lives until Extract returns, so the shared one need not
  // change files.
  if (NetworkDistribution(Net())) {
    auto* container = dynamic_cast<TFileContainer*>(Container());
    if (HasOwnArchive()) {
      Download();
    } else if (container != nullptr && !container->IsArchiveAvailable()) {
      // Fetched when the container has no local archive yet, so the first of its files causes the
      // download and the following ones use the result.
      container->Download();
    }
    own = std::make_unique<TDnwlCompress>(nullptr);
  } else if (AnsiSameText(GetArchiveFileName(), InstallArchiveName())) {
    compress = &SharedCompress();
  } else {
    own = std::make_unique<TDnwlCompress>(nullptr);
  }
  if (own) compress = own.get();
  Extract(*compress);
}

// Unpacks the file and finishes its installation. Whatever happens, the callbacks are removed, the
// pass is cleared and PassEnded is sent.
void TCustomInstallFile::Extract(TDnwlCompress& compress) {
  AppendInstallOrder(Format("CompName: %s, File: %s", {Name(), fileName_}));
  currentPass_ = passInstall;
  // Besides removing callbacks that point to this file, it passes a cancel on: an abort seen by a
  // private compressor is copied to the shared one, where it can be seen after the private one is
  // gone.
  auto detach = [&] {
    compress.OnNewDisk = nullptr;
    compress.OnStatus = nullptr;
    compress.OnAborted = nullptr;
    if (compress.Abort) SharedCompress().Abort = true;
  };
  try {
    MakeDestinationFolders(compress);
    const std::string archive = Trim(GetArchiveFileName());
    if (archive.empty()) throw IECustomInstallFile(kBlankArchive, {fileName_});
    compress.SetCompressedFile(archive);
    compress.ExtractDirectory = GetFullDestDir();
    // While the old target is in use the new file goes to its temporary name.
    compress.DestFileName = inUseName_.empty() ? destName_ : inUseName_;
    compress.Overwrite = overwriteMode_;
    compress.OnAborted = [this](TObject*) { AbortInstall(); };
    compress.OnNewDisk = [this](TDnwlCompress& c, int disk, std::string& path) { AskForDisk(c, disk, path); };
    compress.OnStatus = [this](TDnwlCompress& c, const TlzhFileStats& s) { ReportStatus(c, s); };
    TStringList files;
    // The entry is looked up by its path on the build machine; that path need not exist here.
    files.Add(SourcePath());
    compress.SetFilesToProcess(files);
    compress.Extract();
    // The swap is registered only now that the new file is complete, so the restart
    // never removes the old file for a new one that is not there.
    if (targetInUse_) RegisterSwapAtRestart();
    FinishInstall();
    if (OnAfterInstall) OnAfterInstall(this);
    InformContainer<TInfoEvent::Installed>(this);
    TFileRelated::DoInstall();
  } catch (...) {
    detach();
    currentPass_ = passNone;
    // An error from a listener must not replace the one being handled, so it just marks the
    // compressor as aborted and the first error is thrown on.
    try {
      BroadcastEvent(this, TInstallEvent::PassEnded, nullptr);
    } catch (...) {
      compress.Abort = true;
    }
    throw;
  }
  detach();
  // Here no earlier error is under way, so a failing listener is itself the failure: the
  // compressor is marked and the exception passed on.
  try {
    BroadcastEvent(this, TInstallEvent::PassEnded, nullptr);
  } catch (...) {
    compress.Abort = true;
    currentPass_ = passNone;
    throw;
  }
  currentPass_ = passNone;
}

// Folders about to be created are recorded for the uninstaller before they are made, because
// afterwards they could not be told from those that existed already.
void TCustomInstallFile::MakeDestinationFolders(TDnwlCompress& compress) {
  const std::string folder = RemoveBackslash(GetFullDestDir());
  if (CurrentInstall() != nullptr && Uninstall()) {
    std::vector<std::string> missing;
    try {
      // Climbs from the target to the first existing folder. For "C:\App\Data\Img" with just
      // "C:\App" present it collects Img and then Data. The parent test below stops at a root,
      // whose parent is itself.
      for (std::string f = folder; !f.empty() && !Machine().Exists(f);) {
        missing.push_back(f);
        const std::string parent = RemoveBackslash(ArchiveFolderPart(f));
        if (parent == f) break;
        f = parent;
      }
    } catch (const EMachinePath&) {
      missing.clear();  // the folder cannot be made either: the extraction reports it
    }
    const std::string key = ProductUninstallKey();
    // Walked backwards so that parents are recorded before their children: Data, then Img.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) RecordCreatedFolder(key, *it);
  }
  compress.Files->ForceDirectories(folder);
}

// The notifications come first and may throw EAbort, before a temporary name is chosen. When the
// target is in use, the new file will be unpacked beside it and swapped in at restart.
void TCustomInstallFile::ReplaceExisting() {
  if (OnReplacing) OnReplacing(this);
  BroadcastEvent<TInstallEvent::Replacing>(this, this);
  InformContainer<TInfoEvent::Replacing>(this);
  replaceTarget_ = true;
  const std::string target = GetTargetPath();
  MachineFolder& machine = Machine();
  // A target that could be deleted is replaced by the extraction's rename; it is not
  // deleted first.
  if (!machine.Exists(target) || !machine.IsInUse(target)) return;
  targetInUse_ = true;
  const std::string folder = AddBackslash(GetFullDestDir());
  // Replaces the extension by the first free number: for "core.dll" with "core.1" present it takes
  // "core.2". Staying in the target's folder lets the later swap be a plain rename.
  for (int n = 1;; ++n) {
    const std::string candidate = ArchiveChangeExt(destName_, "." + std::to_string(n));
    if (!machine.Exists(folder + candidate)) {
      inUseName_ = candidate;
      break;
    }
  }
}

// Arranges for the new file to take the old one's place at restart. In order: WININIT.INI on
// platform 1, else the system's move on restart, else a batch file run once. The restart is
// requested in each case.
void TCustomInstallFile::RegisterSwapAtRestart() {
  const std::string target = GetTargetPath();
  const std::string temp = AddBackslash(GetFullDestDir()) + inUseName_;
  // Short names are preferred for WININIT.INI and the batch file; if none can be had the long one
  // is used.
  std::string shortTarget = GetShortPath(target);
  if (shortTarget.empty()) shortTarget = target;
  const std::string shortNew = AddBackslash(ArchiveFolderPart(shortTarget)) + inUseName_;
  const TInstallServices& services = InstallServices();
  if (services.setReboot) services.setReboot();
  if (GetWindowsPlatform() == 1) {
    MachineFolder& machine = Machine();
    const std::filesystem::path ini = machine.HostPath(AddBackslash(GetWindowsDir()) + "WININIT.INI");
    IniFile file = IniFile::Load(ini);
    // The [Rename] section lists target=source lines. Loading the file first and saving it whole
    // keeps the renames that other files or programs have entered.
    file.Write("Rename", shortTarget, shortNew);
    file.Save(ini);
    return;
  }
  if (InstallSystem().MoveFileOnRestart(temp, target)) return;
  if (CurrentInstall() == nullptr) return;
  const std::string batch = CreateTempFileName(true, ".bat");
  {
    // Short names hold no blanks; where this machine keeps long ones, a name with blanks
    // is quoted so the command still sees one word.
    auto word = [](const std::string& path) {
      return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
    };
    // For "C:\APP\CORE.DLL" the lines are "erase C:\APP\CORE.DLL" and "move C:\APP\core.1
    // C:\APP\CORE.DLL". The erase comes first to free the name for the move.
    const std::string text =
        "erase " + word(shortTarget) + "\r\nmove " + word(shortNew) + " " + word(shortTarget) + "\r\n";
    MachineFileWriter writer(Machine(), batch);
    // A short write stops here, before the batch is registered, so a half-written one is not run
    // at the restart.
    if (writer.Write(text.data(), text.size()) != text.size()) throw EMachineError("The disk is full: " + batch);
    writer.Close();
  }
  Unfinished(batch, 1);
  if (!AddRunOnce("DornwellBatFile", batch, true)) {
    throw IECustomInstallFile(
        "%s cannot register a routine in the register to move the files after the computer is reboot",
        {Name(), batch});
  }
}

// Does nothing when no service is installed, so files can also be used without a running setup.
// Kind 1 goes with a batch file's path and kind 0 with a component name.
void TCustomInstallFile::Unfinished(const std::string& name, int kind) {
  const TInstallServices& services = InstallServices();
  if (services.addUnfinished) services.addUnfinished(name, kind);
}

// The steps common to kept and unpacked files. The help entry and the counter do not need the file
// loaded and are done at once; ActiveX registration needs the new file in place.
void TCustomInstallFile::FinishInstall() {
  // The value is named after the file in upper case and holds its folder, which is how the help
  // system finds it.
  if (registerAsHelp_) WriteRegString(hkLocalMachine, kHelpKey, AnsiUpperCase(destName_), GetFullDestDir());
  if (updateDLLCounter_) UpdateSharedCount();
  // The target path still leads to the old file until the restart, so registering now would
  // register that one. The component is noted as unfinished instead; AfterReboot does the
  // registration.
  if (targetInUse_ && CurrentInstall() != nullptr) {
    Unfinished(Name(), 0);
  } else if (activeX_) {
    try {
      RegisterActiveX();
    } catch (...) {
      // With stopping off, the error ends here and the file is noted once, even if it fails again
      // in a later run.
      if (StopOnActiveXError()) throw;
      std::vector<TCustomInstallFile*>& failed = FailedActiveXFiles();
      if (std::find(failed.begin(), failed.end(), this) == failed.end()) failed.push_back(this);
    }
  }
}

// Repeats nothing but the registration: help entry and shared count were written by FinishInstall
// before the restart, and counting again would make the count too high.
void TCustomInstallFile::AfterReboot() {
  if (activeX_) RegisterActiveX();
}

// ---- progress and disks

void TCustomInstallFile::ReportStatus(TDnwlCompress& /*compress*/, const TlzhFileStats& stats) {
  // One set of figures goes out three ways: to this file's own event, to all listeners and to the
  // container. The parameter is a local object passed by address, so receivers must not keep it.
  TFileStatusParameter param;
  param.FileBytesDone = stats.FileDone;
  param.FilePercentDone = stats.FilePercent;
  param.FileName = fileName_;
  param.Status() = stats;
  param.ContainerBytesDone = stats.TotalDone;
  param.ContainerPercentDone = stats.TotalPercent;
  if (OnStatus) OnStatus(this, stats.FilePercent, stats.TotalPercent);
  BroadcastEvent<TInstallEvent::FileStatus>(this, &param);
  TNoticeList list{this, &param};
  // Anything other than compressing or copying is reported as installing.
  if (currentPass_ == passCompress) {
    InformContainer<TInfoEvent::CompressStatus>(&list);
  } else if (currentPass_ == passCopy) {
    InformContainer<TInfoEvent::CopyStatus>(&list);
  } else {
    InformContainer<TInfoEvent::InstallStatus>(&list);
  }
}

// Asks for the next disk of a spanned archive. The tag serves as an answer flag: it starts at 0,
// and a listener that has dealt with the request sets it to something else.
void TCustomInstallFile::AskForDisk(TDnwlCompress& compress, int diskNumber, std::string& path) {
  SetTag(0);
  TDiskParameter param;
  param.NewDisk = diskNumber;
  param.Path = RemoveBackslash(ArchiveFolderPart(GetArchiveFileName()));
  TNoticeList list{this, &param};
  // The path goes by reference, so a handler can name another folder; the value left after all
  // three notifications is the one used.
  if (OnNewDisk) OnNewDisk(this, diskNumber, param.Path);
  BroadcastEvent<TInstallEvent::NewDisk>(this, &list);
  InformContainer<TInfoEvent::NewDisk>(&list);
  // The built-in question appears when there is no handler and the tag is still 0. Refusing it
  // sets Abort, which Extract passes on to the shared compressor.
  if (!OnNewDisk && Tag() == 0) {
    if (!InstallSystem().AskForDisk(TranslateIExceptionText("Please insert disk #%d"), diskNumber)) {
      compress.Abort = true;
    }
  }
  path = RemoveBackslash(param.Path);
  try {
    // The folder is remembered in the main archive specifier, which is shared, so it does not stay
    // with this file alone.
    if (PathSpecifiers() != nullptr) PathSpecifiers()->FindSpecifier<TpsMainArchiveFile>()->DiskFolder = path;
  } catch (const std::exception&) {
    // Without a main archive specifier the folder is simply not remembered.
  }
  SetTag(0);
}

// ---- file information

void TCustomInstallFile::ReadInfoFromArchive() {
  // During an installation the information is read once; at design time it is read again on each
  // call, since the archive may have been rebuilt.
  if (IsInstallRunning() && ArchiveInfoRead()) return;
  const TDistributeType type = CurrentDistributeType();
  if (type == dtTraditional || (type == dtTraditionalNet && !Net())) {
    ReadFromArchive(GetArchiveFileName());
    return;
  }
  // For network files the file's own local archive is preferred. If it is not there the
  // container's is tried, and without a suitable container that is an error.
  if (HasOwnArchive() && IsArchiveAvailable()) {
    ReadFromArchive(LocalArchive());
    return;
  }
  auto* container = dynamic_cast<TFileContainer*>(Container());
  if (container == nullptr) {
    throw IECustomInstallFile(
        "%s cannot perform ReadInfoFromArchive because either no container is assigned or the container is not "
        "TFileContainer",
        {Name()});
  }
  // When the container's archive is not there yet, nothing is read and the information stays
  // marked as unread, so a later call can try again.
  if (container->IsArchiveAvailable()) ReadFromArchive(container->LocalArchive());
}

void TCustomInstallFile::ReadFromArchive(const std::string& path) {
  if (Trim(path).empty()) throw IECustomInstallFile(kBlankArchive, {fileName_});
  std::unique_ptr<TDnwlCompress> own;
  TDnwlCompress* compress = &SharedCompress();
  // A foreign archive gets a private compressor, so the shared one keeps the install archive it
  // has open.
  if (!AnsiSameText(path, InstallArchiveName())) {
    own = std::make_unique<TDnwlCompress>(nullptr);
    compress = own.get();
  }
  compress->SetCompressedFile(path);
  // Looked up by UniqueID and not by name, so it does not depend on the order of entries or on
  // equal names.
  const int index = compress->IndexOfUniqueID(uniqueID_);
  const TlzhFileStats stats = compress->GetFileStats(index);
  compressedSize_ = stats.Header.CompressedSize;
  fileDate_ = stats.Header.FileDate;
  fileSize_ = stats.Header.FileSize;
  // Cut to 20 characters, the width of the version field in WriteFileListRecord.
  version_ = stats.Header.Version.substr(0, 20);
  SetArchiveInfoRead(true);
}

// Reads the same details from the source file itself, for use before an archive exists. A missing
// file, one that cannot be opened and one without a date all give the same error.
void TCustomInstallFile::ReadInfoFromFile() {
  const std::string path = SourcePath();
  TArchiveFileSystem& files = DefaultArchiveFileSystem();
  std::unique_ptr<TStream> stream = files.FileExists(path) ? files.OpenRead(path) : nullptr;
  TDateTime date = 0;
  if (stream == nullptr || !files.GetFileDate(path, date)) {
    throw IECustomInstallFile("Could not open or find the following file when trying to read the Size, Date, and Version :%s",
                              {path});
  }
  fileDate_ = date;
  fileSize_ = static_cast<std::int32_t>(stream->Size());
  TVersionResource& reader = SharedVersionResource();
  reader.SetFileName(path);
  version_ = reader.VersionInfo().FileVersion.substr(0, 20);
}

// The presence of the OLESelfRegister string is enough; its content is not looked at. A path
// unknown to this machine, a file without a version block and a block without a translation all
// count as no.
bool TCustomInstallFile::IsOLESelfRegister() {
  std::filesystem::path host;
  try {
    host = Machine().HostPath(SourcePath());
  } catch (const EMachinePath&) {
    return false;
  }
  std::optional<std::string> block = ReadVersionBlock(host);
  if (!block) return false;
  VersionBlockReader reader(*block);
  const auto translations = reader.Translations();
  if (translations.empty()) return false;
  // Eight hexadecimal digits and the closing zero. Language 0409 and code page 04E4 give
  // "040904E4", the name of the string table; just the first translation is searched.
  char code[9];
  std::snprintf(code, sizeof code, "%04X%04X", translations[0].first, translations[0].second);
  return reader.QueryString(std::string("\\StringFileInfo\\") + code + "\\OLESelfRegister").has_value();
}

// ---- registrations

bool TCustomInstallFile::UpdateSharedCount() {
  // Raises the file's use count under SharedDLLs, creating the key if needed. An existing entry
  // under the short name is continued; otherwise the entry goes under the full path.
  TdnwlRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKey(kSharedDLLsKey, true)) {
    throw IECustomInstallFile(
        "Could not open the key SharedDLLs key in the registry. File component %s. GetLastError return: %d",
        {Name(), 0});
  }
  const std::string target = GetTargetPath();
  const std::string shortTarget = GetShortPath(target);
  try {
    // Thrown to reach the same fallback as a missing entry. A short entry of 3 becomes 4; with no
    // entry under either name the count starts at 0 and 1 is written under the full path.
    if (shortTarget.empty()) throw ERegistryException("no short name");
    reg.WriteInteger(shortTarget, reg.ReadInteger(shortTarget) + 1);
  } catch (const ERegistryException&) {
    std::int32_t count = 0;
    try {
      count = reg.ReadInteger(target);
    } catch (const ERegistryException&) {
      count = 0;
    }
    reg.WriteInteger(target, count + 1);
  }
  return true;
}

// The installed name decides, not the source name: programs register themselves through a switch,
// anything else is loaded as a library.
void TCustomInstallFile::RegisterActiveX() {
  if (UpperExtension(destName_) == ".EXE") {
    RegisterActiveXProgram();
  } else {
    RegisterActiveXLibrary();
  }
}

namespace {

// The show state of a registration program: its window hidden.
constexpr int kHidden = 0;

// The target's host path; a blank or missing target raises the blank-destination message.
std::filesystem::path RegistrationTarget(TCustomInstallFile& file, const std::string& path) {
  if (Trim(AddBackslash(file.GetFullDestDir()) + file.DestName()).empty() || !Machine().Exists(path)) {
    throw IECustomInstallFile(kBlankDestination, {file.Name()});
  }
  return Machine().HostPath(path);
}

}  // namespace

void TCustomInstallFile::RegisterActiveXLibrary() {
  const std::string path = GetTargetPath();
  const std::filesystem::path host = RegistrationTarget(*this, path);
  // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, rather than in
  // the middle of the registration call; RTLD_LOCAL keeps the library's symbols away from others.
  void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    throw IECustomInstallFile(
        "Could not register the ActiveX component, %s, because the LoadLibrary(%s) procedure returned a value of 0. "
        "The file component is %s. The following value is the value of the GetLastError function: %d",
        {path, path, Name(), 0});
  }
  // Unloads the library on each way out, the throws below included. The entry point is valid only
  // while this object lives.
  struct Closer {
    void* handle;
    ~Closer() { dlclose(handle); }
  } closer{library};
  using RegisterServer = int (*)();
  auto entry = reinterpret_cast<RegisterServer>(dlsym(library, "DllRegisterServer"));
  if (entry == nullptr) {
    throw IECustomInstallFile(
        "Could not register the ActiveX component, %s, because the DllRegisterServer function could not be found. "
        "The file component is %s. The following value is the value of the GetLastError function: %d",
        {path, Name(), 0});
  }
  // Zero means success; any other result goes into the message.
  const int result = entry();
  if (result != 0) {
    throw IECustomInstallFile(
        "Could not register the ActiveX component, %s, because the DllRegisterServer function returned a value of "
        "%d. The file component is %s",
        {path, result, Name()});
  }
}

void TCustomInstallFile::RegisterActiveXProgram() {
  const std::string path = GetTargetPath();
  RegistrationTarget(*this, path);
  const int result = InstallSystem().StartProgram(path + " /REGSERVER", kHidden);
  // Follows the WinExec convention, where results below 32 are errors in starting the program.
  if (result < 32) {
    throw IECustomInstallFile(
        "Could not register the ActiveX component, %s, because the WinExec(%s,SW_HIDE) function returned a value < "
        "32. The file component is %s. The following value is the value of the GetLastError function: %d",
        {path, path, Name(), 0});
  }
}

// ---- uninstall

void TCustomInstallFile::WriteUninstallInfo(const std::string& key) {
  // Adds the installed path to the lists kept for the uninstaller below the product's key. ActiveX
  // files go to a list of their own, as they have to be unregistered as well as deleted.
  const std::string target = GetTargetPath();
  if (activeX_) {
    const std::string sub = key + "\\ActiveX";
    // Entries holds the number of the last item, and a missing value counts as 0. With Entries at
    // "4" the new value is File5 and Entries becomes "5".
    const int n = std::atoi(ReadRegString(hkLocalMachine, sub, "Entries", "0").c_str()) + 1;
    // The suffix tells how the file was registered: ";1" for a program, ";0" for a library.
    WriteRegString(hkLocalMachine, sub, "File" + std::to_string(n),
                   target + ";" + (UpperExtension(destName_) == ".EXE" ? "1" : "0"));
    WriteRegString(hkLocalMachine, sub, "Entries", std::to_string(n));
    return;
  }
  // A list that cannot take another entry continues in Files1, Files2, ...; a bound
  // keeps a registry that refuses every write from looping for ever.
  constexpr int kMaxLists = 100;
  for (int list = 0;; ++list) {
    const std::string sub = key + "\\Files" + (list == 0 ? std::string() : std::to_string(list));
    try {
      const int n = std::atoi(ReadRegString(hkLocalMachine, sub, "Entries", "0").c_str()) + 1;
      WriteRegString(hkLocalMachine, sub, "File" + std::to_string(n), target);
      // The count is raised after the entry is written, so if that write fails the old count still
      // matches the list and the path goes to the next list.
      WriteRegString(hkLocalMachine, sub, "Entries", std::to_string(n));
      return;
    } catch (const EIRCannotWriteValue&) {
      // The lists are numbered 0 to 99; when the last one also refuses, the error is passed on.
      if (list + 1 >= kMaxLists) throw;
    }
  }
}

// ---- build file list

void TCustomInstallFile::WriteFileListRecord(TStream& stream) const {
  // Fixed layout of 72 bytes: size at 0 (4 bytes), date at 4 (8), name at 12 (40), version at 52
  // (20). The array starts zeroed, so short texts are padded with zeros.
  std::array<char, 72> record{};
  std::memcpy(record.data(), &fileSize_, 4);
  std::memcpy(record.data() + 4, &fileDate_, 8);
  // Cut to 39 so that a zero always follows the name. The version may fill all 20 bytes, so a
  // reader must not rely on a zero behind it.
  const std::string name = Name().substr(0, 39);
  std::memcpy(record.data() + 12, name.data(), name.size());
  const std::string version = version_.substr(0, 20);
  std::memcpy(record.data() + 52, version.data(), version.size());
  stream.WriteBuffer(record.data(), record.size());
}

void RegisterInstallFileClasses() {
  static std::once_flag once;
  // Can be called from several places; the registration runs once, with the container classes
  // first.
  std::call_once(once, [] {
    RegisterFileContainerClasses();
    // The texts are the names under which properties and events are stored in forms, so renaming
    // one breaks saved forms. The enumeration names have to stay in the order of their values.
    TClassBuilder<TCustomInstallFile>("TCustomInstallFile", "TFileRelated")
        .Boolean("ActiveX", &TCustomInstallFile::ActiveX, &TCustomInstallFile::SetActiveX, false)
        .String("DestName", &TCustomInstallFile::DestName, &TCustomInstallFile::SetDestName)
        .String("FileName", &TCustomInstallFile::FileName, &TCustomInstallFile::SetFileName)
        .Enum<TInstallFileType>("FileType",
                                {"iftNormal", "iftJustADLL", "iftApplicationSpecificDLL", "iftVendorSharedDLL",
                                 "iftSystemWideDLL"},
                                &TCustomInstallFile::FileType, &TCustomInstallFile::SetFileType, iftNormal)
        .String("IncludeFromDir", &TCustomInstallFile::IncludeFromDir, &TCustomInstallFile::SetIncludeFromDir)
        .Enum<TOverwriteType>("OverwriteMode", {"owAlways", "owNever", "owVersion", "owDate", "owVersionDate"},
                              &TCustomInstallFile::OverwriteMode, &TCustomInstallFile::SetOverwriteMode,
                              TOverwriteType::owAlways)
        .Boolean("RegisterAsHelp", &TCustomInstallFile::RegisterAsHelp, &TCustomInstallFile::SetRegisterAsHelp, false)
        .Boolean("RunAfterInstall", &TCustomInstallFile::RunAfterInstall, &TCustomInstallFile::SetRunAfterInstall,
                 false)
        .Integer("UniqueID", &TCustomInstallFile::UniqueID, &TCustomInstallFile::SetUniqueID)
        .Boolean("UpdateDLLCounter", &TCustomInstallFile::UpdateDLLCounter, &TCustomInstallFile::SetUpdateDLLCounter,
                 false)
        .Event<void(TCustomInstallFile*)>("OnAfterCompress", [](TCustomInstallFile& f) -> auto& { return f.OnAfterCompress; })
        .Event<void(TCustomInstallFile*)>("OnAfterCopy", [](TCustomInstallFile& f) -> auto& { return f.OnAfterCopy; })
        .Event<void(TCustomInstallFile*)>("OnAfterInstall", [](TCustomInstallFile& f) -> auto& { return f.OnAfterInstall; })
        .Event<void(TCustomInstallFile*)>("OnBeforeCompress", [](TCustomInstallFile& f) -> auto& { return f.OnBeforeCompress; })
        .Event<void(TCustomInstallFile*)>("OnBeforeCopy", [](TCustomInstallFile& f) -> auto& { return f.OnBeforeCopy; })
        .Event<void(TCustomInstallFile*)>("OnBeforeInstall", [](TCustomInstallFile& f) -> auto& { return f.OnBeforeInstall; })
        .Event<void(TCustomInstallFile*, int, int)>("OnStatus", [](TCustomInstallFile& f) -> auto& { return f.OnStatus; })
        .Event<void(TCustomInstallFile*, int, std::string&)>("OnNewDisk",
                                                              [](TCustomInstallFile& f) -> auto& { return f.OnNewDisk; })
        .Event<void(TCustomInstallFile*)>("OnReplacing", [](TCustomInstallFile& f) -> auto& { return f.OnReplacing; });
    // This class is marked creatable; TCustomInstallFile above is registered to supply the
    // inherited properties and events.
    TClassBuilder<TInstallFile>("TInstallFile", "TCustomInstallFile").Creatable();
  });
}
