// The product's confirmation page ("Confirm install details", order 60, before the
// install): the summary of what will be installed where, rebuilt by the main form each
// time the page is shown, so a destination changed on an earlier page shows here.
#pragma once

#include <QTextEdit>

#include "installer/wizard/ordlg_ToolkitPage.h"

class TConfirmInstall : public TToolkitPage {
 public:
  explicit TConfirmInstall(QWidget* owner);
  QTextEdit* Memo1 = nullptr;
  // Fills Memo1 from the main form's summary, then shows the buttons.
  void UpdateDisplay() override;
};

TFormClass ConfirmInstallClass();
