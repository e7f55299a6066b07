// The dialog components of the toolkit's forms (units dlgcmp_TLicenseDlg,
// dlgcmp_TReboot, dlgcmp_TBadInstallationDlg, dlgcmp_TChangeDiskDlg, dlgcmp_TCopyFile,
// dlgcmp_TInstallStatusDlg, and dlgcmp_TReadmeDlg and dlgcmp_TGoodInstallationDlg, which
// have no component). Each one finds the manager of its form's type when made and
// registers its form class with itself while it lives. Without a manager the licence,
// reboot and bad-install components show their page by themselves at their
// notification, and the status component shows its status window itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TInstallStatusForm;

// The pages shown by themselves: "< Previous" hidden, "Next >" and "Finish" end the
// form with OK, the theme picture copied in.
class TToolkitPageDlg : public TBaseInstallDlg {
 public:
  TToolkitPageDlg(TComponent* owner, TManagerType type, int order, TInstallEvent ownEvent);
  void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) override;
  void AssignDialogProperties() override;

 private:
  TInstallEvent ownEvent_;
  TBIFEntry* entry_ = nullptr;
};

class TLicenseDlg : public TToolkitPageDlg {
 public:
  explicit TLicenseDlg(TComponent* owner);
  std::string_view ClassName() const override { return "TLicenseDlg"; }
  TFormClass FormClass() const override;
  // Fills the agreement box with LicenseAgreement too.
  void AssignDialogProperties() override;
  std::vector<std::string> LicenseAgreement;
};

class TRebootDlg : public TToolkitPageDlg {
 public:
  explicit TRebootDlg(TComponent* owner);
  std::string_view ClassName() const override { return "TRebootDlg"; }
  TFormClass FormClass() const override;
  // Also refreshes the page (its question shows the Reboot flag).
  void AssignDialogProperties() override;
};

class TBadInstallationDlg : public TToolkitPageDlg {
 public:
  explicit TBadInstallationDlg(TComponent* owner);
  std::string_view ClassName() const override { return "TBadInstallationDlg"; }
  TFormClass FormClass() const override;
};

class TChangeDiskDlg : public TCustomBaseInstallDlg {
 public:
  explicit TChangeDiskDlg(TComponent* owner);
  std::string_view ClassName() const override { return "TChangeDiskDlg"; }
  TFormClass FormClass() const override;
};

// Places the copy window: 474 by 146, centred at the bottom, 30 above it by default.
class TCopyFileDlg : public TCustomBaseInstallDlg {
 public:
  explicit TCopyFileDlg(TComponent* owner);
  std::string_view ClassName() const override { return "TCopyFileDlg"; }
  TFormClass FormClass() const override;
};

// Shows the status window for status pushes (TInstallEvent::ShowStatus) and pops (HideStatus): a stack of
// messages, the top one shown; the last pop hides the window.
class TInstallStatusDlg : public TCustomBaseInstallDlg {
 public:
  explicit TInstallStatusDlg(TComponent* owner);
  ~TInstallStatusDlg() override;
  std::string_view ClassName() const override { return "TInstallStatusDlg"; }
  TFormClass FormClass() const override;
  void HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) override;
  // Translates the window, then looks every later message up as English again.
  void Translate() override;
  const std::vector<std::string>& Messages() const { return messages_; }
  const std::string& CurrentMessage() const { return current_; }
  // The status window once made (null before the first message).
  TInstallStatusForm* StatusForm() const { return statusForm_.get(); }

 private:
  void ShowStatus();
  std::vector<std::string> messages_;
  std::string current_;
  std::unique_ptr<TInstallStatusForm> statusForm_;
};

// What the toolkit's form and dialog units do at start-up: each form unit registers its
// class bare, then each dialog unit removes that bare entry, so the toolkit's forms are
// shown only through dialog components.
void InitializeToolkitUnits();
// Registers the toolkit's dialog components with the class registry.
void RegisterToolkitDialogClasses();
