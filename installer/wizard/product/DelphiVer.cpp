// The product's IDE-version page (see the header).
#include "installer/wizard/product/DelphiVer.h"

#include <QGroupBox>

#include "installer/wizard/product/SndvlInstallMain.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"

namespace {
// Whether the main form's package installer found IDE index.
bool IDEPresent(int index) {
  TMainForm* main = MainForm();
  // The pointer tests run first and stop the expression, so a missing main form or package
  // installer counts as the IDE being absent.
  return main != nullptr && main->PackageInstaller() != nullptr &&
         main->PackageInstaller()->GetVersionInfo(index).Present;
}
}  // namespace

TIDEVersionDialog::TIDEVersionDialog(QWidget* owner)
    : TToolkitPage(owner, dmBeforeInstall, "IDEVersionDialog", "Delphi version selection", 40,
                   kPrevious | kNext | kCancel) {
  AddPlainText("Label1",
               "Sandrovel can install into both Delphi 3 and 4 if these are detected on your computer. Select the "
               "versions you want to install into.",
               16, 60);
  auto* group = new QGroupBox(QStringLiteral("Delphi versions"), TextArea);
  group->setObjectName(QStringLiteral("GroupBox1"));
  group->setGeometry(12, 90, TextArea->width() - 24, 80);
  D3CB = new QCheckBox(QStringLiteral("Delphi 3"), group);
  D3CB->setObjectName(QStringLiteral("D3CB"));
  D3CB->setGeometry(16, 22, 120, 20);
  D4CB = new QCheckBox(QStringLiteral("Delphi 4"), group);
  D4CB->setObjectName(QStringLiteral("D4CB"));
  D4CB->setGeometry(16, 48, 120, 20);
  // Presence is read once, when the page is built; UpdateDisplay does not read it again. If only
  // kIDEVersion4 is found, D4CB starts ticked and D3CB is unticked and disabled, so Next passes on
  // (false, true).
  const bool present3 = IDEPresent(kIDEVersion3);
  const bool present4 = IDEPresent(kIDEVersion4);
  D3CB->setChecked(present3);
  D3CB->setEnabled(present3);
  D4CB->setChecked(present4);
  D4CB->setEnabled(present4);
}

void TIDEVersionDialog::Next() {
  // With neither IDE found both boxes are disabled and unticked, so each press of Next ends here.
  if (!D3CB->isChecked() && !D4CB->isChecked()) {
    MessageDlg("Either no Delphi products are selected or present on this system. Installation is unable to proceed.",
               mtWarning, {mbOK});
    return;
  }
  // The choice must reach the main form before the wizard moves on, since the confirmation page
  // builds its summary from that form. Without a main form the choice is dropped and the page
  // still advances.
  if (TMainForm* main = MainForm()) main->SelectIDEVersions(D3CB->isChecked(), D4CB->isChecked());
  TToolkitPage::Next();
}

TFormClass IDEVersionDialogClass() {
  return {"TIDEVersionDialog", [](QWidget* owner) -> TBaseDornwellForm* { return new TIDEVersionDialog(owner); }};
}
