// The destination page's dialog component (see the header).
#include "installer/wizard/dlgcmp_TSelectDestination.h"

#include "installer/engine/exceptions_Dornwell.h"
#include "installer/wizard/ordlg_SelectDestination.h"

// Puts the destination page into the before-install wizard, or shows it alone when there is no
// manager. The constructor registers the page class with this component, and loading records the
// container's DestDir. A ChooseDestination notification without a manager leads through Execute to
// ShowDialog, while AssignDialogProperties wires up whichever form is set.
TSelectDestinationDlg::TSelectDestinationDlg(TComponent* owner) : TBaseInstallDlg(owner) {
  Order = 45;
  SetDialogManager(FindDialogManager(dmBeforeInstall));
  RegisterPageClass(SelectDestinationFormClass(), this);
}

TFormClass TSelectDestinationDlg::FormClass() const { return SelectDestinationFormClass(); }

void TSelectDestinationDlg::Loaded() {
  TBaseInstallDlg::Loaded();
  if (Container() != nullptr) ProductSubfolder();
}

const std::string& TSelectDestinationDlg::ProductSubfolder() {
  // The flag, not the text, marks the value as taken, so an empty DestDir is kept too. If DestDir
  // is "Demo" at loading and later "C:\Apps\Demo", this still returns "Demo".
  if (!haveSubfolder_ && Container() != nullptr) {
    subfolder_ = Container()->DestDir();
    haveSubfolder_ = true;
  }
  return subfolder_;
}

bool TSelectDestinationDlg::ShowDialog() {
  if (Container() == nullptr) throw IException("Cannot run this dialog %s with a blank Container property", {Name()});
  ProductSubfolder();
  return TBaseInstallDlg::ShowDialog();
}

void TSelectDestinationDlg::AssignDialogProperties() {
  TBaseInstallDlg::AssignDialogProperties();
  auto* page = dynamic_cast<TSelectDestinationForm*>(Form());
  if (page == nullptr) return;
  SetButtonVisible(page->PreviousBtn, false);
  // Shown by itself the page ends with OK once it has a destination.
  QObject::connect(page->NextBtn, &QPushButton::clicked, page, [page] {
    if (page->Wizard() == nullptr && !page->DestinationBlank()) page->SetModalResult(mrOk);
  });
  CopyThemeBitmap(this, page->ThemeBitmapPicture());
  page->SetThemeBitmap(*page->ThemeBitmapPicture());
  page->UpdateDisplay();
  // Repeated so that the button ends hidden whatever UpdateDisplay does to it.
  SetButtonVisible(page->PreviousBtn, false);
}

void TSelectDestinationDlg::HandleInstallEvent(TInstallContainer* sender, TInstallEvent id, void* param) {
  TBaseInstallDlg::HandleInstallEvent(sender, id, param);
  if (DialogManager() == nullptr && id == TInstallEvent::ChooseDestination) Execute();
}
