// The toolkit's welcome page ("Welcome", order 5, before the install): the greeting and
// the advice to close other programs. It has no dialog component; its unit registers it
// bare, so any wizard before the install shows it.
#pragma once

#include "installer/wizard/ordlg_ToolkitPage.h"

class TWelcomeForm : public TToolkitPage {
 public:
  explicit TWelcomeForm(QWidget* owner);
  void UpdateDisplay() override { ShowPreviousAndFocusNext(); }
};

TFormClass WelcomeFormClass();
