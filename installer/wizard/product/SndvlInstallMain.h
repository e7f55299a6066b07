// The setup program's main form: the form the install definition is read onto
// (SndvlInstallMain.dfm) and its own code. At creation it finds the IDEs and points the
// IDE help folders at their Help folders; the IDE-version page tells it which IDEs the
// user chose; the confirmation page has it write the summary; and just before the
// good-install pages it registers the installed package with each chosen IDE. The window
// with its backdrop and product label is TMainFormWindow (SndvlInstallMainWindow.h).
//
//   TMainForm form;
//   ReadComponentText(SndvlInstallDefinitionText(), &form);
//   form.DoCreate();                        // runs FormCreate
//   form.SelectIDEVersions(false, true);    // from the IDE-version page
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "installer/engine/InstallHost.h"
#include "installer/wizard/product/VCLInstall.h"
#include "platform/core/ClassRegistry.h"

class TCustomInstall;
class TInstallContainer;

class TMainForm : public TInstallHostForm {
 public:
  explicit TMainForm(TComponent* owner = nullptr);
  // Runs OnDestroy first.
  ~TMainForm() override;
  std::string_view ClassName() const override { return "TMainForm"; }

  using TNotifyEvent = TEvent<void(TObject* sender)>;
  TNotifyEvent OnCreate, OnDestroy;

  // Runs OnCreate; called once the definition has been read onto the form.
  void DoCreate();

  // Makes the package installer (which finds the IDEs) and sets the destination of
  // D3Help and D4Help to each IDE's folder + "\Help".
  void FormCreate(TObject* sender);
  // Frees the package installer.
  void FormDestroy(TObject* sender);
  // Remembers the choice and makes the Help, Base and Full folders of each IDE part of
  // the install exactly when it is chosen, so going back and clearing a version also
  // leaves its files out.
  void SelectIDEVersions(bool version3, bool version4);
  // Replaces the lines of memo with the summary: product and version, chosen IDEs and
  // the install folder.
  void FillSummary(std::vector<std::string>& memo);
  // Registers the installed package with each chosen IDE whose Base folder is
  // included: palette page, known packages and search path, help link. What it changed
  // in the IDEs' settings goes into the product's uninstall data (also when a step
  // fails), so the uninstall puts the IDEs back as they were. Failures of the
  // registration leave as exceptions to the install run.
  void Install1BeforeNotifyGoodInstall(TObject* sender);

  bool Version3Chosen() const { return version3_; }
  bool Version4Chosen() const { return version4_; }
  // Null outside FormCreate .. FormDestroy.
  TPackageInstaller* PackageInstaller() const { return packageInstaller_.get(); }
  // The install component Install1 of the definition (null when none).
  TCustomInstall* Install1() const;

 private:
  TInstallContainer* Folder(const std::string& name) const;
  void RegisterWithIDE(int index, const char* full, const std::string& packageFile);
  // Writes the package installer's changes not yet written into the uninstall data.
  void RecordIDEChanges();

  std::unique_ptr<TPackageInstaller> packageInstaller_;
  bool version3_ = false;
  bool version4_ = false;
  std::size_t valuesRecorded_ = 0;
  std::size_t linesRecorded_ = 0;
};

// The application's one main form while a setup program runs (null before and after);
// the product's pages ask it for the IDE choice and the summary.
TMainForm* MainForm();
void SetMainForm(TMainForm* form);

// Registers TMainForm, its events and handlers, and every class the definition uses
// that the engine and the toolkit provide.
void RegisterMainFormClasses();
