// Path specifiers: small components that name a base folder symbolically, so that a
// definition can say "the program files folder" or "the folder of my container" without
// drive letters. Install objects hold one as DestDirType, registry entries as
// PathSpecifier; the engine asks it for its path (GetPath) for the object at hand.
//
// This unit holds the specifier base, the user's own specifier with its event, the
// "%p" macro expansion of texts, the fourteen standard specifiers (program files, system
// folder, the container's folder, the main archive, ...) and the two global lists: every
// live specifier, and every live standard one. A definition's form always holds one of
// each standard specifier under its standard name (EnsureStandardSpecifiers).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/Component.h"

class IEPathSpecifier : public IException {
 public:
  using IException::IException;
};

class IEPathSpecifierList : public IException {
 public:
  using IException::IException;
};

class TCustomPathSpecifier : public TComponent {
 public:
  // Sets path for component; the handler sees the path the specifier found.
  using TGetPathEvent = std::function<void(TComponent* component, std::string& path)>;

  // Joins the global specifier list when it exists.
  explicit TCustomPathSpecifier(TComponent* owner);
  ~TCustomPathSpecifier() override;
  std::string_view ClassName() const override { return "TCustomPathSpecifier"; }

  // Raises IEPathSpecifier when the specifier cannot serve component; nothing here.
  virtual void Check(TComponent* component);
  virtual std::string GetDescription() const { return "Unspecified"; }
  virtual std::string GetDescriptionFor(TComponent* /*component*/) { return GetDescription(); }
  // The path for component: empty here, then whatever OnGetPath makes of it.
  virtual void GetPath(TComponent* component, std::string& path);
  virtual std::string GetShortName() const { return GetDescription(); }
  virtual std::string GetShortNameFor(TComponent* component) { return GetDescriptionFor(component); }

  const std::string& SpecifierName() const { return specifierName_; }
  TGetPathEvent OnGetPath;

 protected:
  std::string specifierName_;
};

class TPathSpecifier : public TCustomPathSpecifier {
 public:
  explicit TPathSpecifier(TComponent* owner) : TCustomPathSpecifier(owner) {}
  std::string_view ClassName() const override { return "TPathSpecifier"; }
  std::string GetDescription() const override { return description_; }
  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& d) { description_ = d; }

  // Text with "%p" (either case) replaced by path and "%%" by "%"; a "%" before any
  // other character is dropped, as is a lone "%" at the end.
  static std::string ExpandPathMacro(std::string_view text, std::string_view path);

 private:
  std::string description_ = "My cool new path specifier";
};

// A list of specifiers it does not own.
class TPathSpecifierList {
 public:
  virtual ~TPathSpecifierList() = default;
  int Count() const { return static_cast<int>(items_.size()); }
  TCustomPathSpecifier* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // A nil item raises IEPathSpecifierList "Tried to add a nil object to the path specifier list".
  void Add(TCustomPathSpecifier* item);
  void Remove(TCustomPathSpecifier* item);
  // The first item that is a T (or derives from it); none raises IEPathSpecifier
  // "Could not find the path specifier".
  template <class T>
  T* FindSpecifier() const {
    for (TCustomPathSpecifier* item : items_) {
      if (auto* t = dynamic_cast<T*>(item)) return t;
    }
    ThrowNotFound();
  }
  // Gives owner one specifier of each standard class under its standard name, in the
  // standard order; with checkExisting a class the global list already holds an
  // instance of is left out. Nothing for a nil owner.
  void EnsureStandardSpecifiers(TComponent* container, TComponent* owner, bool checkExisting);

 private:
  [[noreturn]] static void ThrowNotFound();
  std::vector<TCustomPathSpecifier*> items_;
};

class TStandardPathSpecList : public TPathSpecifierList {};

// The global lists (null before the unit is set up and after it is taken down).
TPathSpecifierList* PathSpecifiers();
TStandardPathSpecList* StandardPathSpecifiers();

// The base of the standard specifiers: joins the standard list too.
class TStandardPathSpecifier : public TCustomPathSpecifier {
 public:
  explicit TStandardPathSpecifier(TComponent* owner);
  ~TStandardPathSpecifier() override;
  std::string_view ClassName() const override { return "TStandardPathSpecifier"; }
};

// One standard specifier: its class name, standard name, texts and path.
#define SV_STANDARD_SPECIFIER(ClassName_)                                          \
  class ClassName_ : public TStandardPathSpecifier {                              \
   public:                                                                        \
    explicit ClassName_(TComponent* owner);                                       \
    std::string_view ClassName() const override { return #ClassName_; }           \
    std::string GetDescription() const override;                                  \
    std::string GetShortName() const override;                                    \
    void GetPath(TComponent* component, std::string& path) override;              \
    void Check(TComponent* component) override;                                   \
  }

SV_STANDARD_SPECIFIER(TpsBDEDLL);
SV_STANDARD_SPECIFIER(TpsCommonFiles);
SV_STANDARD_SPECIFIER(TpsContainerArchiveFile);
SV_STANDARD_SPECIFIER(TpsDesktopMenu);
SV_STANDARD_SPECIFIER(TpsInstallSource);
SV_STANDARD_SPECIFIER(TpsMainInstall);
SV_STANDARD_SPECIFIER(TpsProgramFiles);
SV_STANDARD_SPECIFIER(TpsProgramMenu);
SV_STANDARD_SPECIFIER(TpsStartMenu);
SV_STANDARD_SPECIFIER(TpsStartupMenu);
SV_STANDARD_SPECIFIER(TpsSystem);
SV_STANDARD_SPECIFIER(TpsWindow);
#undef SV_STANDARD_SPECIFIER

// The folder of the object's container; describes itself by that container.
class TpsContainerDestDir : public TStandardPathSpecifier {
 public:
  explicit TpsContainerDestDir(TComponent* owner);
  std::string_view ClassName() const override { return "TpsContainerDestDir"; }
  std::string GetDescription() const override { return "Path of the group (container)"; }
  std::string GetDescriptionFor(TComponent* component) override;
  std::string GetShortNameFor(TComponent* component) override;
  void GetPath(TComponent* component, std::string& path) override;
  void Check(TComponent* component) override;
};

// The main archive: "files.1" in the folder the last disk was found in, else in the
// install's source folder; with the self-extracting option the setup file itself.
class TpsMainArchiveFile : public TStandardPathSpecifier {
 public:
  explicit TpsMainArchiveFile(TComponent* owner);
  std::string_view ClassName() const override { return "TpsMainArchiveFile"; }
  std::string GetDescription() const override;
  std::string GetShortName() const override { return "Main archive"; }
  void GetPath(TComponent* component, std::string& path) override;
  void Check(TComponent* component) override;
  std::string DiskFolder;
};

// Registers TCustomPathSpecifier, TPathSpecifier and the standard specifiers with the
// class registry, and sets up the two global lists.
void RegisterPathSpecifierClasses();
