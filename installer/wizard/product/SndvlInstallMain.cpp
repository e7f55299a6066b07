// The setup program's main form: IDE detection at creation, the IDE choice, the
// confirmation summary and the package registration before the good-install pages.
#include "installer/wizard/product/SndvlInstallMain.h"

#include <mutex>

#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/engine/cmp_TFileContainer.h"
#include "installer/engine/cmp_TInstallRegistry.h"
#include "installer/engine/cmp_TTranslator.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "platform/core/Exception.h"

namespace {
// Carries the install definition's form through the setup run and connects the IDE package
// registration to it. DoCreate fires OnCreate, whose handler FormCreate detects the IDEs and sets
// the help destinations; SelectIDEVersions then switches each version's folders in or out, and the
// good-install handler registers the package for the chosen versions. The package installer exists
// from FormCreate to FormDestroy, and registration throws without it. What registration changes is
// copied into the uninstall data, with two counters marking how far that copy has got.
TMainForm* gMainForm = nullptr;
}  // namespace

TMainForm* MainForm() { return gMainForm; }
void SetMainForm(TMainForm* form) { gMainForm = form; }

TMainForm::TMainForm(TComponent* owner) : TInstallHostForm(owner) {}

TMainForm::~TMainForm() {
  // Fired here, while the members still exist, so that a FormDestroy handler can still free the
  // package installer.
  if (OnDestroy) OnDestroy(this);
  // Another form may have been set as the main form meanwhile; its pointer must survive this one's
  // end.
  if (gMainForm == this) gMainForm = nullptr;
}

void TMainForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

TCustomInstall* TMainForm::Install1() const { return dynamic_cast<TCustomInstall*>(FindComponent("Install1")); }

TInstallContainer* TMainForm::Folder(const std::string& name) const {
  // A component of that name but of another class also gives null here, so it ends in the same
  // exception as a missing one.
  auto* folder = dynamic_cast<TInstallContainer*>(FindComponent(name));
  if (folder == nullptr) throw Exception("The install definition has no folder " + name);
  return folder;
}

void TMainForm::FormCreate(TObject*) {
  packageInstaller_ = std::make_unique<TPackageInstaller>();
  // With RootDir "C:\D3" the destination becomes "C:\D3\Help". An IDE that was not found has an
  // empty RootDir, which leaves just "\Help".
  Folder("D3Help")->SetDestDir(packageInstaller_->GetVersionInfo(kIDEVersion3).RootDir + "\\Help");
  Folder("D4Help")->SetDestDir(packageInstaller_->GetVersionInfo(kIDEVersion4).RootDir + "\\Help");
}

void TMainForm::FormDestroy(TObject*) { packageInstaller_.reset(); }

void TMainForm::SelectIDEVersions(bool version3, bool version4) {
  version3_ = version3;
  version4_ = version4;
  for (const char* name : {"D3Help", "D3Base", "D3Full"}) Folder(name)->SetInclude(version3);
  for (const char* name : {"D4Help", "D4Base", "D4Full"}) Folder(name)->SetInclude(version4);
}

void TMainForm::FillSummary(std::vector<std::string>& memo) {
  TCustomInstall* install = Install1();
  memo.clear();
  memo.push_back(" ");
  if (install != nullptr) {
    memo.push_back(install->Information().ProductName() + " V" + install->Information().Version());
  }
  memo.push_back(" ");
  memo.push_back("Delphi versions to install:");
  if (version3_) memo.push_back("     Delphi 3");
  if (version4_) memo.push_back("     Delphi 4");
  memo.push_back(" ");
  memo.push_back("Installation directory:");
  if (install != nullptr) memo.push_back(install->GetFullDestDir());
}

// Runs the three steps in a fixed order, so an exception in one skips those after it. The full
// folder's destination "C:\Lib" with "sndvlD34.dpl" gives the package path "C:\Lib\sndvlD34.dpl".
// The replace list is empty, so no other package is dropped by name.
void TMainForm::RegisterWithIDE(int index, const char* full, const std::string& packageFile) {
  if (packageInstaller_ == nullptr) throw Exception("The IDEs have not been looked for");
  const std::string package = Folder(full)->GetFullDestDir() + "\\" + packageFile;
  packageInstaller_->AddToPalette(index, "Data Access", {"TSandrovel"});
  packageInstaller_->RegisterPackage(index, package, {}, "Sandrovel");
  packageInstaller_->LinkHelpFile(index, "sndvl.hlp");
}

void TMainForm::RecordIDEChanges() {
  const std::string key = ProductUninstallKey();
  // Without a product name there is no uninstall data to write into.
  if (packageInstaller_ == nullptr || key.back() == '\\') return;
  const std::vector<TRecordedValueChange>& values = packageInstaller_->ValueChanges();
  // The counter moves on only after an entry has been written. A later call therefore starts at
  // the first unwritten change: with two recorded and three in the list, it writes just the third.
  for (; valuesRecorded_ < values.size(); ++valuesRecorded_) RecordValueChange(key, values[valuesRecorded_]);
  const std::vector<TAddedLine>& lines = packageInstaller_->AddedLines();
  for (; linesRecorded_ < lines.size(); ++linesRecorded_) {
    RecordAddedLine(key, lines[linesRecorded_].file, lines[linesRecorded_].line);
  }
}

void TMainForm::Install1BeforeNotifyGoodInstall(TObject*) {
  try {
    if (version3_ && Folder("D3Base")->Include()) RegisterWithIDE(kIDEVersion3, "D3Full", "sndvlD34.dpl");
    if (version4_ && Folder("D4Base")->Include()) RegisterWithIDE(kIDEVersion4, "D4Full", "sndvlD44.bpl");
  } catch (...) {
    // Steps that succeeded before the failure have already changed the IDE's settings, so they are
    // recorded before the exception goes on. A failure for version 3 also means version 4 is not
    // attempted.
    RecordIDEChanges();
    throw;
  }
  RecordIDEChanges();
}

void RegisterMainFormClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterInstallClasses();
    RegisterFileContainerClasses();
    RegisterInstallRegistryClasses();
    RegisterTranslatorClasses();
    RegisterToolkitDialogClasses();
    using Notify = void(TObject*);
    // The strings are the names by which form text refers to the events and handlers, so renaming
    // a method must leave them as they are. Each handler captures the form by reference and must
    // not be called after the form is gone.
    TClassBuilder<TMainForm>("TMainForm", "TInstallHostForm")
        .Creatable()
        .Event<Notify>("OnCreate", [](TMainForm& f) -> auto& { return f.OnCreate; })
        .Event<Notify>("OnDestroy", [](TMainForm& f) -> auto& { return f.OnDestroy; })
        .Handler<Notify>("FormCreate", [](TMainForm& f) { return [&f](TObject* s) { f.FormCreate(s); }; })
        .Handler<Notify>("FormDestroy", [](TMainForm& f) { return [&f](TObject* s) { f.FormDestroy(s); }; })
        .Handler<Notify>("Install1BeforeNotifyGoodInstall", [](TMainForm& f) {
          return [&f](TObject* s) { f.Install1BeforeNotifyGoodInstall(s); };
        });
  });
}
