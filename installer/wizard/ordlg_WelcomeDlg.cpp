// The toolkit's welcome page (see the header).
#include "installer/wizard/ordlg_WelcomeDlg.h"

// Lays out the welcome page as four stacked labels and supplies the record that creates it. The
// labels start at 16, 44, 112 and 148 with heights 20, 60, 20 and 80, which leaves gaps of 8, 8
// and 16 pixels, so a longer English text needs its height and the tops below it adjusted
// together.
TWelcomeForm::TWelcomeForm(QWidget* owner)
    : TToolkitPage(owner, dmBeforeInstall, "WelcomeForm", "Welcome", 5, kCancel | kNext | kPrevious) {
  AddText("Label1", "This program will install Sandrovel on your computer.", 10, 16, 20);
  AddText("Label2",
          "It is strongly recommended that you exit all Windows programs before running this setup. If you need to "
          "close any programs, click Cancel to quit the setup and then close the programs.",
          11, 44, 60);
  AddText("Label3", "Click Next to continue with the installation.", 12, 112, 20);
  // Translated through its caption.
  AddPlainText("Label4",
               "It is recommended that you have the latest version of your Borland software installed, as the "
               "installation of Demonstration versions may not be possible otherwise. In particular you should have "
               "Patch 3 for Delphi 4 installed.",
               148, 80);
}

// The record holds no page; each call of its function creates a new one under the given owner.
TFormClass WelcomeFormClass() {
  return {"TWelcomeForm", [](QWidget* owner) -> TBaseDornwellForm* { return new TWelcomeForm(owner); }};
}
