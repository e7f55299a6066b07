// Three small services of the install engine: the product information the install
// component carries (company, product, version), the standard Windows folders read from
// the registry with their fallbacks, and names made unique on a form.
//
// The one install component of a definition makes itself known here while it lives
// (SetCurrentInstall), so the units below it (registry components, path specifiers) can
// build keys from its information without knowing its class.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Component.h"

class TInstallInformation : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TInstallInformation"; }
  void Assign(const TPersistent& source) override;

  const std::string& CompanyName() const { return companyName_; }
  void SetCompanyName(const std::string& v) { companyName_ = v; }
  const std::string& ProductName() const { return productName_; }
  void SetProductName(const std::string& v) { productName_ = v; }
  const std::string& Version() const { return version_; }
  void SetVersion(const std::string& v) { version_ = v; }

 private:
  std::string companyName_ = "My Company";
  std::string productName_ = "My product";
  std::string version_ = "1.0";
};

// The install component and its information while one exists (null otherwise).
TComponent* CurrentInstall();
TInstallInformation* CurrentInstallInformation();
// Called by the install component when it is made and (with nulls) when it goes.
void SetCurrentInstall(TComponent* install, TInstallInformation* information);

// The product's key below the Windows uninstall key, under HKEY_LOCAL_MACHINE:
// "\Software\Microsoft\Windows\CurrentVersion\Uninstall\" + the product name.
// REQUIRES an install component.
std::string ProductUninstallKey();
inline constexpr char kUninstallKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The standard folders, without a trailing backslash: the "Shell Folders" values of the
// current user (Start Menu, Programs, Desktop, Startup) and the program-files values of
// the machine, each with its fallback when the value is missing or unreadable. The
// fallbacks use the Windows folder (EAPIRoutines when the system cannot tell it) and the
// current drive.
std::string GetStartMenuDir();
std::string GetProgramsDir();
std::string GetDesktopDir();
std::string GetStartupDir();
std::string GetProgramFilesDir();
std::string GetCommonFilesDir();
inline constexpr char kShellFoldersKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Names the component base, or, when its owner refuses that (taken or invalid), base
// followed by 1, 2, ... until a name is accepted. A base that is no identifier can never
// be accepted: its error is raised at once.
void MakeUniqueName(TComponent& component, std::string_view base);

// Registers TInstallInformation with the class registry.
void RegisterInstallInformationClass();
