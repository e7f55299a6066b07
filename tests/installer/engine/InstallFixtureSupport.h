// Pieces the install object tests share: a stand-in for the install component (a file
// container without a specifier of its own that makes itself the current install and
// offers the run's services), and a definition form on a fresh machine folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "installer/engine/cmp_TCustomInstallFile.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/routines_API.h"
#include "installer/engine/routines_Strings.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/MachineFiles.h"
#include "tests/support/ScopedInstallerState.h"

class TTestInstall : public TFileContainer {
 public:
  // The services below stand while this lives (services_ puts the ones before back).
  explicit TTestInstall(TComponent* owner) : TFileContainer(owner, false) {
    SetName("Install1");
    SetCurrentInstall(this, &information);
    information.SetProductName("Quellant");
    TInstallServices& services = InstallServices();
    services.distributeType = [] { return dtTraditional; };
    services.sourceFolder = [] { return std::string("A:\\"); };
    services.setReboot = [this] { reboot = true; };
    services.addUnfinished = [this](const std::string& name, int kind) { unfinished.emplace_back(name, kind); };
  }
  ~TTestInstall() override {
    if (CurrentInstall() == this) SetCurrentInstall(nullptr, nullptr);
  }
  std::string_view ClassName() const override { return "TTestInstall"; }

  TInstallInformation information;
  bool reboot = false;
  std::vector<std::pair<std::string, int>> unfinished;

 private:
  ScopedInstallServices services_;
};

// A definition's form on its own machine folder; everything it owns goes with it.
struct InstallFixture {
  InstallFixture() = default;
  ~InstallFixture() { delete form; }
  // First in, last out: the installer's globals come back after everything else went.
  ScopedInstallerState installerState;
  TemporaryMachineFolder machine;
  TComponent* form = new TComponent(nullptr);

  template <class T>
  T* Specifier() {
    return StandardPathSpecifiers()->FindSpecifier<T>();
  }
  void Put(const std::string& windowsPath, const std::string& bytes) { PutMachineFile(*machine, windowsPath, bytes); }
  std::string Get(const std::string& windowsPath) { return GetMachineFile(*machine, windowsPath); }
};
