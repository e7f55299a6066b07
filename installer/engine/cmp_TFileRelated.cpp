// Archive settings of file-related objects and the LocalFile rule.
#include "installer/engine/cmp_TFileRelated.h"

#include <mutex>

#include "installer/engine/Format.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"
#include "platform/machine/MachineFolder.h"

std::string& InstallRecordKey() {
  static std::string key;
  return key;
}

namespace {

bool IsArchiveSpecifier(TCustomPathSpecifier* specifier) {
  return dynamic_cast<TpsContainerArchiveFile*>(specifier) != nullptr ||
         dynamic_cast<TpsMainArchiveFile*>(specifier) != nullptr;
}

}  // namespace

TFileRelated::TFileRelated(TComponent* owner) : TInstallObject(owner) {
  SetProcessWithContainer(true);
  if (ComponentState().Contains(csDesigning) && StandardPathSpecifiers() != nullptr) {
    StoreArchiveFileType(StandardPathSpecifiers()->FindSpecifier<TpsContainerArchiveFile>());
    archiveFileTypePreset_ = true;
  }
}

void TFileRelated::SetArchiveFile(const std::string& value) {
  archiveFile_ = !IsLoading() && IsArchiveSpecifier(archiveFileType_) ? std::string() : value;
}

void TFileRelated::SetArchiveFileType(TCustomPathSpecifier* value) {
  archiveFileTypeAssigned_ = true;
  if (value != nullptr && !IsLoading()) {
    value->Check(this);
    if (IsArchiveSpecifier(value)) archiveFile_.clear();
  }
  StoreArchiveFileType(value);
}

void TFileRelated::StoreArchiveFileType(TCustomPathSpecifier* value) {
  if (archiveFileType_ != nullptr) RemoveFreeNotification(archiveFileType_);
  archiveFileType_ = value;
  if (value != nullptr) FreeNotification(value);
}

void TFileRelated::StoreArchiveSettings(TCustomPathSpecifier* type, const std::string& file) {
  StoreArchiveFileType(type);
  archiveFile_ = file;
}

std::string TFileRelated::NetDirectoryName() {
  throw IEFileRel_NoNetLocation("Could not find a net install location for %s", {Name()});
}

void TFileRelated::Download() {
  if (std::optional<std::string> recorded = RecordedLocalFile()) {
    localArchive_ = *recorded;
    return;
  }
  throw Exception(Format("Could not find a net install location for %s", {Name()}));
}

std::string TFileRelated::GetArchiveFileName() {
  if (archiveFileType_ == nullptr) return RemoveBackslash(archiveFile_);
  std::string path;
  archiveFileType_->GetPath(this, path);
  return RemoveBackslash(path + archiveFile_);
}

std::optional<std::string> TFileRelated::RecordedLocalFile() const {
  if (Trim(Name()).empty()) return std::nullopt;
  const std::string path =
      ReadRegString(hkLocalMachine, InstallRecordKey() + "\\" + Name(), "LocalFile", "");
  if (Trim(path).empty()) return std::nullopt;
  try {
    if (!Machine().Exists(path)) return std::nullopt;
  } catch (const EMachinePath&) {
    return std::nullopt;
  }
  return path;
}

bool TFileRelated::IsArchiveAvailable() {
  if (!Trim(localArchive_).empty()) return true;
  return RecordedLocalFile().has_value();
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
  const bool changes = value != Container();
  TInstallObject::SetContainer(value);
  if (!changes || IsLoading()) return;
  if (value != nullptr &&
      (dynamic_cast<TFileRelated*>(value) != nullptr || dynamic_cast<TCustomInstallGroup*>(value) != nullptr)) {
    if (StandardPathSpecifiers() != nullptr) {
      StoreArchiveFileType(StandardPathSpecifiers()->FindSpecifier<TpsContainerArchiveFile>());
    }
    archiveFile_.clear();
  } else if (dynamic_cast<TpsContainerArchiveFile*>(archiveFileType_) != nullptr) {
    StoreArchiveFileType(nullptr);
  }
}

void TFileRelated::Loaded() {
  if (archiveFileTypePreset_ && !archiveFileTypeAssigned_) StoreArchiveFileType(nullptr);
  archiveFileTypePreset_ = false;
  TInstallObject::Loaded();
  if (std::optional<std::string> recorded = RecordedLocalFile()) localArchive_ = *recorded;
}

void TFileRelated::Notification(TComponent* component, TOperation operation) {
  TInstallObject::Notification(component, operation);
  if (operation == opRemove && component != nullptr && component == archiveFileType_) archiveFileType_ = nullptr;
}

void RegisterFileRelatedClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterInstallContainerClasses();
    RegisterPathSpecifierClasses();
    TClassBuilder<TFileRelated>("TFileRelated", "TInstallObject")
        .Enum<TlzhCommand>("AddToArchive", {"lzcOverwrite", "lzcOnlyAdd"}, &TFileRelated::AddToArchive,
              &TFileRelated::SetAddToArchive, lzcOverwrite)
        .String("ArchiveFile", &TFileRelated::ArchiveFile, &TFileRelated::SetArchiveFile)
        .Component("ArchiveFileType", &TFileRelated::ArchiveFileType,
                   [](TFileRelated& o, TComponent* c) {
                     auto* specifier = dynamic_cast<TCustomPathSpecifier*>(c);
                     if (c != nullptr && specifier == nullptr) {
                       throw EConvertError(c->Name() + " is not a path specifier");
                     }
                     o.SetArchiveFileType(specifier);
                   })
        .Boolean("Net", &TFileRelated::Net, &TFileRelated::SetNet);
  });
}
