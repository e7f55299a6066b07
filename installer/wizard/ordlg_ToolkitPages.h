// The toolkit's five wizard pages: readme, licence agreement, reboot question, good
// install and bad install (units ordlg_Readme, ordlg_License, ordlg_Reboot,
// ordlg_GoodInstallForm, ordlg_BadInstallForm). Each answers Skip false and leaves
// PageLeaving empty; UpdateDisplay sets the buttons as a page of its place in the wizard
// needs them.
#pragma once

#include <QRadioButton>
#include <QTextEdit>

#include "installer/wizard/ordlg_ToolkitPage.h"

class TReadmeForm : public TToolkitPage {
 public:
  explicit TReadmeForm(QWidget* owner);
  QTextEdit* Information = nullptr;
  void UpdateDisplay() override { ShowPreviousAndFocusNext(); }
};

class TLicenseForm : public TToolkitPage {
 public:
  explicit TLicenseForm(QWidget* owner);
  QTextEdit* Agreement = nullptr;
  void UpdateDisplay() override { ShowPreviousAndFocusNext(); }
};

// The reboot question: its radio group RG ("Yes" item 0, "No" item 1) shows and sets the
// install component's Reboot flag; refreshing the page shows the flag without changing
// it.
class TRebootForm : public TToolkitPage {
 public:
  explicit TRebootForm(QWidget* owner);
  QWidget* RG = nullptr;
  QRadioButton* RGYes = nullptr;
  QRadioButton* RGNo = nullptr;
  int ItemIndex() const;
  void SetItemIndex(int index);
  void UpdateDisplay() override;
  // A selection by the user: Reboot := item 0 selected.
  void RGClick();

 private:
  bool updating_ = false;
};

class TGoodInstallForm : public TToolkitPage {
 public:
  explicit TGoodInstallForm(QWidget* owner);
  void UpdateDisplay() override { ShowFinishButtons(true); }
};

class TBadInstallForm : public TToolkitPage {
 public:
  explicit TBadInstallForm(QWidget* owner);
  void UpdateDisplay() override { ShowFinishButtons(true); }
};

// The form classes as the page registry keeps them.
TFormClass ReadmeFormClass();
TFormClass LicenseFormClass();
TFormClass RebootFormClass();
TFormClass GoodInstallFormClass();
TFormClass BadInstallFormClass();
