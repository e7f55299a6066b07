// Product information, the current install component, standard folders and unique names.
#include "installer/engine/cmp_TInstallInformation.h"

#include <mutex>

#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Registry.h"
#include "installer/engine/routines_Strings.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Keeps the process-wide pointers to the current install component and its product information,
// and derives registry keys, standard folders and unique component names. SetCurrentInstall sets
// both pointers together, and ProductUninstallKey reads the product name through them. The folder
// functions ask the registry first and fall back to a path built on the Windows folder or the
// current drive. The pointers are borrowed: nothing here deletes them, so they must be cleared
// before their objects go.
TComponent* gInstall = nullptr;
TInstallInformation* gInformation = nullptr;

constexpr char kCurrentVersionKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

std::string ShellFolder(const char* name, const std::string& fallback) {
  return RemoveBackslash(ReadRegString(hkCurrentUser, kShellFoldersKey, name, fallback));
}

// The drive of the current directory, as "C:".
std::string CurrentDriveText() { return std::string(1, Machine().CurrentDrive()) + ":"; }

}  // namespace

void TInstallInformation::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TInstallInformation*>(&source)) {
    *this = *other;
    return;
  }
  TPersistent::Assign(source);
}

TComponent* CurrentInstall() { return gInstall; }
TInstallInformation* CurrentInstallInformation() { return gInformation; }

void SetCurrentInstall(TComponent* install, TInstallInformation* information) {
  gInstall = install;
  // Information passed without a component is dropped, so a non-null gInformation implies a
  // non-null gInstall.
  gInformation = install != nullptr ? information : nullptr;
}

std::string ProductUninstallKey() {
  return std::string(kUninstallKey) + (gInformation != nullptr ? gInformation->ProductName() : std::string());
}

std::string GetStartMenuDir() { return ShellFolder("Start Menu", GetWindowsDir() + "\\Startmen"); }

// The fallback is an argument, so GetStartMenuDir runs even when "Programs" exists. With neither
// value set and the Windows folder C:\Windows, the result is C:\Windows\Startmen\Programs.
std::string GetProgramsDir() { return ShellFolder("Programs", GetStartMenuDir() + "\\Programs"); }

std::string GetDesktopDir() { return ShellFolder("Desktop", GetWindowsDir() + "\\Desktop"); }

std::string GetStartupDir() { return ShellFolder("Startup", GetWindowsDir() + "\\Startup"); }

std::string GetProgramFilesDir() {
  return RemoveBackslash(
      ReadRegString(hkLocalMachine, kCurrentVersionKey, "ProgramFilesDir", CurrentDriveText() + "\\Program Files"));
}

std::string GetCommonFilesDir() {
  return RemoveBackslash(ReadRegString(hkLocalMachine, kCurrentVersionKey, "CommonFilesDir",
                                       CurrentDriveText() + "\\Program Files\\Common Files"));
}

void MakeUniqueName(TComponent& component, std::string_view base) {
  try {
    component.SetName(base);
    return;
  } catch (const EComponentError&) {
    // Rethrowing here keeps an invalid base out of the loop below, which would never end for it.
    if (!IsValidIdent(base)) throw;
  }
  // If "Button" and "Button1" are taken, the second pass yields "Button2". Errors other than
  // EComponentError leave the loop.
  for (int n = 1;; ++n) {
    try {
      component.SetName(std::string(base) + std::to_string(n));
      return;
    } catch (const EComponentError&) {
      // taken: try the next number
    }
  }
}

void RegisterInstallInformationClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCoreClasses();
    // These defaults repeat the member initialisers in the class; change both together.
    TClassBuilder<TInstallInformation>("TInstallInformation", "TPersistent")
        .String("CompanyName", &TInstallInformation::CompanyName, &TInstallInformation::SetCompanyName,
                std::string("My Company"))
        .String("ProductName", &TInstallInformation::ProductName, &TInstallInformation::SetProductName,
                std::string("My product"))
        .String("Version", &TInstallInformation::Version, &TInstallInformation::SetVersion, std::string("1.0"));
  });
}
