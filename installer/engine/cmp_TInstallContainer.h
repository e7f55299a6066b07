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
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Registered types.
inline constexpr int kRegisteredGroup = 500;
inline constexpr int kRegisteredFileContainer = 1000;
inline constexpr int kRegisteredFile = 2000;
inline constexpr int kRegisteredRegistry = 8500;
inline constexpr int kRegisteredDialog = 9000;

// Notification codes used here.
inline constexpr int kEventIncluded = -999;
inline constexpr int kEventBeforeProcess = -990;
inline constexpr int kEventAfterProcess = -989;
inline constexpr int kEventWriteRegistryNow = -968;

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
  virtual void DoInformationEventControl(TInstallContainer* sender, int id, void* param);
  // Broadcast notifications (negative codes); nothing here.
  virtual void HandleInstallEvent(TInstallContainer* sender, int id, void* param);
  // The specifier's path for this object followed by DestDir, without a trailing
  // backslash; DestDir alone without a specifier.
  virtual std::string GetFullDestDir();
  // IEInstallContainer "Class must declare a registered type" here.
  virtual int RegisteredType() const;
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

  // Calls HandleInstallEvent of each helper of registered type 2000 or more, in order.
  void BroadcastEvent(TInstallContainer* sender, int id, void* param);
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;
  void SetProcessWithContainer(bool on) { processWithContainer_ = on; }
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
  // Joins value's helpers (which may raise) and leaves the old container's.
  virtual void SetContainer(TInstallContainer* value);
  void RemoveContainerReference(TInstallContainer* container) override;
  // During a run an object is processed only once its container has been.
  void Process() override;
  void Loaded() override;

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

// Registers TInstallContainer and TInstallObject (abstract) with the class registry:
// Include, InstallTypes, Uninstall, OnBeforeProcess, OnAfterProcess and Container.
void RegisterInstallContainerClasses();
