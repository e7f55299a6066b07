// File-related objects: every install object that owns an archive (install files, file
// containers, directories, groups and the install component). The archive lies at a
// file name below a path specifier (ArchiveFileType + ArchiveFile); AddToArchive says
// whether compressing starts the archive afresh or adds to it. An archive that was
// fetched for this object earlier is remembered in the install record under the
// object's name ("LocalFile"), so a later start finds it again (the LocalFile rule).
//
// A network object (Net) fetches its archive from a network location: its own
// (NetLocation), its file container's, or the install component's (DefaultNetLocation).
#pragma once

#include <optional>
#include <string>

#include "installer/engine/cmp_TCustomNetInstallLocation.h"
#include "installer/engine/cmp_TDnwlCompress.h"
#include "installer/engine/cmp_TInstallContainer.h"

class IEFileRelated : public IException {
 public:
  using IException::IException;
};

// No network location serves the object.
class IEFileRel_NoNetLocation : public IException {
 public:
  using IException::IException;
};

class TFileRelated : public TInstallObject {
 public:
  using TDataReceivedEvent = TEvent<void(TObject* sender, const std::string& fileName, std::int32_t bytes,
                                          std::int32_t totalBytes, std::int32_t fileSize, const void* buffer)>;

  // ProcessWithContainer; Net true; in a designer the archive is preset to the
  // container's archive (kept only when the definition assigns ArchiveFileType again).
  explicit TFileRelated(TComponent* owner);
  std::string_view ClassName() const override { return "TFileRelated"; }

  const std::string& LocalArchive() const { return localArchive_; }
  void SetLocalArchive(const std::string& path) { localArchive_ = path; }
  TlzhCommand AddToArchive() const { return addToArchive_; }
  void SetAddToArchive(TlzhCommand command) { addToArchive_ = command; }
  bool ArchiveInfoRead() const { return archiveInfoRead_; }
  void SetArchiveInfoRead(bool on) { archiveInfoRead_ = on; }
  const std::string& ArchiveFile() const { return archiveFile_; }
  TCustomPathSpecifier* ArchiveFileType() const { return archiveFileType_; }
  bool Net() const { return net_; }

  // Outside loading, a container-archive or main-archive type leaves ArchiveFile empty.
  virtual void SetArchiveFile(const std::string& value);
  // Outside loading a specifier first checks that it can serve this object; the
  // container-archive and main-archive types clear ArchiveFile.
  virtual void SetArchiveFileType(TCustomPathSpecifier* value);
  virtual void SetNet(bool value) { net_ = value; }
  // The archive's full path: the specifier's path for this object + ArchiveFile, without
  // a trailing backslash.
  virtual std::string GetArchiveFileName();
  // LocalArchive when set, else the LocalFile rule's archive.
  virtual bool IsArchiveAvailable();
  // Remembers path as this object's fetched archive in the install record; a registry
  // failure is ignored.
  virtual void RecordLocalFile(const std::string& path);
  // The archive recorded for this object that still exists, when there is one.
  std::optional<std::string> RecordedLocalFile() const;
  // Puts archive settings back as they were, without the design rules.
  void StoreArchiveSettings(TCustomPathSpecifier* type, const std::string& file);

  // The location that serves this object: its own; for an install file in a file
  // container the container's by this rule (none in any other container); else the
  // install component's. Null when none does.
  TCustomNetInstallLocation* FindNetLocation() const;
  // The local folder name of the object's network location: the host name, "\" and the
  // server folder, or "FTP Root directory" / "HTTP Root directory" for a blank one, each
  // made a valid file name. IEFileRel_NoNetLocation "Could not find a net install
  // location for %s" when no location serves it.
  virtual std::string NetDirectoryName();
  // Fetches the object's archive (Name + ".1" on the server) into a new temporary file,
  // LocalArchive, and records it in the install record (outside a designer). An archive
  // recorded earlier that still exists is taken instead when its headers read cleanly;
  // a damaged one is deleted and fetched again. Exception "Could not find a net
  // install location for %s" without a location, IEFileRelated when its login is not
  // filled in, ENIL... from the server; a cancel deletes the partial archive and raises
  // EAIUserAbort.
  virtual void Download();
  // Download progress: OnDataReceived, then DownloadStatus to the helpers and to the
  // container with a TDownloadStatusParameter (PercentDone 0 for a file size of 0).
  virtual void DataReceived(TObject* sender, const std::string& fileName, std::int32_t bytes,
                            std::int32_t totalBytes, std::int32_t fileSize, const void* buffer);
  TDataReceivedEvent OnDataReceived;
  // Whether the object names a network location of its own.
  virtual bool HasOwnNetLocation() const { return netLocation_ != nullptr; }
  TCustomNetInstallLocation* NetLocation() const { return netLocation_; }
  virtual void SetNetLocation(TCustomNetInstallLocation* value);

  // Outside loading a file-related container or a group makes this object's archive
  // its container's; any other container drops a container-archive type.
  void SetContainer(TInstallContainer* value) override;
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  // Stores the specifier without the checks (for setters that apply their own rules).
  void StoreArchiveFileType(TCustomPathSpecifier* value);

 private:
  bool archiveFileTypeAssigned_ = false;
  bool archiveFileTypePreset_ = false;
  std::string localArchive_;
  TlzhCommand addToArchive_ = lzcOverwrite;
  bool archiveInfoRead_ = false;
  std::string archiveFile_;
  TCustomPathSpecifier* archiveFileType_ = nullptr;
  bool net_ = true;
  TCustomNetInstallLocation* netLocation_ = nullptr;
};

// The registry key of the current install record below HKEY_LOCAL_MACHINE (empty until
// the install component finds or makes one).
std::string& InstallRecordKey();

// Registers TFileRelated with the class registry: AddToArchive, ArchiveFile,
// ArchiveFileType, Net, NetLocation.
void RegisterFileRelatedClass();
