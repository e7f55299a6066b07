// The base install objects. Everything a definition installs is an install container;
// each keeps an ordered list of helpers (the install objects whose Container it is),
// sorted by registered type (500 groups, 1000 file containers, 2000 files, 8500
// registry components, 9000 dialogs; among equal types the last added first). Process
// runs an object: its events and notifications, the install-type test, DoInstall and
// the uninstall record. Notifications go down to helpers of type 2000 and above as
// negative codes (BroadcastEvent) and up to the container as positive ones
// (DoInformationEventControl).
//
// Every container is on the global InstallContainers list while it lives; a container
// that goes is taken out of every other container's helpers and Container link.
//
// Also here: the parameter objects the notifications carry, the two order logs every
// compress and install pass appends to, and the few services the install component
// offers the objects below it (InstallServices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "installer/engine/InstallEvents.h"
#include "installer/engine/cmp_TPathSpecifier.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Set.h"

enum TInstallType { itFull, itDefault, itCompact, itCustom };
using TInstallTypeSet = TSet<TInstallType>;

class IEInstallContainer : public IException {
 public:
  using IException::IException;
};

// Raised by the install component and the units that serve it.
class IEInstall : public IException {
 public:
  using IException::IException;
};

// Progress of the archive component for the current file (filled by the archive code).
struct TlzhFileStats;

// Parameter objects: made by the sender, passed by pointer, freed by the sender after
// the call; receivers read them and may change them.
class TFileStatusParameter : public TObject {
 public:
  TFileStatusParameter();
  ~TFileStatusParameter() override;
  std::int32_t FileBytesDone = 0;
  std::int32_t FilePercentDone = 0;
  std::string FileName;
  // A copy of the archive component's progress record of the file.
  TlzhFileStats& Status() { return *status_; }
  const TlzhFileStats& Status() const { return *status_; }
  std::int32_t ContainerBytesDone = 0;
  std::int32_t ContainerPercentDone = 0;

 private:
  TlzhFileStats* status_;
};

class TDownloadStatusParameter : public TObject {
 public:
  std::int32_t Bytes = 0;
  std::string FileName;
  std::int32_t FileSize = 0;
  std::int32_t TotalBytes = 0;
  std::int32_t PercentDone = 0;
};

class TDiskParameter : public TObject {
 public:
  std::int32_t NewDisk = 0;
  std::string Path;
};

class TMessageParameter : public TObject {
 public:
  std::string Text;
};


// Round(part / whole * 100), 0 when whole is 0.
std::int32_t PercentOf(std::int64_t part, std::int64_t whole);

enum TDistributeType { dtTraditional, dtWeb, dtTraditionalNet };

// What the install component offers the objects below it. It fills these in while it
// lives; without one the defaults below stand (no install component).
struct TInstallServices {
  // Where the install files come from.
  std::function<TDistributeType()> distributeType;
  // The folder the install was started from.
  std::function<std::string()> sourceFolder;
  // The name given with the self-extracting option, when the install was started with it.
  std::function<std::optional<std::string>()> selfExtractName;
  // The machine must restart at the end of the run.
  std::function<void()> setReboot;
  // Records an unfinished item (kind 0: work continues after the restart; kind 1: a
  // temporary file to finish) in the install record.
  std::function<void(const std::string& name, int kind)> addUnfinished;
};
TInstallServices& InstallServices();
// Puts the defaults back.
void ResetInstallServices();
// The install component's distribute type; dtTraditionalNet without one.
TDistributeType CurrentDistributeType();

class TInstallContainer : public TComponent {
 public:
  using TInstallContainerNotifyEvent = TEvent<void(TInstallContainer* container)>;

  explicit TInstallContainer(TComponent* owner);
  ~TInstallContainer() override;
  std::string_view ClassName() const override { return "TInstallContainer"; }

  bool ProcessWithContainer() const { return processWithContainer_; }
  int HelperCount() const { return static_cast<int>(helpers_.size()); }
  // REQUIRES 0 <= index < HelperCount() (IEInstallContainer otherwise).
  TInstallContainer* Helper(int index) const;
  bool Include() const { return include_; }
  void SetInclude(bool on) { include_ = on; }
  bool Processed() const { return processed_; }
  TInstallType ChosenInstallType() const { return chosenInstallType_; }
  // Sets the install type on every helper, depth first, then on this object.
  void SetChosenInstallType(TInstallType type);
  bool Uninstall() const { return uninstall_; }
  void SetUninstall(bool on) { uninstall_ = on; }
  const std::string& DestDir() const { return destDir_; }
  TCustomPathSpecifier* DestDirType() const { return destDirType_; }
  TInstallTypeSet InstallTypes() const { return installTypes_; }
  // The empty set is stored as [itFull].
  virtual void SetInstallTypes(TInstallTypeSet types);

  TInstallContainerNotifyEvent OnBeforeProcess;
  TInstallContainerNotifyEvent OnAfterProcess;

  virtual void SetDestDir(const std::string& dir) { destDir_ = dir; }
  // Outside loading a specifier first checks that it can serve this object.
  virtual void SetDestDirType(TCustomPathSpecifier* type);
  // Forgets container wherever this object refers to it (helpers; Container links).
  virtual void RemoveContainerReference(TInstallContainer* container);
  // Child-to-parent notifications (positive codes); nothing here.
  virtual void DoInformationEventControl(TInstallContainer* sender, TInfoEvent id, void* param);
  // Broadcast notifications (negative codes); nothing here.
  virtual void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param);
  // The specifier's path for this object followed by DestDir, without a trailing
  // backslash; DestDir alone without a specifier.
  virtual std::string GetFullDestDir();
  // IEInstallContainer "Class must declare a registered type" here.
  virtual TRegisteredType RegisteredType() const;
  // Inserts obj in helper order; nil or a circular reference raise IEInstallContainer.
  virtual void AddHelper(TInstallContainer* obj);
  virtual void Process();
  virtual void DoInstall();
  virtual bool IsIncluded() const;
  virtual void AfterReboot() {}
  virtual void RetranslateHook() {}
  virtual void RemoveHelper(TInstallContainer* obj);
  // Records what this object installed below the product's uninstall key; nothing here.
  virtual void WriteUninstallInfo(const std::string& key);

  // Calls HandleInstallEvent of each helper of registered type 2000 or more, in order,
  // with code id and no payload.
  void BroadcastEvent(TInstallContainer* sender, TInstallEvent id, std::nullptr_t = nullptr) {
    DeliverEvent(sender, id, nullptr);
  }
  // The same with code E and its payload.
  template <TInstallEvent E>
  void BroadcastEvent(TInstallContainer* sender, EventPayloadOf<E>* payload) {
    DeliverEvent(sender, E, EventParam<E>(payload));
  }

  // Broadcasts ShowStatus with the text (a status window pushes it); HideStatus broadcasts
  // HideStatus (pops).
  void ShowStatus(const std::string& text);
  void HideStatus();

  // The helpers that are file containers (TFileContainer and what derives from it).
  virtual int FileContainerCount() const;
  // REQUIRES 0 <= index < FileContainerCount() (the Comp message otherwise).
  virtual TInstallContainer* FileContainers(int index) const;
  // The index-th helper (0-based) of class T or one derived from it; none raises
  // IEInstallContainer "Bad call to the Comp procedure ...".
  template <class T>
  T* Comp(int index) const {
    int seen = 0;
    for (TInstallContainer* h : helpers_) {
      if (auto* t = dynamic_cast<T*>(h)) {
        if (seen++ == index) return t;
      }
    }
    ThrowBadComp(index, typeid(T).name());
  }
  template <class T>
  int HelperCountOfClass() const {
    int n = 0;
    for (TInstallContainer* h : helpers_) n += dynamic_cast<T*>(h) != nullptr ? 1 : 0;
    return n;
  }
  // Frees every helper of class T, from the last to the first.
  template <class T>
  void FreeHelpersOfClass() {
    for (std::size_t i = helpers_.size(); i-- > 0;) {
      if (i < helpers_.size() && dynamic_cast<T*>(helpers_[i]) != nullptr) delete helpers_[i];
    }
  }
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void SetProcessWithContainer(bool on) { processWithContainer_ = on; }
  void SetProcessed(bool on) { processed_ = on; }
  [[noreturn]] void ThrowBadComp(int index, const char* className) const;
  // Calls HandleInstallEvent of each helper of registered type 2000 or more, in order.
  void DeliverEvent(TInstallContainer* sender, TInstallEvent id, void* param);
  // For constructors that preset a specifier which survives loading only when the
  // definition assigns one again.
  void PresetDestDirType(TCustomPathSpecifier* type);

 private:
  bool processWithContainer_ = false;
  std::vector<TInstallContainer*> helpers_;
  bool include_ = true;
  bool processed_ = false;
  TInstallType chosenInstallType_ = itFull;
  bool uninstall_ = true;
  std::string destDir_;
  TCustomPathSpecifier* destDirType_ = nullptr;
  TInstallTypeSet installTypes_{itFull, itDefault, itCompact};
  bool destDirTypeAssigned_ = false;
  bool destDirTypePreset_ = false;
};

class TInstallObject : public TInstallContainer {
 public:
  explicit TInstallObject(TComponent* owner) : TInstallContainer(owner) {}
  std::string_view ClassName() const override { return "TInstallObject"; }

  TInstallContainer* Container() const { return container_; }
  // Calls the container's DoInformationEventControl (when there is a container) with
  // this object as the sender, code E and its payload.
  template <TInfoEvent E>
  void InformContainer(InfoPayloadOf<E>* payload) {
    if (container_ != nullptr) container_->DoInformationEventControl(this, E, InfoParam<E>(payload));
  }
  // Joins value's helpers (which may raise) and leaves the old container's. Outside
  // loading, a new container makes this object's destination its container's folder
  // (psContainerDestDir, no DestDir); leaving every container drops that specifier.
  virtual void SetContainer(TInstallContainer* value);
  // True while the object's stored properties are read.
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  void RemoveContainerReference(TInstallContainer* container) override;
  // During a run an object is processed only once its container has been.
  void Process() override;
  void Loaded() override;

 protected:
  // Stores the container without the destination rule (for setters that apply their own).
  void StoreContainer(TInstallContainer* value);

 private:
  TInstallContainer* container_ = nullptr;
  bool containerAssigned_ = false;
  bool containerPreset_ = false;
};

// Every live install container, in creation order.
const std::vector<TInstallContainer*>& InstallContainers();
// Whether the install component is running a run (set by it).
bool IsInstallRunning();
void SetInstallRunning(bool running);

// Appends one line to "DnwlCompressOrder.txt" / "DnwlInstallOrder.txt" in the Windows
// folder (the file is made when missing). A file that cannot be written raises
// (EMachineError, EMachinePath): the pass that writes the line ends with it.
void AppendCompressOrder(const std::string& line);
void AppendInstallOrder(const std::string& line);
// The Windows path of the install's order log, and its size (-1 when there is none).
std::string InstallOrderLogPath();
std::int64_t InstallOrderLogSize();

// Registers TInstallContainer and TInstallObject (abstract) with the class registry:
// Include, InstallTypes, Uninstall, DestDir, DestDirType, OnBeforeProcess,
// OnAfterProcess and Container.
void RegisterInstallContainerClasses();
