// Path specifiers: small components that name a base folder symbolically, so that a
// definition can say "the program files folder" or "the folder of my container" without
// drive letters. Install objects hold one as DestDirType, registry entries as
// PathSpecifier; the engine asks it for its path (GetPath) for the object at hand.
//
// This unit holds the specifier base, the user's own specifier with its event and the
// "%p" macro expansion of texts; the standard specifiers build on the base.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/Component.h"

class IEPathSpecifier : public IException {
 public:
  using IException::IException;
};

class TCustomPathSpecifier : public TComponent {
 public:
  // Sets path for component; the handler sees the path the specifier found.
  using TGetPathEvent = std::function<void(TComponent* component, std::string& path)>;

  explicit TCustomPathSpecifier(TComponent* owner) : TComponent(owner) {}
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

// Registers TCustomPathSpecifier and TPathSpecifier with the class registry.
void RegisterPathSpecifierClasses();
