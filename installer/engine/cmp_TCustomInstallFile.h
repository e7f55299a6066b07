// Install files: the install object for one file of the product. At build time it
// compresses its source file into its archive (or copies it for a plain distribution);
// at install time it decides whether the file on the target machine is replaced,
// extracts it (through a temporary file renamed over the target only when complete),
// swaps a target that is in use at the next restart, registers help files, counts
// shared libraries, registers ActiveX servers and records itself for the uninstaller.
//
// The file's real destination name (DestName) never changes: while the old target is in
// use the new file is extracted under a temporary "Name.n" (InUseName), which the
// restart moves over the target. Help keys, shared counts and uninstall entries always
// name the real target.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/cmp_TFileRelated.h"

class IECustomInstallFile : public IException {
 public:
  using IException::IException;
};
class IEfcDuplicateFile : public IException {
 public:
  using IException::IException;
};

enum TInstallFileType { iftNormal, iftJustADLL, iftApplicationSpecificDLL, iftVendorSharedDLL, iftSystemWideDLL };

class TCustomInstallFile : public TFileRelated {
 public:
  explicit TCustomInstallFile(TComponent* owner);
  // Create, then IncludeFromDir and FileName from path.
  TCustomInstallFile(TComponent* owner, const std::string& path);
  // The same, then the container.
  TCustomInstallFile(TComponent* owner, TInstallContainer* container, const std::string& path);
  ~TCustomInstallFile() override;
  std::string_view ClassName() const override { return "TCustomInstallFile"; }
  TRegisteredType RegisteredType() const override { return TRegisteredType::File; }

  // ---- state
  bool TargetInUse() const { return targetInUse_; }
  bool ReplaceTarget() const { return replaceTarget_; }
  std::int32_t CompressedSize() const { return compressedSize_; }
  std::uint8_t ArchiveState() const { return archiveState_; }
  // Forgets that this file was compressed, so a new compress pass starts unmarked.
  void ClearArchiveState() { archiveState_ = 0; }
  double FileDate() const { return fileDate_; }
  std::int32_t FileSize() const { return fileSize_; }
  TPass CurrentPass() const { return currentPass_; }
  const std::string& Version() const { return version_; }
  // The temporary name the new file was extracted under while the target was in use
  // (empty otherwise).
  const std::string& InUseName() const { return inUseName_; }

  // ---- published
  bool ActiveX() const { return activeX_; }
  const std::string& DestName() const { return destName_; }
  const std::string& FileName() const { return fileName_; }
  TInstallFileType FileType() const { return fileType_; }
  const std::string& IncludeFromDir() const { return includeFromDir_; }
  TOverwriteType OverwriteMode() const { return overwriteMode_; }
  void SetOverwriteMode(TOverwriteType mode) { overwriteMode_ = mode; }
  bool RegisterAsHelp() const { return registerAsHelp_; }
  void SetRegisterAsHelp(bool on) { registerAsHelp_ = on; }
  bool RunAfterInstall() const { return runAfterInstall_; }
  void SetRunAfterInstall(bool on) { runAfterInstall_ = on; }
  bool UpdateDLLCounter() const { return updateDLLCounter_; }
  void SetUpdateDLLCounter(bool on) { updateDLLCounter_ = on; }
  int UniqueID() const { return uniqueID_; }
  // The identifier stored with the definition (ties the file to its archive member).
  void SetUniqueID(int id);

  TFileContainer::TInstallFileNotifyEvent OnAfterCompress, OnAfterCopy, OnAfterInstall, OnBeforeCompress, OnBeforeCopy,
      OnBeforeInstall, OnReplacing;
  TFileContainer::TInstallFileStatusEvent OnStatus;
  TFileContainer::TInstallFileNewDiskEvent OnNewDisk;

  // ---- setters: store while loading, else apply the design rules (ApplyFileProperties)
  virtual void SetActiveX(bool value);
  virtual void SetDestName(const std::string& value);
  virtual void SetFileName(const std::string& value);
  virtual void SetFileType(TInstallFileType value);
  virtual void SetIncludeFromDir(const std::string& value);
  void SetDestDir(const std::string& value) override;
  void SetDestDirType(TCustomPathSpecifier* value) override;
  void SetContainer(TInstallContainer* value) override;

  // The design rules for a change of any of these properties (see the .cpp).
  void ApplyFileProperties(TInstallContainer* container, const std::string& includeFromDir, bool activeX,
                           TInstallFileType fileType, TCustomPathSpecifier* destDirType, const std::string& destName,
                           const std::string& destDir, const std::string& fileName);

  // ---- passes
  virtual void RunPass(TPass pass);
  virtual void Compress();
  virtual void Copy();
  void DoInstall() override;
  void AfterReboot() override;
  void WriteUninstallInfo(const std::string& key) override;
  std::string GetArchiveFileName() override;
  // AddBackslash(GetFullDestDir()) + DestName.
  std::string GetTargetPath();
  // The source file: AddBackslash(IncludeFromDir) + FileName.
  std::string SourcePath() const;
  // A network location of its own, or an overwrite mode that needs its own archive.
  bool HasOwnArchive() const;
  // Raises EAIUserAbort.
  virtual void AbortInstall();
  // Prepares the swap of a target that is in use (see the .cpp).
  virtual void ReplaceExisting();
  // Size, date and version from the archive member / from the source file.
  virtual void ReadInfoFromArchive();
  virtual void ReadInfoFromFile();
  // Whether the source file's version resource says "OLESelfRegister".
  virtual bool IsOLESelfRegister();
  virtual bool UpdateSharedCount();
  virtual void RegisterActiveXLibrary();
  virtual void RegisterActiveXProgram();
  void RegisterActiveX();

  // The file's 72-byte record of the build's file list: size, date, component name (39
  // characters at most, zero-terminated in 40 bytes) and version in 20 bytes.
  void WriteFileListRecord(TStream& stream) const;
  // Takes size, date and version from the network distribution's file list.
  void TakeFileListInfo(std::int32_t size, double date, const std::string& version) {
    fileSize_ = size;
    fileDate_ = date;
    version_ = version;
  }

  void Loaded() override;

 private:
  void Extract(TDnwlCompress& compress);
  // Creates the destination folder with its missing parents; when this file is recorded
  // for the uninstaller, each folder is recorded as made by the install before it is made.
  void MakeDestinationFolders(TDnwlCompress& compress);
  void FinishInstall();
  void ReportStatus(TDnwlCompress& compress, const TlzhFileStats& stats);
  void AskForDisk(TDnwlCompress& compress, int diskNumber, std::string& path);
  void ReadFromArchive(const std::string& path);
  // Runs body as a pass: a silent abort skips the file; afterwards the pass is none and
  // PassEnded goes to the helpers.
  void RunFilePass(TPass pass, const std::function<void()>& body);
  void CheckDestination();
  void RegisterSwapAtRestart();
  void Unfinished(const std::string& name, int kind);

  bool targetInUse_ = false;
  bool replaceTarget_ = false;
  bool activeX_ = false;
  std::int32_t compressedSize_ = 0;
  std::uint8_t archiveState_ = 0;
  double fileDate_ = 0;
  std::string destName_;
  std::string fileName_;
  TInstallFileType fileType_ = iftNormal;
  std::string includeFromDir_;
  TOverwriteType overwriteMode_ = TOverwriteType::owAlways;
  bool registerAsHelp_ = false;
  bool runAfterInstall_ = false;
  std::int32_t fileSize_ = 0;
  TPass currentPass_ = passNone;
  int uniqueID_ = 0;
  bool updateDLLCounter_ = false;
  std::string version_;
  std::string inUseName_;
};

class TInstallFile : public TCustomInstallFile {
 public:
  using TCustomInstallFile::TCustomInstallFile;
  std::string_view ClassName() const override { return "TInstallFile"; }
};

// Every live install file; the files whose ActiveX registration failed during a run.
const std::vector<TCustomInstallFile*>& InstallFiles();
std::vector<TCustomInstallFile*>& FailedActiveXFiles();
// While false (a run is under way) a failed ActiveX registration puts the file on
// FailedActiveXFiles instead of raising.
bool& StopOnActiveXError();
// The archive component every archive operation shares; its Abort is the run's cancel.
TDnwlCompress& SharedCompress();

// Registers TCustomInstallFile and TInstallFile.
void RegisterInstallFileClasses();
