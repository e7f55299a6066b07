// File containers, their path specifier, install directories and groups.
#include "installer/engine/cmp_TFileContainer.h"

#include <mutex>

#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_Strings.h"
#include "installer/engine/ArchiveFileSystem.h"
#include "platform/core/Application.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Shows the hourglass while it lives and then puts back the cursor that was shown, so
// nested work does not end the outer work's hourglass.
class THourglass {
 public:
  // The cursor in use is saved by the initialiser, before the body changes it. With nested
  // instances, the inner destructor puts back the hourglass and the outer one puts back the
  // original cursor.
  THourglass() : previous_(Screen().Cursor()) { Screen().SetCursor(crHourGlass); }
  ~THourglass() { Screen().SetCursor(previous_); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;

 private:
  TCursor previous_;
};

}  // namespace

// ---- TpsFileContainer

TpsFileContainer::~TpsFileContainer() {
  Destroying();
  // The back pointer is cleared only while it still names this object. A specifier that has been
  // replaced must not wipe the link to its successor.
  if (fileContainer_ != nullptr && fileContainer_->ownPathSpecifier_ == this) fileContainer_->ownPathSpecifier_ = nullptr;
}

// Keeps the two-way link between specifier and container: leaves the old container, then joins the
// new one. A container has one specifier at a time, so the one it had before is deleted here and
// pointers to it become invalid. Passing null only unlinks.
void TpsFileContainer::SetFileContainer(TFileContainer* container) {
  if (container == fileContainer_) return;
  if (fileContainer_ != nullptr) {
    RemoveFreeNotification(fileContainer_);
    if (fileContainer_->ownPathSpecifier_ == this) fileContainer_->ownPathSpecifier_ = nullptr;
  }
  fileContainer_ = container;
  if (container == nullptr) return;
  FreeNotification(container);
  TpsFileContainer* old = container->ownPathSpecifier_;
  container->ownPathSpecifier_ = this;
  if (old != nullptr && old != this) {
    // The old specifier loses its container before it is deleted, so its destructor and its
    // notifications no longer reach a container that now belongs to this object.
    old->fileContainer_ = nullptr;
    delete old;
  }
}

// Refuses file containers, groups and install files as the user of this path. A null component
// passes, because the casts then yield null.
void TpsFileContainer::Check(TComponent* component) {
  if (dynamic_cast<TFileContainer*>(component) != nullptr || dynamic_cast<TCustomInstallFile*>(component) != nullptr) {
    throw IEPathSpecifier("A file container cannot reference another file container or group");
  }
}

// The check comes first, so a refused component leaves path unchanged. Without a container the
// result is an empty path.
void TpsFileContainer::GetPath(TComponent* component, std::string& path) {
  Check(component);
  path = fileContainer_ != nullptr ? fileContainer_->GetFullDestDir() : std::string();
}

std::string TpsFileContainer::GetDescription() const {
  if (fileContainer_ == nullptr) return "Path specifier for unknown file container";
  return "Path into which " + fileContainer_->Description() + " will be installed";
}

std::string TpsFileContainer::GetShortName() const {
  if (fileContainer_ == nullptr) return "Path specifier for unknown file container";
  return "<" + fileContainer_->Description() + ">";
}

void TpsFileContainer::SetNameTakingOver(const std::string& name) {
  if (Owner() != nullptr) {
    TComponent* other = Owner()->FindComponent(name);
    // The present holder of the name is renamed, not this object, so the name is free when SetName
    // runs below. Finding this object itself under the name is no clash.
    if (other != nullptr && other != this) MakeUniqueName(*other, "nameClash");
  }
  SetName(name);
}

void TpsFileContainer::Notification(TComponent* component, TOperation operation) {
  TCustomPathSpecifier::Notification(component, operation);
  // The container is going away without passing through SetFileContainer, so the pointer is
  // dropped here. Otherwise GetPath and the descriptions would read a dead object.
  if (operation == opRemove && component != nullptr && component == fileContainer_) fileContainer_ = nullptr;
}

// ---- TFileContainer

namespace {

bool OwnerIsLoading(TComponent* owner) {
  return owner != nullptr && owner->ComponentState().Contains(csLoading);
}

// Makes the container's own specifier, named "psFileContainer" or with the smallest free
// number behind it.
TpsFileContainer* MakeOwnSpecifier(TComponent* owner, TFileContainer* container) {
  // SetFileContainer stores the new object in the container's ownPathSpecifier_, which is why
  // callers can ignore the return value.
  auto* specifier = new TpsFileContainer(owner);
  specifier->SetFileContainer(container);
  if (owner != nullptr) {
    std::string name = "psFileContainer";
    // With "psFileContainer" and "psFileContainer1" both taken, the loop tries 1, then 2, and
    // stops with "psFileContainer2". Without an owner there is nothing to clash with and the
    // specifier stays unnamed.
    for (int n = 1; owner->FindComponent(name) != nullptr; ++n) name = "psFileContainer" + std::to_string(n);
    specifier->SetName(name);
  }
  return specifier;
}

}  // namespace

TFileContainer::TFileContainer(TComponent* owner, bool ownPathSpecifier)
    : TFileRelated(owner), hasOwnPathSpecifier_(ownPathSpecifier) {
  // A container read from a definition waits for Loaded: the definition may hold its
  // specifier, which then takes the name without a clash.
  if (hasOwnPathSpecifier_ && !OwnerIsLoading(owner)) MakeOwnSpecifier(owner, this);
}

TFileContainer::~TFileContainer() {
  Destroying();
  // The install files are freed while this object is still a complete TFileContainer; the base
  // destructors run only after this body.
  FreeFiles();
  // A specifier that is already being destroyed is left alone, since deleting it here would
  // destroy it twice.
  if (ownPathSpecifier_ != nullptr && !ownPathSpecifier_->ComponentState().Contains(csDestroying)) {
    // The local copy is needed because SetFileContainer(nullptr) clears ownPathSpecifier_ through
    // the back pointer.
    TpsFileContainer* own = ownPathSpecifier_;
    own->SetFileContainer(nullptr);
    delete own;
  }
}

void TFileContainer::Loaded() {
  TFileRelated::Loaded();
  // A specifier read from the definition has already set ownPathSpecifier_ through
  // SetFileContainer. One is made only when the pointer is still null, so the container does not
  // end up replacing the stored one.
  if (hasOwnPathSpecifier_ && ownPathSpecifier_ == nullptr) MakeOwnSpecifier(Owner(), this);
}

void TFileContainer::Notification(TComponent* component, TOperation operation) {
  TFileRelated::Notification(component, operation);
  // Only the pointer is cleared here; the specifier is already on its way out and must not be
  // deleted again.
  if (operation == opRemove && component != nullptr && component == ownPathSpecifier_) ownPathSpecifier_ = nullptr;
}

// The handler receives disk.Path by reference and may change it, which is how the answer gets back
// to whoever sent the notice. The file is tagged 1 only when a handler was there to be asked.
void TFileContainer::DoNewDisk(TCustomInstallFile* file, TDiskParameter& disk) {
  if (!OnNewDisk) return;
  OnNewDisk(file, disk.NewDisk, disk.Path);
  file->SetTag(1);
}

void TFileContainer::DoReplacing(TCustomInstallFile* file) {
  if (OnReplacing) OnReplacing(file);
  BroadcastEvent<TInstallEvent::Replacing>(this, file);
}

void TFileContainer::DoStatus(TCustomInstallFile* file, TFileStatusParameter& status) {
  if (OnStatus) OnStatus(file, status.FilePercentDone, status.ContainerPercentDone);
  BroadcastEvent<TInstallEvent::FileStatus>(this, &status);
}

// Adds up the uncompressed sizes. An excluded container is skipped with everything in it unless
// all is set. Take an included file of 300 bytes, an excluded one of 200 and an included
// subcontainer holding 500: the sum is 300 without recursion, 800 with it, and 1000 with all as
// well.
std::int64_t TFileContainer::SumSizes(bool all, bool recursive) {
  std::int64_t sum = 0;
  for (int i = 0; i < HelperCount(); ++i) {
    TInstallContainer* h = Helper(i);
    if (auto* file = dynamic_cast<TCustomInstallFile*>(h)) {
      if (all || file->IsIncluded()) sum += file->FileSize();
    } else if (auto* fc = dynamic_cast<TFileContainer*>(h); fc != nullptr && recursive) {
      if (all || fc->IsIncluded()) sum += fc->SumSizes(all, true);
    }
  }
  return sum;
}

// Unlike SumSizes, this goes into subcontainers in each case and adds the compressed sizes.
std::int64_t TFileContainer::SumArchivedSizes(bool all) {
  std::int64_t sum = 0;
  for (int i = 0; i < HelperCount(); ++i) {
    TInstallContainer* h = Helper(i);
    if (auto* file = dynamic_cast<TCustomInstallFile*>(h)) {
      if (all || file->IsIncluded()) sum += file->CompressedSize();
    } else if (auto* fc = dynamic_cast<TFileContainer*>(h)) {
      if (all || fc->IsIncluded()) sum += fc->SumArchivedSizes(all);
    }
  }
  return sum;
}

// Runs one pass and leaves currentPass_ at passNone however it ends. A pass left standing after an
// exception would make DoInformationEventControl go on accepting notices and counting bytes.
void TFileContainer::RunPass(TPass pass) {
  try {
    switch (pass) {
      case passCompress: Compress({}); break;
      case passInstall: Process(); break;
      case passCopy: Copy(); break;
      case passNone: break;
    }
  } catch (...) {
    currentPass_ = passNone;
    throw;
  }
  currentPass_ = passNone;
}

void TFileContainer::FreeFiles() { FreeHelpersOfClass<TCustomInstallFile>(); }

int TFileContainer::FileHelperCount() const { return HelperCountOfClass<TCustomInstallFile>(); }

TCustomInstallFile* TFileContainer::FileHelpers(int index) const { return Comp<TCustomInstallFile>(index); }

// Raises when no local file is recorded, so callers never get an empty path in place of an error.
std::string TFileContainer::GetDownloadedArchivePath() {
  if (std::optional<std::string> recorded = RecordedLocalFile()) return *recorded;
  throw IEFileContainer(
      "%s has not yet downloaded the archive file and therefore cannot retrieve the path of the archive file", {Name()});
}

// Searches the direct files only and returns the first match, ignoring case. A file with the
// folder "C:\src" and the name "a.txt" is found as "c:\SRC\A.TXT". Null means no match.
TCustomInstallFile* TFileContainer::FindFile(const std::string& path) const {
  for (int i = 0; i < HelperCount(); ++i) {
    auto* file = dynamic_cast<TCustomInstallFile*>(Helper(i));
    if (file != nullptr && AnsiSameText(file->IncludeFromDir() + "\\" + file->FileName(), path)) return file;
  }
  return nullptr;
}

// Looks at the direct files only. A subcontainer answers for its own files when its own Compress
// runs.
bool TFileContainer::HasNetFiles() const {
  for (int i = 0; i < HelperCount(); ++i) {
    auto* file = dynamic_cast<TCustomInstallFile*>(Helper(i));
    if (file != nullptr && file->Net()) return true;
  }
  return false;
}

// Reads the archive information once per container; later calls return at once.
void TFileContainer::ReadArchiveInfo() {
  if (archiveInfoDone_) return;
  THourglass hourglass;
  for (int i = 0; i < HelperCount(); ++i) {
    TInstallContainer* h = Helper(i);
    if (auto* file = dynamic_cast<TCustomInstallFile*>(h)) file->ReadInfoFromArchive();
    if (auto* fc = dynamic_cast<TFileContainer*>(h)) fc->ReadArchiveInfo();
  }
  // Set only after the whole loop, so a read that raises part way is tried again by the next call.
  archiveInfoDone_ = true;
}

// Has no "done" mark, so each copy or compress pass reads the source files afresh before it adds
// up their sizes.
void TFileContainer::ReadSourceInfo() {
  THourglass hourglass;
  for (int i = 0; i < HelperCount(); ++i) {
    TInstallContainer* h = Helper(i);
    if (auto* file = dynamic_cast<TCustomInstallFile*>(h)) file->ReadInfoFromFile();
    if (auto* fc = dynamic_cast<TFileContainer*>(h)) fc->ReadSourceInfo();
  }
}

namespace {

// The install file a notice of code E carries; IEFileContainer message when it is none.
template <TInfoEvent E>
TCustomInstallFile* FileParam(void* param, const char* message) {
  TCustomInstallFile* file = InfoPayload<E>(param);
  if (file == nullptr) throw IEFileContainer(message);
  return file;
}

}  // namespace

// Progress notices carry [install file, TFileStatusParameter]: the container's own
// totals are filled in, its events run, and a finished file adds its size.
void TFileContainer::FileStatusNotice(TInfoEvent /*id*/, void* param) {
  // The three progress codes carry the same payload.
  static_assert(std::is_same_v<InfoPayloadOf<TInfoEvent::InstallStatus>, InfoPayloadOf<TInfoEvent::CompressStatus>> &&
                std::is_same_v<InfoPayloadOf<TInfoEvent::InstallStatus>, InfoPayloadOf<TInfoEvent::CopyStatus>>);
  TNoticeList* list = InfoPayload<TInfoEvent::InstallStatus>(param);
  // Both entries are checked before use, because the list holds general objects whose classes are
  // known only at run time.
  if (list->size() < 2) throw IEFileContainer("DoInformationEventControl--Not engouh parameters for status event");
  auto* file = dynamic_cast<TCustomInstallFile*>((*list)[0]);
  if (file == nullptr) throw IEFileContainer("DoInformationEventControl says bad first parameter");
  auto* status = dynamic_cast<TFileStatusParameter*>((*list)[1]);
  if (status == nullptr) throw IEFileContainer("DoInformationEventControl says bad second parameter");
  // With 600 bytes finished earlier, 200 bytes of the present file done and a total of 1000, the
  // container stands at 800 bytes, or 80 percent.
  status->ContainerBytesDone = bytesDone_ + status->FileBytesDone;
  status->ContainerPercentDone = PercentOf(status->ContainerBytesDone, totalSize_);
  DoStatus(file, *status);
  // The size is added after the events. ContainerBytesDone already holds this file's progress
  // through FileBytesDone, so adding it to bytesDone_ earlier would count the file twice.
  if (status->Status().FileFinished && currentPass_ != passNone) bytesDone_ += status->Status().FileSize;
}

// Takes a notice from a helper, raises this container's own events for it and hands it to the
// parent. Outside a pass the notice is dropped altogether and does not reach the parent either.
void TFileContainer::DoInformationEventControl(TInstallContainer* sender, TInfoEvent id, void* param) {
  if (currentPass_ == passNone) return;
  // These are the codes whose branches below read the payload. A new code that carries one belongs
  // in this list too, since the branches rely on the nil check made here.
  const bool needsParam = id == TInfoEvent::Replacing || id == TInfoEvent::InstallStatus || id == TInfoEvent::CompressStatus ||
                          id == TInfoEvent::CopyStatus || id == TInfoEvent::NewDisk || id == TInfoEvent::DownloadStatus ||
                          id == TInfoEvent::Skipped || id == TInfoEvent::Kept;
  if (needsParam && param == nullptr) throw IEFileContainer("%s got a nil PO parameter", {Name()});
  switch (id) {
    case TInfoEvent::Replacing:
      DoReplacing(FileParam<TInfoEvent::Replacing>(param, "DoInformationEventControl parameter is not TInstallFile"));
      break;
    case TInfoEvent::InstallStatus:
    case TInfoEvent::CompressStatus:
    case TInfoEvent::CopyStatus:
      FileStatusNotice(id, param);
      break;
    case TInfoEvent::NewDisk: {
      TNoticeList* list = InfoPayload<TInfoEvent::NewDisk>(param);
      auto* file = list->size() > 0 ? dynamic_cast<TCustomInstallFile*>((*list)[0]) : nullptr;
      if (file == nullptr) throw IEFileContainer("DoInformationEventControl says bad %d parameter", {1});
      auto* disk = list->size() > 1 ? dynamic_cast<TDiskParameter*>((*list)[1]) : nullptr;
      if (disk == nullptr) throw IEFileContainer("DoInformationEventControl says bad %d parameter", {2});
      DoNewDisk(file, *disk);
      // Listeners are told after DoNewDisk, so they see the path as the container's own handler
      // left it.
      BroadcastEvent<TInstallEvent::NewDisk>(this, list);
      break;
    }
    case TInfoEvent::DownloadStatus: {
      TDownloadStatusParameter* download = InfoPayload<TInfoEvent::DownloadStatus>(param);
      if (download == nullptr) {
        throw IEFileContainer("The PO object passed to %s is not a TDownloadStatusParameter object", {Name()});
      }
      if (OnDataReceived) {
        OnDataReceived(this, download->FileName, download->Bytes, download->TotalBytes, download->FileSize, nullptr);
      }
      BroadcastEvent<TInstallEvent::DownloadStatus>(this, download);
      break;
    }
    case TInfoEvent::Skipped:
    case TInfoEvent::Kept: {
      // Skipped and Kept carry the same payload.
      static_assert(std::is_same_v<InfoPayloadOf<TInfoEvent::Skipped>, InfoPayloadOf<TInfoEvent::Kept>>);
      TCustomInstallFile* file = FileParam<TInfoEvent::Skipped>(param, "DoInformationEventControl parameter is not TInstallFile");
      // A file that was not written still counts as finished, so the container's progress moves
      // past it. With 500 bytes done, a file of 300 and a total of 1000, the status shows 800
      // bytes and 80 percent, and bytesDone_ becomes 800. The record lives only for this call, so
      // listeners must copy what they want to keep.
      TFileStatusParameter status;
      status.FileBytesDone = file->FileSize();
      status.FilePercentDone = 100;
      status.FileName = file->FileName();
      status.ContainerBytesDone = bytesDone_ + file->FileSize();
      status.ContainerPercentDone = PercentOf(status.ContainerBytesDone, totalSize_);
      DoStatus(file, status);
      bytesDone_ += file->FileSize();
      break;
    }
    default:
      break;
  }
  // The parent comes last because it writes its own totals into the same status object. Forwarding
  // earlier would show this container's listeners the parent's figures.
  if (Container() != nullptr) Container()->DoInformationEventControl(this, id, param);
  (void)sender;
}

void TFileContainer::EndPass() {
  // The pass is cleared before the broadcast, so notices that listeners cause from there are no
  // longer counted.
  currentPass_ = passNone;
  BroadcastEvent(this, TInstallEvent::PassEnded, nullptr);
}

void TFileContainer::DoInstall() {
  AppendInstallOrder("FILECONTAINER: " + description_);
  currentPass_ = passInstall;
  bool wasAborted = false;
  try {
    {
      // The inner block ends the hourglass before PassEnded and OnAfterInstallObjects run, so a
      // handler that shows a window does so with the earlier cursor.
      THourglass hourglass;
      // A downloaded archive must take its place as the local archive before ReadArchiveInfo has
      // the files read their information.
      if (std::optional<std::string> recorded = RecordedLocalFile()) SetLocalArchive(*recorded);
      ReadArchiveInfo();
      BroadcastEvent(this, TInstallEvent::ContainerInstallBegins, nullptr);
      InformContainer<TInfoEvent::PassBegins>(this);
      // The total must be set and bytesDone_ reset before the objects run, because each progress
      // notice is measured against both.
      totalSize_ = static_cast<std::int32_t>(TotalFilesSize(false));
      bytesDone_ = 0;
      if (OnBeforeInstallObjects) OnBeforeInstallObjects(this);
      TFileRelated::DoInstall();
      InformContainer<TInfoEvent::PassEnds>(this);
    }
    // Taken from the shared compressor right after the objects ran, so OnAfterInstallObjects
    // learns whether the user cancelled.
    wasAborted = SharedCompress().Abort;
    BroadcastEvent(this, TInstallEvent::PassEnded, nullptr);
    if (NotifyAfterInstallObjects && OnAfterInstallObjects) OnAfterInstallObjects(this, wasAborted);
  } catch (...) {
    currentPass_ = passNone;
    throw;
  }
  currentPass_ = passNone;
}

void TFileContainer::Copy() {
  currentPass_ = passCopy;
  try {
    // The handler runs before Include is tested, so it can still take the container in or out. An
    // excluded container does nothing more than end its pass.
    if (OnBeforeProcess) OnBeforeProcess(this);
    if (Include()) {
      InformContainer<TInfoEvent::PassBegins>(this);
      ReadSourceInfo();
      totalSize_ = static_cast<std::int32_t>(TotalFilesSize(false));
      bytesDone_ = 0;
      const int files = FileHelperCount();
      // Direct files go first, then the subcontainers. Each subcontainer keeps totals of its own
      // and passes its notices up to this one.
      for (int i = 0; i < files; ++i) FileHelpers(i)->RunPass(passCopy);
      for (int i = 0; i < FileContainerCount(); ++i) static_cast<TFileContainer*>(FileContainers(i))->Copy();
      if (OnAfterProcess) OnAfterProcess(this);
      InformContainer<TInfoEvent::PassEnds>(this);
    }
  } catch (...) {
    EndPass();
    throw;
  }
  EndPass();
}

// The archive settings one helper gets for a compress with these options.
void TFileContainer::CompressHelper(TFileRelated* helper, TCompressOptions options) {
  auto* file = dynamic_cast<TCustomInstallFile*>(helper);
  // Only a file can go to a net archive here. A subcontainer gets the options passed on below and
  // decides for its own files. coForceNetFilesLocal overrules a file's own Net setting.
  const bool toNet = file != nullptr && !options.Contains(coForceNetFilesLocal) &&
                     (file->Net() || options.Contains(coForceFilesNet));
  const std::string ownDir = RemoveBackslash(ArchiveFolderPart(GetArchiveFileName()));
  TCustomPathSpecifier* type = helper->ArchiveFileType();
  if (toNet) {
    // With this container's archive in "C:\out", the helper's net directory "net" and the helper
    // named "Help", this gives "C:\out\net\Help.1".
    const std::string ownNet = ownDir + "\\" + helper->NetDirectoryName() + "\\" + helper->Name() + ".1";
    helper->SetArchiveFileType(nullptr);
    if (helper->HasOwnNetLocation()) {
      helper->SetAddToArchive(lzcOverwrite);
      helper->SetArchiveFile(ownNet);
    } else {
      // Files that share LocalArchive() have to append, or each would wipe out the members added
      // before it. Compress deletes the old archive once before the helpers run.
      helper->SetAddToArchive(lzcOnlyAdd);
      helper->SetArchiveFile(file->HasOwnArchive() ? ownNet : LocalArchive());
    }
  } else if (options.Contains(coSingleArchive)) {
    // The helper's own type and file are cleared and it only appends, so that it does not start an
    // archive of its own.
    helper->SetAddToArchive(lzcOnlyAdd);
    helper->SetArchiveFileType(nullptr);
    helper->SetArchiveFile("");
  } else if (dynamic_cast<TpsContainerArchiveFile*>(type) != nullptr) {
    // Only the command changes; the type already leads to the container's archive, which earlier
    // helpers may have written to.
    helper->SetAddToArchive(lzcOnlyAdd);
  } else if (dynamic_cast<TpsInstallSource*>(type) != nullptr) {
    auto* install = dynamic_cast<TFileRelated*>(CurrentInstall());
    // The base is the folder of the running install's archive, or of this container's when the
    // current install is not a TFileRelated.
    const std::string base =
        RemoveBackslash(ArchiveFolderPart(install != nullptr ? install->GetArchiveFileName() : GetArchiveFileName()));
    const std::string archive = helper->ArchiveFile();
    helper->SetAddToArchive(lzcOverwrite);
    helper->SetArchiveFileType(nullptr);
    // No separator is put in, so the helper's file must begin with its own backslash: "C:\out" and
    // "\sub\a.1" give "C:\out\sub\a.1".
    helper->SetArchiveFile(base + archive);
  } else if (options.Contains(coSourceRelative)) {
    // The full name must be taken before the type and file are replaced below. The part after the
    // drive colon is then hung under this container's folder: "D:\build\a.1" becomes
    // "C:\out\build\a.1" when ownDir is "C:\out".
    std::string afterColon = helper->GetArchiveFileName();
    TextAfterColon(afterColon, afterColon);
    helper->SetAddToArchive(lzcOverwrite);
    helper->SetArchiveFileType(nullptr);
    helper->SetArchiveFile(ownDir + afterColon);
  }
  if (auto* fc = dynamic_cast<TFileContainer*>(helper)) {
    fc->Compress(options);
  } else if (file != nullptr) {
    file->RunPass(passCompress);
  }
}

namespace {

// Whether object sits somewhere below container in the install tree.
bool IsBelow(const TInstallObject* object, const TInstallContainer* container) {
  // Climbs from the object's container upwards, so a container is not below itself. The climb ends
  // at a container that is not a TInstallObject, as that one has no parent to ask for.
  for (TInstallContainer* up = object->Container(); up != nullptr;) {
    if (up == container) return true;
    auto* parent = dynamic_cast<TInstallObject*>(up);
    up = parent != nullptr ? parent->Container() : nullptr;
  }
  return false;
}

}  // namespace

void TFileContainer::Compress(TCompressOptions options) {
  AppendCompressOrder("FILECONTAINER: " + description_);
  // Marks left by an earlier pass would put files this pass skips into the remote file list.
  for (TCustomInstallFile* file : InstallFiles()) {
    // InstallFiles() can hold files of other containers too; their marks must stay as they are.
    if (IsBelow(file, this)) file->ClearArchiveState();
  }
  // Checked before currentPass_ is set, so this error leaves no pass to end.
  if (options.Contains(coForceNetFilesLocal) && options.Contains(coForceFilesNet)) {
    throw IEFileContainer("Cannot pass both coForceNetFilesLocal and coForceFilesNet to Compress");
  }
  currentPass_ = passCompress;
  try {
    if (OnBeforeProcess) OnBeforeProcess(this);
    if (Include()) {
      InformContainer<TInfoEvent::PassBegins>(this);
      ReadSourceInfo();
      totalSize_ = static_cast<std::int32_t>(TotalFilesSize(options.Contains(coIncludeExcluded)));
      bytesDone_ = 0;
      try {
        // An archive in "C:\out" with the net directory "net" and the container name "Main" gives
        // "C:\out\net\Main.1". It is set before the helpers run, because CompressHelper sends net
        // files to it.
        SetLocalArchive(RemoveBackslash(ArchiveFolderPart(GetArchiveFileName())) + "\\" + NetDirectoryName() + "\\" +
                        Name() + ".1");
      } catch (const IEFileRel_NoNetLocation&) {
        // A missing net location matters only when files may go to a net archive. With
        // coForceNetFilesLocal none do, so the pass goes on.
        if (!options.Contains(coForceNetFilesLocal)) throw;
      }
      MachineFolder& machine = Machine();
      auto remove = [&](const std::string& archive) {
        // An archive that does not exist is fine. One that cannot be deleted stops the pass, since
        // helpers that append would otherwise add to its old members.
        if (machine.Exists(archive) && !machine.DeleteFile(archive)) {
          throw IEFileContainer("%s cannot delete the archive file %s", {Name(), archive});
        }
      };
      // The old archive is removed once, ahead of the loop, so that the helpers can all append to
      // a new one.
      if (AddToArchive() == lzcOverwrite) remove(ArchiveChangeExt(GetArchiveFileName(), ".1"));
      // The net archive is removed only when a direct file will use it, and the blank test covers
      // a local archive that was never set.
      if ((HasNetFiles() || (options.Contains(coForceFilesNet) && FileHelperCount() > 0)) &&
          !Trim(LocalArchive()).empty()) {
        remove(LocalArchive());
      }
      // A copy of the list is walked, so a handler that adds or reorders helpers during the pass
      // cannot make the loop skip one or take one twice.
      const std::vector<TInstallContainer*> helpers = [&] {
        std::vector<TInstallContainer*> list;
        for (int i = 0; i < HelperCount(); ++i) list.push_back(Helper(i));
        return list;
      }();
      for (TInstallContainer* h : helpers) {
        auto* helper = dynamic_cast<TFileRelated*>(h);
        if (helper == nullptr) continue;
        // The helper's archive settings are put back afterwards, also on failure.
        const TlzhCommand add = helper->AddToArchive();
        const std::string file = helper->ArchiveFile();
        TCustomPathSpecifier* type = helper->ArchiveFileType();
        const bool include = helper->Include();
        // CompressHelper overwrites these settings on the helper itself. Without this step the
        // temporary archive paths and a forced Include would stay on the component after the pass.
        auto restore = [&] {
          helper->SetAddToArchive(add);
          helper->StoreArchiveSettings(type, file);
          helper->SetInclude(include);
        };
        try {
          // Forced on for this helper only while it is compressed. A subcontainer tests its own
          // Include in Compress and would otherwise do nothing.
          if (options.Contains(coIncludeExcluded)) helper->SetInclude(true);
          CompressHelper(helper, options);
        } catch (...) {
          restore();
          throw;
        }
        restore();
      }
      if (OnAfterProcess) OnAfterProcess(this);
      InformContainer<TInfoEvent::PassEnds>(this);
    }
  } catch (...) {
    EndPass();
    throw;
  }
  EndPass();
}

// ---- TInstallDirectory

TInstallDirectory::TInstallDirectory(TComponent* owner) : TFileContainer(owner) {
  SetProcessWithContainer(true);
  SetInclude(true);
  // At design time the description gets a number from the count of file containers: with three of
  // them it reads "Install Directory 3". The number is a plain count, so it can repeat after a
  // container has been deleted.
  if (ComponentState().Contains(csDesigning)) {
    int containers = 0;
    for (TInstallContainer* c : InstallContainers()) containers += dynamic_cast<TFileContainer*>(c) != nullptr ? 1 : 0;
    SetDescription("Install Directory " + std::to_string(containers));
  }
}

// Deletes the install file components whose source file is gone; nothing on disk is touched. Files
// in subcontainers are not looked at.
void TInstallDirectory::RemoveMissingFiles() {
  // Runs from the end, because deleting a file takes it out of the helper list and moves the later
  // ones down.
  for (int i = HelperCount(); i-- > 0;) {
    auto* file = dynamic_cast<TCustomInstallFile*>(Helper(i));
    if (file == nullptr) continue;
    bool exists = false;
    try {
      exists = Machine().Exists(file->SourcePath());
    } catch (const EMachinePath&) {
      // A source path the machine cannot use counts as a missing file, so its component is removed
      // as well.
      exists = false;
    }
    if (!exists) delete file;
  }
}

// ---- groups

void TInstallGroupDialogOptions::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TInstallGroupDialogOptions*>(&source);
  if (other == nullptr) {
    // A source of another class is left to the base class, as usual for Assign.
    TPersistent::Assign(source);
    return;
  }
  AllowChangeDir = other->AllowChangeDir;
  AllowExcludeInclude = other->AllowExcludeInclude;
  Description = other->Description;
  DisplayDirectory = other->DisplayDirectory;
}

// A group sits in the current install or in another group. Null stands for the current install, so
// a group that is taken out of its container falls back to it; any other container raises.
void TCustomInstallGroup::SetContainer(TInstallContainer* value) {
  if (value == nullptr) {
    value = dynamic_cast<TInstallContainer*>(CurrentInstall());
  } else if (value != CurrentInstall() && dynamic_cast<TCustomInstallGroup*>(value) == nullptr) {
    throw IEInstallGroup(
        "A TInstallGroup component can only be contained by a TInstall, or another TInstallGroup component");
  }
  TFileContainer::SetContainer(value);
}

void RegisterFileContainerClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The base class is registered first, since TFileContainer below names "TFileRelated" as its
    // parent.
    RegisterFileRelatedClass();
    TClassBuilder<TpsFileContainer>("TpsFileContainer", "TCustomPathSpecifier")
        .Creatable()
        .Component("FileContainer", &TpsFileContainer::FileContainer, [](TpsFileContainer& s, TComponent* c) {
          auto* container = dynamic_cast<TFileContainer*>(c);
          // Null is accepted and unlinks the specifier. A component of the wrong class is an
          // error, so a bad reference in a definition is not silently turned into null.
          if (c != nullptr && container == nullptr) throw EConvertError(c->Name() + " is not a file container");
          s.SetFileContainer(container);
        });
    TClassBuilder<TFileContainer>("TFileContainer", "TFileRelated")
        .String("Description", &TFileContainer::Description, &TFileContainer::SetDescription)
        .Event<void(TInstallContainer*, bool)>("OnAfterInstallObjects",
                                               [](TFileContainer& c) -> auto& { return c.OnAfterInstallObjects; })
        .Event<void(TInstallContainer*)>("OnBeforeInstallObjects",
                                         [](TFileContainer& c) -> auto& { return c.OnBeforeInstallObjects; })
        .Event<void(TCustomInstallFile*, int, std::string&)>("OnNewDisk",
                                                              [](TFileContainer& c) -> auto& { return c.OnNewDisk; })
        .Event<void(TCustomInstallFile*)>("OnReplacing", [](TFileContainer& c) -> auto& { return c.OnReplacing; })
        .Event<void(TCustomInstallFile*, int, int)>("OnStatus", [](TFileContainer& c) -> auto& { return c.OnStatus; });
    TClassBuilder<TInstallDirectory>("TInstallDirectory", "TFileContainer").Creatable();
    TClassBuilder<TCustomInstallGroup>("TCustomInstallGroup", "TFileContainer");
    TClassBuilder<TInstallGroup>("TInstallGroup", "TCustomInstallGroup").Creatable();
  });
}
