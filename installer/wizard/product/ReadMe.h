// The product's readme page ("Installation complete", order 0, after a good install):
// the product's readme text in a read-only box, with Finish on the last page.
#pragma once

#include <QTextEdit>

#include "installer/wizard/ordlg_ToolkitPage.h"

class TReadMeDialog : public TToolkitPage {
 public:
  explicit TReadMeDialog(QWidget* owner);
  QTextEdit* Information = nullptr;
  void UpdateDisplay() override { ShowFinishButtons(true); }
};

TFormClass ReadMeDialogClass();
// The readme text shown (Readme.txt of this folder, also installed as Readme.txt).
std::string_view SndvlReadmeText();

// What the product's page units do at start-up: each registers its page class bare
// with the page registry. The program calls it once at start.
void InitializeProductUnits();
