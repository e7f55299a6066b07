// The toolkit's destination page (see the header).
#include "installer/wizard/ordlg_SelectDestination.h"

#include <filesystem>

#include "installer/engine/InstallComponentSeam.h"
#include "installer/engine/routines_FileSystem.h"
#include "installer/wizard/dlgcmp_TSelectDestination.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/machine/MachineFolder.h"

namespace {
// Removes a folder of the machine when it is empty; its parents stay.
void RemoveEmptyMachineDirectory(const std::string& windowsPath) {
  try {
    // The error_code overloads report failure without throwing. A missing or unreadable folder
    // sets ec and is left alone, and remove deletes a single folder, not a tree.
    std::error_code ec;
    const std::filesystem::path host = Machine().HostPath(windowsPath);
    if (std::filesystem::is_empty(host, ec) && !ec) std::filesystem::remove(host, ec);
  } catch (const Exception&) {
  }
}
}  // namespace

// The page keeps no copy of the destination: the install container holds it, the edit mirrors it,
// and typing or browsing writes it straight back. updating_ separates the page's own setText calls
// from the user's typing.
TSelectDestinationForm::TSelectDestinationForm(QWidget* owner)
    : TToolkitPage(owner, dmBeforeInstall, "SelectDestinationForm", "Choose Destination Location", 35,
                   kCancel | kNext | kPrevious) {
  AddText("Label1", " Which directory do you want to install this program into?", 85, 16, 36);
  AddText("Label2", "To install to the directory displayed below, click Next.", 86, 60, 20);
  AddText("Label3", "To install to a different directory, click Browse and select another directory.", 87, 88, 36);
  GroupBox1 = new QGroupBox(QStringLiteral("Destination Directory"), TextArea);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(12, 140, TextArea->width() - 24, 60);
  edDestDir = new QLineEdit(GroupBox1);
  edDestDir->setObjectName(QStringLiteral("edDestDir"));
  edDestDir->setGeometry(12, 24, GroupBox1->width() - 120, 22);
  BrowseBtn = new TTranslateBitBtn(QStringLiteral("&Browse"), GroupBox1);
  BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
  BrowseBtn->GLID = 26;
  BrowseBtn->setGeometry(GroupBox1->width() - 96, 22, 84, 26);
  connect(edDestDir, &QLineEdit::textChanged, this, [this] { RunHandler([this] { edDestDirChange(); }); });
  connect(BrowseBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { BrowseBtnClick(); }); });
}

TInstallContainer* TSelectDestinationForm::DestinationContainer() const {
  // The dialog component's container comes first, then the current install component; the result
  // can be null, which the callers check.
  if (DC != nullptr && DC->Container() != nullptr) return DC->Container();
  TInstallComponentSeam* seam = CurrentInstallComponent();
  return seam != nullptr ? seam->InstallComponent() : nullptr;
}

const std::string& TSelectDestinationForm::Subfolder() {
  // Read once and kept, because typing and browsing change DestDir; a later read in the fallback
  // below would return the user's folder instead of the original one. Without any source the
  // subfolder stays empty.
  if (!haveSubfolder_) {
    if (auto* dialog = dynamic_cast<TSelectDestinationDlg*>(DC)) {
      subfolder_ = dialog->ProductSubfolder();
    } else if (TInstallContainer* c = DestinationContainer()) {
      subfolder_ = c->DestDir();
    }
    haveSubfolder_ = true;
  }
  return subfolder_;
}

bool TSelectDestinationForm::DestinationBlank() {
  TInstallContainer* c = DestinationContainer();
  // No container counts as blank too, so Next does not pass without a place to store the folder.
  return c == nullptr || Trim(c->GetFullDestDir()).empty();
}

void TSelectDestinationForm::UpdateDisplay() {
  // Called for its side effect: the subfolder is captured before the user can change the
  // destination.
  Subfolder();
  updating_ = true;
  SetButtonVisible(PreviousBtn, !IsFirst());
  TInstallContainer* c = DestinationContainer();
  // Always shown, so that a blank destination can be typed.
  GroupBox1->setVisible(true);
  edDestDir->setText(AnsiToQString(c != nullptr ? c->GetFullDestDir() : std::string()));
  updating_ = false;
  // Only a visible button is given the focus.
  if (NextBtn != nullptr && NextBtn->isVisible()) NextBtn->setFocus();
}

void TSelectDestinationForm::edDestDirChange() {
  if (updating_) return;
  TInstallContainer* c = DestinationContainer();
  if (c == nullptr) return;
  // The type is cleared and the folder set as a pair, here and in BrowseBtnClick; keep the two
  // together.
  c->SetDestDirType(nullptr);
  c->SetDestDir(QStringToAnsi(edDestDir->text()));
}

void TSelectDestinationForm::BrowseBtnClick() {
  TInstallContainer* c = DestinationContainer();
  if (c == nullptr) return;
  const std::string full = c->GetFullDestDir();
  const std::string& sub = Subfolder();
  // The browser opens at the destination, so a missing one is made for the while.
  bool created = false;
  // created is true only when the folder was missing and has just been made, so a folder that
  // already existed is not removed below.
  if (!Trim(full).empty() && !MachineDirectoryExists(full)) created = ForceMachineDirectories(full);
  TOpenFolderDialog browser(nullptr);
  browser.ShowCreateButton = true;
  browser.ShowPathEdit = true;
  browser.Folder = Trim(full).empty() ? std::string() : full;
  if (browser.Execute()) {
    std::string chosen = browser.Folder;
    while (!chosen.empty() && chosen.back() == '\\') chosen.pop_back();
    c->SetDestDirType(nullptr);
    c->SetDestDir(chosen + sub);
    updating_ = true;
    // The edit shows the folder as the container now holds it, and the flag keeps edDestDirChange
    // from storing it again.
    edDestDir->setText(AnsiToQString(c->DestDir()));
    updating_ = false;
  }
  // Runs after OK and after cancel alike. Only the last folder of the path goes, and only if it is
  // still empty; parents made along with it remain.
  if (created) RemoveEmptyMachineDirectory(full);
}

void TSelectDestinationForm::Next() {
  // The check reads the container, not the edit, which works because each typed change has already
  // been stored there. A blank destination keeps the user on this page.
  if (DestinationBlank()) {
    MessageDlg("Please enter the directory to install this program into.", mtWarning, {mbOK});
    return;
  }
  TToolkitPage::Next();
}

TFormClass SelectDestinationFormClass() {
  return {"TSelectDestinationForm",
          [](QWidget* owner) -> TBaseDornwellForm* { return new TSelectDestinationForm(owner); }};
}
