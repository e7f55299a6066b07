// File containers: install objects that hold install files and nested containers as
// helpers. A container adds up its files' sizes, runs the three passes over them
// (compress at build time, install, and copy for a plain distribution), keeps the
// progress totals of the current pass, and turns its children's notices into its own
// events and broadcasts before relaying every notice to its own container, so they
// climb to the install component.
//
// Install directories are the file containers of a definition; install groups are
// containers for selection in the wizard and hang only on the install component or on
// another group. Each file container publishes a path specifier (TpsFileContainer)
// through which other objects name its destination folder.
#pragma once

#include <memory>
#include <string>

#include "installer/engine/cmp_TFileRelated.h"
#include "platform/core/Set.h"

class TCustomInstallFile;
class TFileContainer;

class IEFileContainer : public IException {
 public:
  using IException::IException;
};
class IEInstallGroup : public IException {
 public:
  using IException::IException;
};

enum TCompressOption {
  coSingleArchive,
  coSourceRelative,
  coReserved,
  coForceNetFilesLocal,
  coForceFilesNet,
  coIncludeExcluded
};
using TCompressOptions = TSet<TCompressOption>;

// The passes a container or a file runs.
enum TPass { passNone = 0, passCompress = 1, passInstall = 2, passCopy = 3 };

// The destination folder of one file container, for other objects to name.
class TpsFileContainer : public TCustomPathSpecifier {
 public:
  explicit TpsFileContainer(TComponent* owner) : TCustomPathSpecifier(owner) {}
  ~TpsFileContainer() override;
  std::string_view ClassName() const override { return "TpsFileContainer"; }

  TFileContainer* FileContainer() const { return fileContainer_; }
  // A streamed specifier takes over from the one its container made for itself.
  void SetFileContainer(TFileContainer* container);
  // Containers, groups and install files cannot use it (IEPathSpecifier).
  void Check(TComponent* component) override;
  void GetPath(TComponent* component, std::string& path) override;
  std::string GetDescription() const override;
  std::string GetShortName() const override;
  // A name another component of the owner holds is taken from it: that one is renamed
  // from "nameClash".
  void SetNameTakingOver(const std::string& name);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TFileContainer* fileContainer_ = nullptr;
};

class TFileContainer : public TFileRelated {
 public:
  using TInstallFileStatusEvent = TEvent<void(TCustomInstallFile* file, int filePercent, int totalPercent)>;
  using TInstallFileNewDiskEvent = TEvent<void(TCustomInstallFile* file, int newDisk, std::string& path)>;
  using TInstallFileNotifyEvent = TEvent<void(TCustomInstallFile* file)>;
  using TAfterInstallObjectsEvent = TEvent<void(TInstallContainer* container, bool wasAborted)>;

  // Makes the container's own path specifier (when it has one), owned by owner.
  explicit TFileContainer(TComponent* owner, bool ownPathSpecifier = true);
  ~TFileContainer() override;
  std::string_view ClassName() const override { return "TFileContainer"; }
  TRegisteredType RegisteredType() const override { return TRegisteredType::FileContainer; }

  std::int32_t TotalSize() const { return totalSize_; }
  std::int32_t BytesDone() const { return bytesDone_; }
  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& text) { description_ = text; }
  TPass CurrentPass() const { return currentPass_; }
  bool NotifyAfterInstallObjects = true;
  TpsFileContainer* OwnPathSpecifier() const { return ownPathSpecifier_; }

  TInstallFileStatusEvent OnStatus;
  TInstallFileNewDiskEvent OnNewDisk;
  TInstallFileNotifyEvent OnReplacing;
  TAfterInstallObjectsEvent OnAfterInstallObjects;
  TInstallContainerNotifyEvent OnBeforeInstallObjects;

  virtual bool HasOwnPathSpecifier() const { return hasOwnPathSpecifier_; }
  virtual void DoNewDisk(TCustomInstallFile* file, TDiskParameter& disk);
  virtual void DoReplacing(TCustomInstallFile* file);
  virtual void DoStatus(TCustomInstallFile* file, TFileStatusParameter& status);
  // Bytes of the included files (every file with all); recursive adds the included
  // (or all) file containers' sums.
  virtual std::int64_t SumSizes(bool all, bool recursive);
  // 1 compress with no options, 2 Process, 3 copy; the pass is none afterwards.
  virtual void RunPass(TPass pass);
  virtual void Copy();
  // Frees every file helper, the last first.
  virtual void FreeFiles();
  virtual void Compress(TCompressOptions options);
  virtual std::int64_t SumArchivedSizes(bool all);
  std::int64_t OwnFilesSize(bool all) { return SumSizes(all, false); }
  std::int64_t TotalFilesSize(bool all) { return SumSizes(all, true); }
  // Once: every file reads size, date and version from its archive, nested containers
  // likewise.
  virtual void ReadArchiveInfo();
  // Every file reads size, date and version from its source file, recursively.
  virtual void ReadSourceInfo();

  // The archive the LocalFile rule finds; IEFileContainer when none was fetched.
  virtual std::string GetDownloadedArchivePath();

  int FileHelperCount() const;
  TCustomInstallFile* FileHelpers(int index) const;
  // The file helper whose source folder + "\" + file name is path (ignoring case).
  TCustomInstallFile* FindFile(const std::string& path) const;
  bool HasNetFiles() const;

  void DoInformationEventControl(TInstallContainer* sender, TInfoEvent id, void* param) override;
  // The install pass.
  void DoInstall() override;
  // Makes the container's own specifier when the definition held none.
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TpsFileContainer;
  // Ends a pass: the pass is none again and PassEnded goes to the helpers.
  void EndPass();
  void FileStatusNotice(TInfoEvent id, void* param);
  void CompressHelper(TFileRelated* helper, TCompressOptions options);

  bool hasOwnPathSpecifier_;
  std::int32_t totalSize_ = 0;
  std::int32_t bytesDone_ = 0;
  std::string description_;
  TPass currentPass_ = passNone;
  TpsFileContainer* ownPathSpecifier_ = nullptr;
  bool archiveInfoDone_ = false;
};

// The file containers of a definition.
class TInstallDirectory : public TFileContainer {
 public:
  explicit TInstallDirectory(TComponent* owner);
  std::string_view ClassName() const override { return "TInstallDirectory"; }
  // Frees every file helper whose source file does not exist, the last first.
  void RemoveMissingFiles();
};

class TInstallGroupDialogOptions : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TInstallGroupDialogOptions"; }
  void Assign(const TPersistent& source) override;
  bool AllowChangeDir = true;
  bool AllowExcludeInclude = true;
  std::vector<std::string> Description;
  bool DisplayDirectory = true;
};

class TCustomInstallGroup : public TFileContainer {
 public:
  explicit TCustomInstallGroup(TComponent* owner) : TFileContainer(owner) {}
  std::string_view ClassName() const override { return "TCustomInstallGroup"; }
  TRegisteredType RegisteredType() const override { return TRegisteredType::Group; }
  TInstallGroupDialogOptions& DialogOptions() { return dialogOptions_; }
  // Only the install component or another group (nil: the install component).
  void SetContainer(TInstallContainer* value) override;

 private:
  TInstallGroupDialogOptions dialogOptions_;
};

class TInstallGroup : public TCustomInstallGroup {
 public:
  using TCustomInstallGroup::TCustomInstallGroup;
  std::string_view ClassName() const override { return "TInstallGroup"; }
};

// Registers TFileContainer, TpsFileContainer, TInstallDirectory and TInstallGroup.
void RegisterFileContainerClasses();
