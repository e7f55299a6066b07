// Archive settings of file-related objects and the LocalFile rule.
#include "installer/engine/cmp_TFileRelated.h"

#include <mutex>

#include "installer/engine/Format.h"
#include "installer/engine/TemporaryFiles.h"
#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FileStream.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

// Settles which archive an object uses and fetches it from a net location when no usable local
// copy exists. IsArchiveAvailable and Download both start from the path remembered in the registry
// under this key plus the object's name. A finished download is written back there, and Loaded
// picks it up again on a later start. The key is one mutable string shared by the whole process,
// so its value at the moment of a read or write decides which record is used. The archive setting
// is a specifier plus a file name, and the setters keep the two consistent once loading is over.
std::string& InstallRecordKey() {
  static std::string key;
  return key;
}

namespace {

// Whether the header table of the archive at a Windows path reads cleanly.
bool ArchiveHeadersReadable(const std::string& windowsPath) {
  // Opening and parsing share one try block, so a file that cannot be opened counts as unreadable
  // just like a damaged one. Only the headers are read; the result says nothing about the packed
  // data behind them.
  try {
    TFileStream stream(Machine().HostPath(windowsPath).string(), fmOpenRead | fmShareDenyNone);
    TFileHeaders headers;
    headers.ReadFrom(stream, 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsArchiveSpecifier(TCustomPathSpecifier* specifier) {
  return dynamic_cast<TpsContainerArchiveFile*>(specifier) != nullptr ||
         dynamic_cast<TpsMainArchiveFile*>(specifier) != nullptr;
}

}  // namespace

TFileRelated::TFileRelated(TComponent* owner) : TInstallObject(owner) {
  SetProcessWithContainer(true);
  // Stores the preset directly rather than through SetArchiveFileType, which would mark it as
  // assigned and stop Loaded from telling it apart from a streamed value.
  if (ComponentState().Contains(csDesigning) && StandardPathSpecifiers() != nullptr) {
    StoreArchiveFileType(StandardPathSpecifiers()->FindSpecifier<TpsContainerArchiveFile>());
    archiveFileTypePreset_ = true;
  }
}

void TFileRelated::SetArchiveFile(const std::string& value) {
  // A specifier that names a whole archive leaves no room for a file name, so the value is
  // dropped. While loading it is kept as streamed.
  archiveFile_ = !IsLoading() && IsArchiveSpecifier(archiveFileType_) ? std::string() : value;
}

void TFileRelated::SetArchiveFileType(TCustomPathSpecifier* value) {
  // Set even for a null value and while loading, so that Loaded knows the definition itself
  // decided the type.
  archiveFileTypeAssigned_ = true;
  if (value != nullptr && !IsLoading()) {
    // Check may throw, so it runs before the file name is cleared or the specifier replaced.
    value->Check(this);
    if (IsArchiveSpecifier(value)) archiveFile_.clear();
  }
  StoreArchiveFileType(value);
}

// Every change of the specifier goes through here, because the free notification has to move with
// the pointer. Without it Notification would not hear of the specifier's destruction and the
// pointer would dangle.
void TFileRelated::StoreArchiveFileType(TCustomPathSpecifier* value) {
  if (archiveFileType_ != nullptr) RemoveFreeNotification(archiveFileType_);
  archiveFileType_ = value;
  if (value != nullptr) FreeNotification(value);
}

void TFileRelated::StoreArchiveSettings(TCustomPathSpecifier* type, const std::string& file) {
  StoreArchiveFileType(type);
  archiveFile_ = file;
}

void TFileRelated::SetNetLocation(TCustomNetInstallLocation* value) {
  if (netLocation_ != nullptr) RemoveFreeNotification(netLocation_);
  netLocation_ = value;
  if (value != nullptr) FreeNotification(value);
}

TCustomNetInstallLocation* TFileRelated::FindNetLocation() const {
  if (netLocation_ != nullptr) return netLocation_;
  // A file without its own location asks its container, which answers with its own or the default
  // one. The search does not climb further through nested containers. A file whose container is
  // not a file container gets null, not the default.
  if (dynamic_cast<const TCustomInstallFile*>(this) != nullptr && Container() != nullptr) {
    auto* container = dynamic_cast<TFileContainer*>(Container());
    return container != nullptr ? container->FindNetLocation() : nullptr;
  }
  return DefaultNetLocation();
}

std::string TFileRelated::NetDirectoryName() {
  TCustomNetInstallLocation* location = FindNetLocation();
  if (location == nullptr) throw IEFileRel_NoNetLocation("Could not find a net install location for %s", {Name()});
  const TLoginInformation& login = location->LoginInformation();
  std::string folder = login.Directory();
  if (Trim(folder).empty()) folder = login.Protocol() == ipFTP ? "FTP Root directory" : "HTTP Root directory";
  // Host and folder are converted separately so that the backslash joining them remains a
  // separator. With a blank directory the second part is built from the protocol's root text.
  return MakeValidFileName(login.Hostname()) + "\\" + MakeValidFileName(folder);
}

void TFileRelated::Download() {
  // A recorded archive with readable headers ends the call here, without needing a net location or
  // login.
  if (std::optional<std::string> recorded = RecordedLocalFile()) {
    if (ArchiveHeadersReadable(*recorded)) {
      localArchive_ = *recorded;
      return;
    }
    // A damaged earlier download: fetch it again.
    try {
      Machine().DeleteFile(*recorded);
    } catch (const std::exception&) {
      // The new download goes to a new file anyway.
    }
    // Forgets the damaged path even if the deletion failed, so that a later exception does not
    // leave it looking like an available archive.
    if (localArchive_ == *recorded) localArchive_.clear();
  }
  TCustomNetInstallLocation* location = FindNetLocation();
  if (location == nullptr) throw Exception(Format("Could not find a net install location for %s", {Name()}));
  if (!location->LoginInformation().IsLoginComplete()) {
    if (netLocation_ != nullptr) {
      throw IEFileRelated(
          "%s could not install itself because the TNetLocation component's properties, in the NetLocation "
          "property, have not been filled in",
          {Name()});
    }
    throw IEFileRelated(
        "%s could not install itself because the LoginInformation property of the TInstall component has not "
        "been properly filled in",
        {Name()});
  }
  localArchive_ = CreateTempFileName(false, ".1");
  // Recorded as a temporary until it is complete and remembered in the install record,
  // so that neither a failure nor a kill leaves a partial archive behind for good.
  RecordTemporary(localArchive_);
  // Used on failure and on cancellation. The path is cleared last because DeleteTemporary still
  // needs it.
  auto dropPartial = [this] {
    DeleteTemporary(localArchive_);
    localArchive_.clear();
  };
  // The callback captures this object, while the location may serve others too, so it is removed
  // on both the normal and the throwing way out.
  location->DataReceiver = [this](TObject* sender, const std::string& fileName, std::int32_t bytes,
                                  std::int32_t totalBytes, std::int32_t fileSize, const void* buffer) {
    DataReceived(sender, fileName, bytes, totalBytes, fileSize, buffer);
  };
  try {
    location->DownloadFile(Name() + ".1", localArchive_);
  } catch (...) {
    location->DataReceiver = {};
    dropPartial();
    throw;
  }
  location->DataReceiver = {};
  // DownloadFile can return normally after a cancellation, so its return alone does not prove the
  // archive complete.
  if (DownloadCancelled()) {
    dropPartial();
    throw EAIUserAbort();
  }
  // The lasting record is written before the temporary one is dropped. In the reverse order, a
  // kill between the two would leave a file that neither record names.
  if (!ComponentState().Contains(csDesigning)) RecordLocalFile(localArchive_);
  ForgetTemporary(localArchive_);
}

void TFileRelated::DataReceived(TObject* sender, const std::string& fileName, std::int32_t bytes,
                                std::int32_t totalBytes, std::int32_t fileSize, const void* buffer) {
  TDownloadStatusParameter param;
  param.Bytes = bytes;
  param.FileName = fileName;
  param.FileSize = fileSize;
  param.TotalBytes = totalBytes;
  param.PercentDone = PercentOf(totalBytes, fileSize);
  // The object's own event comes first, then the broadcast, then the container. The last two
  // receive the address of the same local record, which is valid only during this call.
  if (OnDataReceived) OnDataReceived(sender, fileName, bytes, totalBytes, fileSize, buffer);
  BroadcastEvent<TInstallEvent::DownloadStatus>(this, &param);
  InformContainer<TInfoEvent::DownloadStatus>(&param);
}

std::string TFileRelated::GetArchiveFileName() {
  if (archiveFileType_ == nullptr) return RemoveBackslash(archiveFile_);
  std::string path;
  archiveFileType_->GetPath(this, path);
  // Joined without a separator, so the specifier's path must bring its own: "C:\Data\" and "a.1"
  // give "C:\Data\a.1". For archive specifiers the file name is normally empty and the path stands
  // alone.
  return RemoveBackslash(path + archiveFile_);
}

std::optional<std::string> TFileRelated::RecordedLocalFile() const {
  // A nameless object has no subkey of its own, so it neither reads nor writes a record.
  if (Trim(Name()).empty()) return std::nullopt;
  const std::string path =
      ReadRegString(hkLocalMachine, InstallRecordKey() + "\\" + Name(), "LocalFile", "");
  if (Trim(path).empty()) return std::nullopt;
  try {
    // The record can outlive its file. A vanished file or a malformed path counts as no record,
    // not as an error.
    if (!Machine().Exists(path)) return std::nullopt;
  } catch (const EMachinePath&) {
    return std::nullopt;
  }
  return path;
}

bool TFileRelated::IsArchiveAvailable() {
  if (std::optional<std::string> recorded = RecordedLocalFile()) {
    if (ArchiveHeadersReadable(*recorded)) return true;
    // A damaged earlier download is not available: Download fetches it again.
    if (localArchive_ == *recorded) return false;
  }
  // Covers archives without a usable record, such as a design-time download, which is not
  // recorded. Here a non-blank path is enough.
  return !Trim(localArchive_).empty();
}

void TFileRelated::RecordLocalFile(const std::string& path) {
  if (Trim(Name()).empty() || Trim(path).empty()) return;
  try {
    WriteRegString(hkLocalMachine, InstallRecordKey() + "\\" + Name(), "LocalFile", path);
  } catch (const Exception&) {
    // The record is a convenience for a later start; the archive is still here.
  }
}

void TFileRelated::SetContainer(TInstallContainer* value) {
  // Compared before the inherited call, which changes Container().
  const bool changes = value != Container();
  TInstallObject::SetContainer(value);
  if (!changes || IsLoading()) return;
  if (value != nullptr &&
      (dynamic_cast<TFileRelated*>(value) != nullptr || dynamic_cast<TCustomInstallGroup*>(value) != nullptr)) {
    // Inside a file-related container the object defaults to the container's archive, replacing
    // any earlier setting. While loading this is skipped so that streamed settings survive.
    if (StandardPathSpecifiers() != nullptr) {
      StoreArchiveFileType(StandardPathSpecifiers()->FindSpecifier<TpsContainerArchiveFile>());
    }
    archiveFile_.clear();
  } else if (dynamic_cast<TpsContainerArchiveFile*>(archiveFileType_) != nullptr) {
    // Outside such a container this specifier has nothing to refer to, so it is dropped; other
    // specifiers stay.
    StoreArchiveFileType(nullptr);
  }
}

void TFileRelated::Loaded() {
  // The definition did not mention the type, which means none, so the constructor's preset must
  // not pass for a loaded value.
  if (archiveFileTypePreset_ && !archiveFileTypeAssigned_) StoreArchiveFileType(nullptr);
  archiveFileTypePreset_ = false;
  TInstallObject::Loaded();
  if (std::optional<std::string> recorded = RecordedLocalFile()) localArchive_ = *recorded;
}

void TFileRelated::Notification(TComponent* component, TOperation operation) {
  TInstallObject::Notification(component, operation);
  // Clears the pointer directly, since StoreArchiveFileType would call back into the component
  // being destroyed.
  if (operation == opRemove && component != nullptr && component == archiveFileType_) archiveFileType_ = nullptr;
  if (operation == opRemove && component != nullptr && component == netLocation_) netLocation_ = nullptr;
}

void RegisterFileRelatedClass() {
  static std::once_flag once;
  // Registration runs once per process, even with concurrent callers. The base and property
  // classes are registered before the class that refers to them.
  std::call_once(once, [] {
    RegisterInstallContainerClasses();
    RegisterPathSpecifierClasses();
    RegisterNetInstallLocationClasses();
    TClassBuilder<TFileRelated>("TFileRelated", "TInstallObject")
        .Enum<TlzhCommand>("AddToArchive", {"lzcOverwrite", "lzcOnlyAdd"}, &TFileRelated::AddToArchive,
              &TFileRelated::SetAddToArchive, lzcOverwrite)
        .String("ArchiveFile", &TFileRelated::ArchiveFile, &TFileRelated::SetArchiveFile)
        .Component("ArchiveFileType", &TFileRelated::ArchiveFileType,
                   [](TFileRelated& o, TComponent* c) {
                     auto* specifier = dynamic_cast<TCustomPathSpecifier*>(c);
                     // Null is accepted and clears the property; only a component of the wrong
                     // class is refused.
                     if (c != nullptr && specifier == nullptr) {
                       throw EConvertError(c->Name() + " is not a path specifier");
                     }
                     o.SetArchiveFileType(specifier);
                   })
        .Boolean("Net", &TFileRelated::Net, &TFileRelated::SetNet)
        .Component("NetLocation", &TFileRelated::NetLocation,
                   [](TFileRelated& o, TComponent* c) {
                     auto* location = dynamic_cast<TCustomNetInstallLocation*>(c);
                     if (c != nullptr && location == nullptr) {
                       throw EConvertError(c->Name() + " is not a net install location");
                     }
                     o.SetNetLocation(location);
                   })
        .Event<void(TObject*, const std::string&, std::int32_t, std::int32_t, std::int32_t, const void*)>(
            "OnDataReceived", [](TFileRelated& o) -> auto& { return o.OnDataReceived; });
  });
}
