// Fixtures of the wizard tests: an install component double behind the install
// component seam, a page with Back, Next and Cancel buttons, a dialog component that
// registers that page, and forms for the copy and disk moments.
#pragma once

#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/InstallComponentSeam.h"
#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TestInstallComponent : public TInstallContainer {
 public:
  using TInstallContainer::TInstallContainer;
  std::string_view ClassName() const override { return "TestInstallComponent"; }
  TRegisteredType RegisteredType() const override { return static_cast<TRegisteredType>(100); }
};

// The install component as the windows see it; current while it lives.
class InstallComponentDouble : public TInstallComponentSeam {
 public:
  InstallComponentDouble();
  ~InstallComponentDouble() override;
  TInstallContainer* InstallComponent() override { return &component; }
  bool UserAbort() override {
    ++abortQuestions;
    return abortAnswer;
  }
  std::string DialogThemeBitmap() override { return themeBitmap; }
  void AbortDownloads() override { downloadsAborted = true; }
  bool Reboot() const override { return reboot; }
  void SetReboot(bool value) override { reboot = value; }

  // The standard path specifiers, which install objects need to join a container.
  TComponent specifiers;
  TestInstallComponent component{nullptr};
  bool abortAnswer = true;
  int abortQuestions = 0;
  bool downloadsAborted = false;
  bool reboot = false;
  std::string themeBitmap;

 private:
  TInstallComponentSeam* previous_;
};

// A wizard page: caption, Back/Next/Cancel buttons (BackBtn, NextBtn, CancelBtn), a
// field (NameEdit) and a label (InfoLabel).
class TestPage : public TBaseInstallForm {
 public:
  TestPage(QWidget* owner, TManagerType type, const std::string& caption, int order);
  ~TestPage() override;
  std::function<void()> onNext;
  bool skip = false;
  bool Skip() override { return skip; }
  void UpdateDisplay() override;
  QLineEdit* NameEdit;
  static int created;
  static int destroyed;
};

// The class of a test page, made with that caption and order for the manager type.
TFormClass TestPageClass(const std::string& caption, int order, TManagerType type = dmBeforeInstall,
                         std::function<void(TestPage*)> setUp = nullptr);

// A dialog component for a test page class; registers it with itself while it lives.
class TestDialog : public TBaseInstallDlg {
 public:
  TestDialog(TComponent* owner, TFormClass formClass);
  TFormClass FormClass() const override { return formClass_; }
  bool IsEnabled() const override { return enabled; }
  bool enabled = true;

 private:
  TFormClass formClass_;
};

// A during-copy form that records the statuses it was given.
class TestCopyForm : public TBaseDuringCopyForm {
 public:
  using TBaseDuringCopyForm::TBaseDuringCopyForm;
  void UpdateStatus(TFileStatusParameter* fileStatus, TDownloadStatusParameter* downloadStatus) override;
  static int updates;
};

// An install file.
std::unique_ptr<TComponent> MakeInstallFile();
TObject* AsObject(TComponent* component);
// The shared archive component's abort flag.
bool SharedArchiveAborted();

// Removes every registration the test left.
void ClearRegistries();
