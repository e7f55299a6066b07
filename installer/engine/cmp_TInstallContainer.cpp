// Helper order, processing, notifications and the global container list.
#include "installer/engine/cmp_TInstallContainer.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "installer/engine/cmp_TDnwlCompress.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/routines_API.h"
#include "platform/machine/MachineFolder.h"

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Errors.h"
#include "platform/core/FormReader.h"

namespace {

// Built on first use, so containers created while other units initialise can already register. The
// pointers are not owned.
std::vector<TInstallContainer*>& Containers() {
  static std::vector<TInstallContainer*> list;
  return list;
}

bool gInstallRunning = false;

}  // namespace

// The record is made and deleted here because the header only forward-declares its type, and
// delete needs the complete one.
TFileStatusParameter::TFileStatusParameter() : status_(new TlzhFileStats) {}
TFileStatusParameter::~TFileStatusParameter() { delete status_; }

// Halves round away from zero and nothing is clamped: 1 of 3 gives 33, 1 of 200 (0.5) gives 1, and
// 3 of 2 gives 150.
std::int32_t PercentOf(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return 0;
  return static_cast<std::int32_t>(std::llround(static_cast<double>(part) / static_cast<double>(whole) * 100.0));
}

TInstallServices& InstallServices() {
  static TInstallServices services;
  return services;
}

// Leaves every function empty, so a caller must test a service before calling it, as
// CurrentDistributeType does.
void ResetInstallServices() { InstallServices() = TInstallServices{}; }

TDistributeType CurrentDistributeType() {
  const TInstallServices& s = InstallServices();
  return CurrentInstall() != nullptr && s.distributeType ? s.distributeType() : dtTraditionalNet;
}

namespace {

// Appends one line to the log. Only the new line is written, so a long log costs
// nothing per line and earlier lines are never rewritten; a last line without its line
// end gets one first.
void AppendOrderLine(const char* fileName, const std::string& line) {
  const std::string path = AddBackslash(GetWindowsDir()) + fileName;
  MachineFolder& machine = Machine();
  const std::filesystem::path host = machine.HostPath(path);
  if (machine.IsInUse(path)) throw EMachineError("The file " + path + " is in use");
  std::string text = line + "\r\n";
  {
    // Opened at the end, so tellg gives the size. A missing or empty file skips the check and gets
    // the line as it is. After a file ending in "abc", the text becomes "\r\n" + line + "\r\n".
    std::ifstream in(host, std::ios::binary | std::ios::ate);
    if (in && in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      if (in.get() != '\n') text = "\r\n" + text;
    }
  }
  std::ofstream out(host, std::ios::binary | std::ios::app);
  out << text;
  // Flushing pushes the buffered text out now, so a failed write shows in the stream state tested
  // next and not unseen in the destructor.
  out.flush();
  if (!out) throw EMachineError("Cannot write the file " + path);
}

std::string ReadableClassName(const char* mangled) {
  int status = 0;
  // The demangler returns a malloc buffer, hence std::free as the deleter. When it fails, the
  // mangled name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

void AppendCompressOrder(const std::string& line) { AppendOrderLine("DnwlCompressOrder.txt", line); }
void AppendInstallOrder(const std::string& line) { AppendOrderLine("DnwlInstallOrder.txt", line); }
std::string InstallOrderLogPath() { return AddBackslash(GetWindowsDir()) + "DnwlInstallOrder.txt"; }

std::int64_t InstallOrderLogSize() {
  std::error_code ec;
  const std::filesystem::path host = Machine().HostPath(InstallOrderLogPath());
  // The error_code overloads report trouble without throwing, so a missing file, a folder or a
  // failed size query all end as -1.
  if (!std::filesystem::is_regular_file(host, ec)) return -1;
  const auto size = std::filesystem::file_size(host, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

// This is the live list, not a copy: creating or freeing a container while iterating over it
// invalidates the iterators.
const std::vector<TInstallContainer*>& InstallContainers() { return Containers(); }
bool IsInstallRunning() { return gInstallRunning; }
void SetInstallRunning(bool running) { gInstallRunning = running; }

TInstallContainer::TInstallContainer(TComponent* owner) : TComponent(owner) {
  // A definition's root (its form) always holds the standard specifiers.
  // They come before the container among the owner's components, so a definition
  // written back holds them first and reading it makes none twice.
  if (owner != nullptr && owner->Owner() == nullptr && PathSpecifiers() != nullptr) {
    const int before = owner->ComponentCount();
    PathSpecifiers()->EnsureStandardSpecifiers(this, owner, true);
    // Only when specifiers were really added is this object taken out and inserted again, which
    // puts it behind them.
    if (owner->ComponentCount() != before) {
      owner->RemoveComponent(this);
      owner->InsertComponent(this);
    }
  }
  Containers().push_back(this);
}

TInstallContainer::~TInstallContainer() {
  Destroying();
  // From the end to the start: a container told may leave the list itself.
  std::vector<TInstallContainer*>& all = Containers();
  for (std::size_t i = all.size(); i-- > 0;) {
    // The call takes this object out of the other's helpers and, for an install object, clears its
    // Container link, so no pointer to the dying object stays behind.
    if (i < all.size() && all[i] != this) all[i]->RemoveContainerReference(this);
  }
  // Helpers are forgotten, not freed.
  helpers_.clear();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

TInstallContainer* TInstallContainer::Helper(int index) const {
  if (index < 0 || index >= HelperCount()) {
    throw IEInstallContainer(
        "Tried to reference a helper component in the following component: %s. The following index was used: %d",
        {Name(), index});
  }
  return helpers_[static_cast<std::size_t>(index)];
}

void TInstallContainer::SetChosenInstallType(TInstallType type) {
  for (TInstallContainer* h : helpers_) h->SetChosenInstallType(type);
  chosenInstallType_ = type;
}

// An empty set would match no chosen type and leave the object out of everything but itCustom.
void TInstallContainer::SetInstallTypes(TInstallTypeSet types) {
  installTypes_ = types.Empty() ? TInstallTypeSet{itFull} : types;
}

void TInstallContainer::SetDestDirType(TCustomPathSpecifier* type) {
  // Set even for null and while loading: Loaded reads it to tell a specifier assigned by the
  // definition from one preset by a constructor.
  destDirTypeAssigned_ = true;
  // Runs before anything is replaced, so a check that raises leaves the old specifier in place.
  if (type != nullptr && !ComponentState().Contains(csLoading)) type->Check(this);
  if (destDirType_ != nullptr) RemoveFreeNotification(destDirType_);
  destDirType_ = type;
  // Asks to be told when the specifier is freed; Notification then clears the pointer.
  if (type != nullptr) FreeNotification(type);
}

void TInstallContainer::PresetDestDirType(TCustomPathSpecifier* type) {
  SetDestDirType(type);
  // Must follow the setter, which has just marked the specifier as assigned; otherwise Loaded
  // would keep the preset every time.
  destDirTypeAssigned_ = false;
  destDirTypePreset_ = true;
}

void TInstallContainer::RemoveContainerReference(TInstallContainer* container) {
  // Only install objects are helpers, so removing any other container changes nothing;
  // no type test, as a container being freed no longer shows its own class.
  RemoveHelper(container);
}

void TInstallContainer::DoInformationEventControl(TInstallContainer*, TInfoEvent, void*) {}
void TInstallContainer::HandleInstallEvent(TInstallContainer*, TInstallEvent, void*) {}
void TInstallContainer::WriteUninstallInfo(const std::string&) {}

std::string TInstallContainer::GetFullDestDir() {
  if (destDirType_ == nullptr) return RemoveBackslash(destDir_);
  std::string path;
  destDirType_->GetPath(this, path);
  // The two parts are joined as they are, with no separator added: "C:\App\" and "bin\" give
  // "C:\App\bin", so the specifier's path has to bring its own backslash.
  return RemoveBackslash(path + destDir_);
}

// AddHelper asks for the type before it inserts, so a class without an override cannot become a
// helper.
TRegisteredType TInstallContainer::RegisteredType() const { throw IEInstallContainer("Class must declare a registered type"); }

void TInstallContainer::AddHelper(TInstallContainer* obj) {
  if (obj == nullptr) throw IEInstallContainer("Cannot add a blank base helper component to %s", {Name()});
  if (obj == this) throw IEInstallContainer("Circular reference");
  // Climbs the Container links from this object to the top. Finding obj on the way means it would
  // end up below itself, and recursive walks such as SetChosenInstallType would never finish.
  for (TInstallContainer* up = this; auto* o = dynamic_cast<TInstallObject*>(up);) {
    up = o->Container();
    if (up == obj) throw IEInstallContainer("Circular reference");
    if (up == nullptr) break;
  }
  std::size_t at = helpers_.size();
  const TRegisteredType type = obj->RegisteredType();
  for (std::size_t i = 0; i < helpers_.size(); ++i) {
    // Stops at the first helper of equal or higher type. With types 500, 1000, 2000, 2000 a new
    // 2000 goes to index 2, ahead of its equals, and a 9000 goes to the end.
    if (helpers_[i]->RegisteredType() >= type) {
      at = i;
      break;
    }
  }
  // Overrides the position found by type, at the moment of insertion.
  if (AnsiSameText(obj->ClassName(), "TINSTALLBDE")) at = 0;
  helpers_.insert(helpers_.begin() + static_cast<std::ptrdiff_t>(at), obj);
}

// Compares pointers and never touches obj, so it also works for an object being destroyed. The
// helper is not freed, and an unknown one changes nothing.
void TInstallContainer::RemoveHelper(TInstallContainer* obj) {
  if (obj == nullptr) return;
  helpers_.erase(std::remove(helpers_.begin(), helpers_.end(), obj), helpers_.end());
}

bool TInstallContainer::IsIncluded() const {
  // itCustom accepts an object whatever its InstallTypes, leaving Include to decide alone.
  return include_ && (chosenInstallType_ == itCustom || installTypes_.Contains(chosenInstallType_));
}

// BeforeProcess handlers run ahead of the Include test and can still change it. An early return
// skips DoInstall, the uninstall record and AfterProcess. So does an EAbort raised up to
// DoInstall, but it is swallowed here while other exceptions pass on.
void TInstallContainer::Process() {
  try {
    if (OnBeforeProcess) OnBeforeProcess(this);
    BroadcastEvent(this, TInstallEvent::BeforeProcess, nullptr);
    if (!include_) return;
    BroadcastEvent(this, TInstallEvent::Included, nullptr);
    if (chosenInstallType_ != itCustom && !installTypes_.Contains(chosenInstallType_)) return;
    DoInstall();
    // Set again here because an overriding DoInstall need not call the base one.
    processed_ = true;
    if (CurrentInstall() != nullptr && uninstall_) WriteUninstallInfo(ProductUninstallKey());
    if (OnAfterProcess) OnAfterProcess(this);
    BroadcastEvent(this, TInstallEvent::AfterProcess, nullptr);
  } catch (const EAbort&) {
    // An abort skips this object silently; the run goes on.
  }
}

void TInstallContainer::DoInstall() {
  // Has to come before the loop: during a run TInstallObject::Process refuses to work until its
  // container counts as processed.
  processed_ = true;
  // Iterates over a copy, as processing a helper may add or remove others. Helpers still to come
  // must stay alive until the loop ends.
  const std::vector<TInstallContainer*> helpers = helpers_;
  for (TInstallContainer* h : helpers) {
    if (h->ProcessWithContainer()) h->Process();
  }
}

void TInstallContainer::ShowStatus(const std::string& text) {
  // Lives on the stack for this one broadcast, so receivers must copy the text and not keep the
  // pointer.
  TMessageParameter param;
  param.Text = text;
  BroadcastEvent<TInstallEvent::ShowStatus>(this, &param);
}

void TInstallContainer::HideStatus() { BroadcastEvent(this, TInstallEvent::HideStatus, nullptr); }

// Defined here and not in the header because the dynamic_cast needs the complete TFileContainer.
int TInstallContainer::FileContainerCount() const { return HelperCountOfClass<TFileContainer>(); }

TInstallContainer* TInstallContainer::FileContainers(int index) const { return Comp<TFileContainer>(index); }

void TInstallContainer::ThrowBadComp(int index, const char* className) const {
  throw IEInstallContainer(
      "Bad call to the Comp procedure which returns a TInstallObject for a TInstallContainer component. The "
      "parameters are probably reversed. Index: %d, ComponentType: %s",
      {index, ReadableClassName(className)});
}

void TInstallContainer::DeliverEvent(TInstallContainer* sender, TInstallEvent id, void* param) {
  const std::vector<TInstallContainer*> helpers = helpers_;
  for (TInstallContainer* h : helpers) {
    // Groups (500) and file containers (1000) are passed over, and nothing descends further here:
    // a helper's own helpers hear of it only if its handler passes it on.
    if (h->RegisteredType() >= TRegisteredType::File) h->HandleInstallEvent(sender, id, param);
  }
}

void TInstallContainer::Loaded() {
  // Drops a constructor's preset unless the definition assigned a specifier itself.
  if (destDirTypePreset_ && !destDirTypeAssigned_) SetDestDirType(nullptr);
  destDirTypePreset_ = false;
  TComponent::Loaded();
}

void TInstallContainer::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component != nullptr && component == destDirType_) destDirType_ = nullptr;
}

void TInstallObject::SetContainer(TInstallContainer* value) {
  if (value == container_) {
    // Naming the same container again still counts as an assignment but leaves the destination
    // settings alone.
    containerAssigned_ = true;
    return;
  }
  StoreContainer(value);
  // While loading, DestDir and DestDirType come from the definition, and the rule below would
  // overwrite them.
  if (IsLoading()) return;
  TStandardPathSpecList* standard = StandardPathSpecifiers();
  if (value != nullptr) {
    // The new container is already stored, so the specifier's check sees this object in its new
    // place.
    if (standard != nullptr) SetDestDirType(standard->FindSpecifier<TpsContainerDestDir>());
    SetDestDir("");
  } else if (dynamic_cast<TpsContainerDestDir*>(DestDirType()) != nullptr) {
    SetDestDirType(nullptr);
  }
}

void TInstallObject::StoreContainer(TInstallContainer* value) {
  containerAssigned_ = true;
  if (value == container_) return;
  // Joins first because AddHelper may raise; the old container and the link are then still intact.
  if (value != nullptr) value->AddHelper(this);
  if (container_ != nullptr) container_->RemoveHelper(this);
  container_ = value;
}

void TInstallObject::RemoveContainerReference(TInstallContainer* container) {
  TInstallContainer::RemoveContainerReference(container);
  // Set directly and not through SetContainer, so the destination stays as it is and the departing
  // container is not called back.
  if (container_ == container) container_ = nullptr;
}

void TInstallObject::Process() {
  // Skipping a container therefore skips everything below it during a run. Outside a run the
  // object is processed regardless.
  if (IsInstallRunning() && container_ != nullptr && !container_->Processed()) return;
  TInstallContainer::Process();
}

void TInstallObject::Loaded() {
  if (containerPreset_ && !containerAssigned_) SetContainer(nullptr);
  containerPreset_ = false;
  TInstallContainer::Loaded();
}

void RegisterInstallContainerClasses() {
  static std::once_flag once;
  // Repeated calls register once. Parents go first: the core classes, then TInstallContainer, then
  // TInstallObject, which names it as its base.
  std::call_once(once, [] {
    RegisterCoreClasses();
    TClassBuilder<TInstallContainer>("TInstallContainer", "TComponent")
        .Boolean("Include", &TInstallContainer::Include, &TInstallContainer::SetInclude, true)
        .Set<TInstallTypeSet>("InstallTypes", {"itFull", "itDefault", "itCompact", "itCustom"},
                              &TInstallContainer::InstallTypes, &TInstallContainer::SetInstallTypes,
                              TInstallTypeSet{itFull, itDefault, itCompact})
        .Boolean("Uninstall", &TInstallContainer::Uninstall, &TInstallContainer::SetUninstall, true)
        .String("DestDir", &TInstallContainer::DestDir, &TInstallContainer::SetDestDir)
        .Component("DestDirType", &TInstallContainer::DestDirType,
                   [](TInstallContainer& o, TComponent* c) {
                     auto* specifier = dynamic_cast<TCustomPathSpecifier*>(c);
                     // The cast gives null both for no component and for one of the wrong class.
                     // Only the second is an error; the first clears the property.
                     if (c != nullptr && specifier == nullptr) {
                       throw EConvertError(c->Name() + " is not a path specifier");
                     }
                     o.SetDestDirType(specifier);
                   })
        .Event<void(TInstallContainer*)>("OnAfterProcess", [](TInstallContainer& c) -> auto& { return c.OnAfterProcess; })
        .Event<void(TInstallContainer*)>("OnBeforeProcess",
                                         [](TInstallContainer& c) -> auto& { return c.OnBeforeProcess; });
    TClassBuilder<TInstallObject>("TInstallObject", "TInstallContainer")
        .Component("Container", &TInstallObject::Container, [](TInstallObject& o, TComponent* c) {
          auto* container = dynamic_cast<TInstallContainer*>(c);
          if (c != nullptr && container == nullptr) {
            throw EConvertError(c->Name() + " is not an install container");
          }
          // Goes through the virtual setter, so a derived class applies its own container rules
          // during reading too.
          o.SetContainer(container);
        });
  });
}
