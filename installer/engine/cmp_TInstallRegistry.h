// Registry components: each names one key (absolute, or built from the product
// information) under a root and a collection of entries (text, integer or Boolean
// values; a text may hold the path of a path specifier as "%p"). Installing writes the
// entries that the before-write event lets through; afterwards the component records
// itself under the product's uninstall key, entries or not. A component also processes
// itself when told to write the registry now (TInstallEvent::WriteRegistryNow).
//
// This unit also writes the uninstall records of install files ("Files", "ActiveX").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installer/engine/cmp_TInstallContainer.h"
#include "installer/engine/routines_Registry.h"
#include "platform/core/Persistent.h"

class IERegistryEntry : public IException {
 public:
  using IException::IException;
};
class IERegistryEntries : public IException {
 public:
  using IException::IException;
};
class IEInstallRegistry : public IException {
 public:
  using IException::IException;
};
class IEInstallRegistryList : public IException {
 public:
  using IException::IException;
};

enum TRegistryEntryType { retText, retInteger, retBoolean };
enum TKeySpecifier { ksAbsolute, ksCompanyName, ksProductName, ksVersion };

class TCustomInstallRegistry;
class TRegistryEntries;

class TRegistryEntry : public TCollectionItem {
 public:
  explicit TRegistryEntry(TRegistryEntries* entries);
  ~TRegistryEntry() override;
  std::string_view ClassName() const override { return "TRegistryEntry"; }
  // Copies the six stored fields.
  void Assign(const TPersistent& source) override;

  bool BooleanValue() const { return boolean_; }
  TRegistryEntryType EntryType() const { return entryType_; }
  const std::string& Ident() const { return ident_; }
  std::int32_t IntegerValue() const { return integer_; }
  TCustomPathSpecifier* PathSpecifier() const { return pathSpecifier_; }
  const std::string& Text() const { return text_; }
  TCustomInstallRegistry* Owner() const { return owner_; }

  // Outside loading, setting a value also sets the entry type to its kind; a specifier
  // is checked on the owner, puts "%p" into the text and makes the entry a text.
  void SetBoolean(bool value);
  void SetEntryType(TRegistryEntryType type) { entryType_ = type; }
  void SetIdent(const std::string& ident) { ident_ = ident; }
  void SetInteger(std::int32_t value);
  void SetPathSpecifier(TCustomPathSpecifier* specifier);
  void SetText(const std::string& text);
  void SetOwner(TCustomInstallRegistry* owner) { owner_ = owner; }
  // Drops the specifier without touching the entry type (its component went away).
  void ForgetPathSpecifier() { pathSpecifier_ = nullptr; }

  // The text with the specifier's path put in for "%p" (when a specifier is set).
  std::string ValueText() const;

 private:
  bool OwnerLive() const;

  bool boolean_ = false;
  TRegistryEntryType entryType_ = retText;
  std::string ident_;
  std::int32_t integer_ = 0;
  TCustomPathSpecifier* pathSpecifier_ = nullptr;
  std::string text_;
  TCustomInstallRegistry* owner_ = nullptr;
};

class TRegistryEntries : public TCollection {
 public:
  // REQUIRES an owner (IERegistryEntries otherwise).
  explicit TRegistryEntries(TCustomInstallRegistry* owner);
  std::string_view ClassName() const override { return "TRegistryEntries"; }
  std::string_view ItemClassName() const override { return "TRegistryEntry"; }
  TRegistryEntry* Entry(int index) const { return static_cast<TRegistryEntry*>(Items(index)); }
  TRegistryEntry* Add() override;
  TRegistryEntry* AddText(const std::string& ident, const std::string& text);
  TCustomInstallRegistry* Owner() const { return owner_; }

 protected:
  std::unique_ptr<TCollectionItem> NewItem() override;

 private:
  TCustomInstallRegistry* owner_;
};

class TCustomInstallRegistry : public TInstallObject {
 public:
  // Continue starts true; a handler clears it to skip the entry.
  using TBeforeWriteEntry =
      TEvent<void(TCustomInstallRegistry* installRegistry, TRegistryEntry* entry, bool& continueWrite)>;

  explicit TCustomInstallRegistry(TComponent* owner);
  ~TCustomInstallRegistry() override;
  std::string_view ClassName() const override { return "TCustomInstallRegistry"; }
  TRegisteredType RegisteredType() const override { return TRegisteredType::Registry; }

  TRegistryEntries& Entries() { return *entries_; }
  const TRegistryEntries& Entries() const { return *entries_; }
  // Copies the entries.
  virtual void SetEntries(const TRegistryEntries& entries);
  const std::string& Key() const { return key_; }
  // With a key specifier other than ksAbsolute the key is stored empty.
  virtual void SetKey(const std::string& key);
  TKeySpecifier KeySpecifierType() const { return keySpecifierType_; }
  // Company, product or version keys need an install component (while loading it may
  // still come); they clear Key and root the component at HKEY_LOCAL_MACHINE.
  virtual void SetKeySpecifierType(TKeySpecifier type);
  TRootKeys RootKey() const { return rootKey_; }
  void SetRootKey(TRootKeys root) { rootKey_ = root; }
  // The key written: Key without a trailing backslash, or "\SOFTWARE\" + company
  // [+ "\" + product [+ "\" + version]] from the install component's information.
  virtual std::string GetFullKey();

  TBeforeWriteEntry OnBeforeWriteEntry;

  void DoInstall() override;
  void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) override;
  void WriteUninstallInfo(const std::string& key) override;
  void Loaded() override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void WriteEntry(TRegistryEntry& entry);
  void WatchInstall();

  std::unique_ptr<TRegistryEntries> entries_;
  std::string key_ = "\\SOFTWARE\\MyStuff";
  TKeySpecifier keySpecifierType_ = ksAbsolute;
  TRootKeys rootKey_ = hkLocalMachine;
  TComponent* watchedInstall_ = nullptr;
};

class TInstallRegistry : public TCustomInstallRegistry {
 public:
  explicit TInstallRegistry(TComponent* owner) : TCustomInstallRegistry(owner) {}
  std::string_view ClassName() const override { return "TInstallRegistry"; }
};

// Every live registry component, in creation order.
const std::vector<TCustomInstallRegistry*>& InstallRegistries();

// The uninstall record of an install file below key (the product's uninstall key):
// with activeX a "File<n>" value in "ActiveX" holding the path, ";" and 1 for an ".EXE"
// (any case), else 0; without, a "File<n>" value in "Files", or, when writing there
// fails, in "Files1", "Files2", ... (at most 100 tries; then the last write error is
// raised). Each subkey's "Entries" counts its values.
void WriteInstallFileUninstallInfo(const std::string& key, const std::string& destinationPath, bool activeX);
inline constexpr int kMaxFilesSubkeys = 100;

// Registers TRegistryEntry, TCustomInstallRegistry and TInstallRegistry.
void RegisterInstallRegistryClasses();
