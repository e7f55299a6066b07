// The product's IDE-version page ("Delphi version selection", order 40, before the
// install): a box per IDE, ticked and enabled exactly when that IDE is on the machine.
// Next with no box ticked warns and stays; otherwise it hands the choice to the main
// form, which decides the IDE folders of the install.
#pragma once

#include <QCheckBox>

#include "installer/wizard/ordlg_ToolkitPage.h"

class TIDEVersionDialog : public TToolkitPage {
 public:
  explicit TIDEVersionDialog(QWidget* owner);
  QCheckBox* D3CB = nullptr;
  QCheckBox* D4CB = nullptr;
  void UpdateDisplay() override { ShowPreviousAndFocusNext(); }
  // Refuses an empty choice with a warning (the page stays); else passes the choice to
  // the main form's SelectIDEVersions and goes on.
  void Next() override;
};

TFormClass IDEVersionDialogClass();
