// Registry entries, registry components and the uninstall records they and install
// files write.
#include "installer/engine/cmp_TInstallRegistry.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/FormReader.h"
#include "platform/core/SysUtils.h"

namespace {

// Keeps the list of live registry components, writes their entries into the registry and adds
// numbered records below an uninstall key. DoInstall offers each entry to the before-write handler
// and passes the accepted ones to WriteEntry, which opens the key from GetFullKey. Entries point
// at path specifiers and components watch the install component without owning either, so free
// notifications and Notification clear those pointers in time. Setters behave differently while
// the owner is loading, and Loaded completes the links afterwards. Install files share the same
// counter scheme through NextEntry.
std::vector<TCustomInstallRegistry*>& Registries() {
  static std::vector<TCustomInstallRegistry*> list;
  return list;
}

// The counter "Entries" of a subkey plus one; a counter that is not a number raises.
int NextEntry(const std::string& subKey) {
  // Only reads: a missing counter gives 1, and "2" gives 3. The caller has to write the new number
  // back.
  return 1 + StrToInt(ReadRegString(hkLocalMachine, subKey, "Entries", "0"));
}

// The extension of the last name of a Windows path, with its dot ("" for none).
std::string ExtensionOf(const std::string& path) {
  // Searching for the dot and both separators at once finds whichever comes last.
  // "C:\my.dir\setup" stops at the backslash and gives "", while "C:\my.dir\setup.exe" gives
  // ".exe".
  const std::size_t dot = path.find_last_of(".\\:");
  return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : std::string();
}

}  // namespace

const std::vector<TCustomInstallRegistry*>& InstallRegistries() { return Registries(); }

// ---- TRegistryEntry

TRegistryEntry::TRegistryEntry(TRegistryEntries* entries)
    : TCollectionItem(entries), owner_(entries != nullptr ? entries->Owner() : nullptr) {}

TRegistryEntry::~TRegistryEntry() = default;

bool TRegistryEntry::OwnerLive() const {
  // While the owner loads, properties are set one after another. The setters must then leave the
  // entry type alone, or a value read later would overwrite the stored type.
  return owner_ != nullptr && !owner_->ComponentState().Contains(csLoading);
}

void TRegistryEntry::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TRegistryEntry*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  boolean_ = other->boolean_;
  entryType_ = other->entryType_;
  ident_ = other->ident_;
  integer_ = other->integer_;
  pathSpecifier_ = other->pathSpecifier_;
  // The owner has to hear when the copied specifier is destroyed, since Notification is what
  // clears this pointer. The entry keeps its own owner; only the values are copied.
  if (pathSpecifier_ != nullptr && owner_ != nullptr) owner_->FreeNotification(pathSpecifier_);
  text_ = other->text_;
}

void TRegistryEntry::SetBoolean(bool value) {
  boolean_ = value;
  if (OwnerLive()) entryType_ = retBoolean;
}

void TRegistryEntry::SetInteger(std::int32_t value) {
  integer_ = value;
  if (OwnerLive()) entryType_ = retInteger;
}

void TRegistryEntry::SetText(const std::string& text) {
  text_ = text;
  if (OwnerLive()) entryType_ = retText;
}

void TRegistryEntry::SetPathSpecifier(TCustomPathSpecifier* specifier) {
  const bool live = OwnerLive();
  if (live && specifier != nullptr) {
    // The check runs before any field changes, so a specifier that refuses the owner by raising
    // leaves the entry as it was.
    specifier->Check(owner_);
    text_ = "%p";
  }
  pathSpecifier_ = specifier;
  // This happens during loading too, unlike the check and the change of type, because the pointer
  // can dangle in either case.
  if (specifier != nullptr && owner_ != nullptr) owner_->FreeNotification(specifier);
  if (live) entryType_ = retText;
}

std::string TRegistryEntry::ValueText() const {
  // Without a specifier the text is not expanded at all: "100%%" keeps both percent signs here,
  // but becomes "100%" once a specifier is set.
  if (pathSpecifier_ == nullptr) return text_;
  std::string path;
  pathSpecifier_->GetPath(owner_, path);
  return TPathSpecifier::ExpandPathMacro(text_, path);
}

// ---- TRegistryEntries

TRegistryEntries::TRegistryEntries(TCustomInstallRegistry* owner) : owner_(owner) {
  if (owner == nullptr) throw IERegistryEntries("Cannot create a TRegistryEntries component with a Nil Owner");
}

TRegistryEntry* TRegistryEntries::Add() { return static_cast<TRegistryEntry*>(TCollection::Add()); }

TRegistryEntry* TRegistryEntries::AddText(const std::string& ident, const std::string& text) {
  TRegistryEntry* e = Add();
  e->SetIdent(ident);
  e->SetText(text);
  // SetText leaves the type alone while the owner is loading, so it is set explicitly here.
  e->SetEntryType(retText);
  return e;
}

std::unique_ptr<TCollectionItem> TRegistryEntries::NewItem() { return std::make_unique<TRegistryEntry>(this); }

// ---- TCustomInstallRegistry

TCustomInstallRegistry::TCustomInstallRegistry(TComponent* owner)
    : TInstallObject(owner), entries_(std::make_unique<TRegistryEntries>(this)) {
  SetInclude(true);
  SetProcessWithContainer(false);
  Registries().push_back(this);
  WatchInstall();
}

TCustomInstallRegistry::~TCustomInstallRegistry() {
  Destroying();
  // The entries go while this object is still a full TCustomInstallRegistry. Notification tests
  // entries_ for null to cope with a call that arrives from here on.
  entries_.reset();
  auto& all = Registries();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TCustomInstallRegistry::WatchInstall() {
  TComponent* install = CurrentInstall();
  // Makes repeated calls harmless. The constructor, SetKeySpecifierType and Loaded all call this,
  // because the install component may appear later than this one.
  if (install == nullptr || install == watchedInstall_) return;
  FreeNotification(install);
  watchedInstall_ = install;
}

void TCustomInstallRegistry::SetEntries(const TRegistryEntries& entries) { entries_->Assign(entries); }

void TCustomInstallRegistry::SetKey(const std::string& key) { key_ = keySpecifierType_ == ksAbsolute ? key : ""; }

void TCustomInstallRegistry::SetKeySpecifierType(TKeySpecifier type) {
  if (type != ksAbsolute) {
    // The test comes before any change, so a refused type leaves key, root and type untouched.
    if (!ComponentState().Contains(csLoading) && CurrentInstall() == nullptr) {
      throw IEInstallRegistry("There is no TInstall component in your project");
    }
    // Going back to ksAbsolute later does not restore the key or the root; both stay as set here
    // until they are assigned again.
    key_.clear();
    rootKey_ = hkLocalMachine;
    WatchInstall();
  }
  keySpecifierType_ = type;
}

std::string TCustomInstallRegistry::GetFullKey() {
  if (keySpecifierType_ == ksAbsolute) return RemoveBackslash(key_);
  const TInstallInformation* info = CurrentInstallInformation();
  if (info == nullptr) throw IEInstallRegistry("There is no TInstall component in your project");
  // With "My Company", "My product" and "1.0", ksCompanyName gives \SOFTWARE\My Company,
  // ksProductName adds \My product, and ksVersion adds \1.0 after that.
  std::string key = "\\SOFTWARE\\" + info->CompanyName();
  if (keySpecifierType_ == ksProductName || keySpecifierType_ == ksVersion) key += "\\" + info->ProductName();
  if (keySpecifierType_ == ksVersion) key += "\\" + info->Version();
  return key;
}

void TCustomInstallRegistry::WriteEntry(TRegistryEntry& entry) {
  TdnwlRegistry r;
  ::SetRootKey(r, rootKey_);
  // The key is worked out anew for each entry, so a change to the key or the product information
  // made in OnBeforeWriteEntry already applies to the entry about to be written.
  const std::string key = GetFullKey();
  if (!r.OpenKey(key, true)) {
    throw IERegistryEntry("%s cannot create the key %s in the registry", {Name(), key});
  }
  // An entry stores a text, an integer and a Boolean side by side; the type alone decides which
  // one reaches the registry.
  switch (entry.EntryType()) {
    case retText:
      r.WriteString(entry.Ident(), entry.ValueText());
      break;
    case retInteger:
      r.WriteInteger(entry.Ident(), entry.IntegerValue());
      break;
    case retBoolean:
      r.WriteBool(entry.Ident(), entry.BooleanValue());
      break;
  }
}

void TCustomInstallRegistry::DoInstall() {
  // The count is read on every pass, so entries that a handler appends are processed as well. With
  // no entries, this loop creates no key.
  for (int i = 0; i < entries_->Count(); ++i) {
    TRegistryEntry* entry = entries_->Entry(i);
    bool continueWrite = true;
    if (OnBeforeWriteEntry) OnBeforeWriteEntry(this, entry, continueWrite);
    if (continueWrite) WriteEntry(*entry);
  }
  // The base runs last, so an error raised by a handler or a write keeps it from running.
  TInstallObject::DoInstall();
}

void TCustomInstallRegistry::HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) {
  TInstallObject::HandleInstallEvent(sender, id, param);
  if (id == TInstallEvent::WriteRegistryNow) Process();
}

void TCustomInstallRegistry::WriteUninstallInfo(const std::string& key) {
  const std::string keys = AddBackslash(key) + "RegistryKeys";
  const int n = NextEntry(keys);
  // The counter is raised before the record is filled. If a later write fails, the number stays
  // used and the next component gets a fresh one. With "Entries" at "2", this record becomes
  // RegistryKeys\RegistryKey3.
  WriteRegString(hkLocalMachine, keys, "Entries", IntToStr(n));
  const std::string record = keys + "\\RegistryKey" + IntToStr(n);
  WriteRegString(hkLocalMachine, record, "Key", GetFullKey());
  // The root is stored as the number of its enumerator, so reordering TRootKeys would change the
  // meaning of records already written.
  WriteRegInteger(hkLocalMachine, record, "Root", static_cast<std::int32_t>(rootKey_));
  for (int i = 0; i < entries_->Count(); ++i) {
    const TRegistryEntry* entry = entries_->Entry(i);
    WriteRegString(hkLocalMachine, record + "\\Entries", entry->Ident(), entry->ValueText());
  }
}

void TCustomInstallRegistry::Loaded() {
  // The entries were read before their owner was whole: link them again.
  for (int i = 0; i < entries_->Count(); ++i) entries_->Entry(i)->SetOwner(this);
  // The install component may have been created after this one during loading, in which case the
  // constructor found nothing to watch.
  WatchInstall();
  TInstallObject::Loaded();
}

void TCustomInstallRegistry::Notification(TComponent* component, TOperation operation) {
  TInstallObject::Notification(component, operation);
  if (operation != opRemove || component == nullptr) return;
  for (int i = 0; entries_ != nullptr && i < entries_->Count(); ++i) {
    TRegistryEntry* entry = entries_->Entry(i);
    // Several entries may share one specifier, so the loop does not stop at the first match.
    if (entry->PathSpecifier() == component) entry->ForgetPathSpecifier();
  }
  if (component == watchedInstall_) {
    watchedInstall_ = nullptr;
    // Product keys cannot be built without the install component, and GetFullKey would raise. The
    // field is set directly, so key_ stays empty until a new key is assigned.
    if (keySpecifierType_ != ksAbsolute) keySpecifierType_ = ksAbsolute;
  }
}

// ---- install files

void WriteInstallFileUninstallInfo(const std::string& key, const std::string& destinationPath, bool activeX) {
  if (activeX) {
    const std::string sub = AddBackslash(key) + "ActiveX";
    const int n = NextEntry(sub);
    // "C:\App\Srv.Exe" is recorded with ";1" and "C:\App\ctl.ocx" with ";0".
    const bool exe = AnsiUpperCase(ExtensionOf(destinationPath)) == ".EXE";
    // The value is written before the counter, so if this write fails the count is unchanged and
    // the next record takes the same number.
    WriteRegString(hkLocalMachine, sub, "File" + IntToStr(n), destinationPath + (exe ? ";1" : ";0"));
    WriteRegString(hkLocalMachine, sub, "Entries", IntToStr(n));
    return;
  }
  std::exception_ptr lastError;
  for (int attempt = 0; attempt < kMaxFilesSubkeys; ++attempt) {
    const std::string sub = AddBackslash(key) + "Files" + (attempt == 0 ? std::string() : IntToStr(attempt));
    int n = 0;
    try {
      // Reading the counter is inside the try as well, so an unreadable count moves on to the next
      // subkey just as a failed write does. Attempt 0 uses "Files", attempt 1 "Files1", and the
      // last one "Files99".
      n = NextEntry(sub);
      WriteRegString(hkLocalMachine, sub, "File" + IntToStr(n), destinationPath);
    } catch (const Exception&) {
      lastError = std::current_exception();
      continue;
    }
    // Outside the try on purpose of order: the path is already recorded, so a failure here goes to
    // the caller instead of adding a second copy in another subkey.
    WriteRegString(hkLocalMachine, sub, "Entries", IntToStr(n));
    return;
  }
  // Reached only when every attempt has failed, so lastError is set as long as kMaxFilesSubkeys is
  // above zero.
  std::rethrow_exception(lastError);
}

void RegisterInstallRegistryClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterInstallContainerClasses();
    TClassBuilder<TRegistryEntry>("TRegistryEntry", "TPersistent")
        .Boolean("Boolean", &TRegistryEntry::BooleanValue, &TRegistryEntry::SetBoolean, false)
        .Enum<TRegistryEntryType>("EntryType", {"retText", "retInteger", "retBoolean"}, &TRegistryEntry::EntryType,
                                  &TRegistryEntry::SetEntryType, retText)
        .String("Ident", &TRegistryEntry::Ident, &TRegistryEntry::SetIdent)
        .Integer("Integer", &TRegistryEntry::IntegerValue, &TRegistryEntry::SetInteger, 0)
        .Component("PathSpecifier", &TRegistryEntry::PathSpecifier,
                   [](TRegistryEntry& e, TComponent* c) {
                     auto* specifier = dynamic_cast<TCustomPathSpecifier*>(c);
                     // A null component is accepted and clears the specifier; only a component of
                     // another class is refused.
                     if (c != nullptr && specifier == nullptr) {
                       throw EConvertError(c->Name() + " is not a path specifier");
                     }
                     e.SetPathSpecifier(specifier);
                   })
        .String("Text", &TRegistryEntry::Text, &TRegistryEntry::SetText);
    TClassBuilder<TCustomInstallRegistry>("TCustomInstallRegistry", "TInstallObject")
        .Collection("Entries", [](TCustomInstallRegistry& r) { return &r.Entries(); })
        .String("Key", &TCustomInstallRegistry::Key, &TCustomInstallRegistry::SetKey, std::string("\\SOFTWARE\\MyStuff"))
        .Enum<TKeySpecifier>("KeySpecifierType", {"ksAbsolute", "ksCompanyName", "ksProductName", "ksVersion"},
                             &TCustomInstallRegistry::KeySpecifierType, &TCustomInstallRegistry::SetKeySpecifierType,
                             ksAbsolute)
        .Enum<TRootKeys>("RootKey",
                         {"hkClassesRoot", "hkCurrentConfig", "hkCurrentUser", "hkDynData", "hkLocalMachine", "hkUsers"},
                         &TCustomInstallRegistry::RootKey, &TCustomInstallRegistry::SetRootKey, hkLocalMachine)
        .Event<void(TCustomInstallRegistry*, TRegistryEntry*, bool&)>(
            "OnBeforeWriteEntry", [](TCustomInstallRegistry& r) -> auto& { return r.OnBeforeWriteEntry; });
    // Only this class is marked Creatable; its base just supplies the shared properties and the
    // event.
    TClassBuilder<TInstallRegistry>("TInstallRegistry", "TCustomInstallRegistry").Creatable();
  });
}
