// The folder browser (see the header).
#include "installer/engine/routines_FileSystem.h"

#include <QHeaderView>
#include <QLabel>
#include <algorithm>
#include <filesystem>

#include "platform/core/Cp1252.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GuiGuard.h"
#include "platform/machine/MachineFolder.h"

namespace {

// Lets the user choose or create a folder in a tree that is read from disk one level at a time.
// Execute builds a new window for each pass, PrepareDialog adds the optional controls and selects
// the start folder, and the window's signals then call back into the dialog. The tree and the path
// edit meet in currentPath_, and typing_ keeps the tree from overwriting text being typed. window_
// and the control pointers are set only during a pass, so the callbacks test window_ first. Tree
// items carry their Windows path and a mark telling whether their children were read.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

// The default rectangle of an added control when the browser's own controls are missing.
const QRect kDefaultRect(QPoint(20, 230), QPoint(140, 253));

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  // A drive root already ends in a backslash: "C:\" and "A" give "C:\A", and "C:\A" and "B" give
  // "C:\A\B".
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + name;
}

// The components of a Windows path after its drive ("C:\A\B" gives "C:", "A", "B").
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    // Empty pieces are dropped, so a trailing or doubled backslash adds no component: "C:\" gives
    // just "C:".
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string TOFDResourceStrings::CreateButtonCaption() { return "New Folder"; }
std::string TOFDResourceStrings::NewFolderPrompt() { return "Name of the new folder:"; }
std::string TOFDResourceStrings::DialogTitle() { return "Choose a folder:"; }

bool MachineDirectoryExists(const std::string& windowsPath) {
  if (Trim(windowsPath).empty()) return false;
  try {
    std::error_code ec;
    return std::filesystem::is_directory(Machine().HostPath(windowsPath), ec);
  } catch (const Exception&) {
    return false;
  }
}

bool ForceMachineDirectories(const std::string& windowsPath) {
  if (Trim(windowsPath).empty()) return false;
  try {
    std::error_code ec;
    const std::filesystem::path host = Machine().HostPath(windowsPath);
    std::filesystem::create_directories(host, ec);
    // The answer comes from looking at the folder afterwards, because create_directories also
    // returns false when the folder was already there.
    return std::filesystem::is_directory(host, ec);
  } catch (const Exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------- controls

TOFDCreateButton::TOFDCreateButton(TOpenFolderDialog* dialog, QWidget* parent) : QPushButton(parent), Dialog(dialog) {
  setObjectName(QStringLiteral("CreateButton"));
  connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { Dialog->CreateButtonClick(); }); });
}

TOFDPathEdit::TOFDPathEdit(TOpenFolderDialog* dialog, QWidget* parent) : QLineEdit(parent), Dialog(dialog) {
  setObjectName(QStringLiteral("PathEdit"));
}

void TOFDPathEdit::keyReleaseEvent(QKeyEvent* event) {
  // The base class handles the event first, so the dialog reads the edit after Qt is done with the
  // key.
  QLineEdit::keyReleaseEvent(event);
  Guarded([this] { Dialog->PathEditKeyUp(); });
}

// ---------------------------------------------------------------------------- window

TFolderBrowserWindow::TFolderBrowserWindow(TOpenFolderDialog* dialog) : dialog_(dialog) {
  setObjectName(QStringLiteral("FolderBrowser"));
  setWindowTitle(QStringLiteral("Browse for Folder"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(320, 316);
  auto* title = new QLabel(AnsiToQString(TOFDResourceStrings::DialogTitle()), this);
  title->setObjectName(QStringLiteral("TitleLabel"));
  title->setGeometry(12, 10, 296, 28);
  title->setWordWrap(true);
  Tree = new QTreeWidget(this);
  Tree->setObjectName(QStringLiteral("FolderTree"));
  Tree->setHeaderHidden(true);
  Tree->setGeometry(QRect(QPoint(12, 44), QPoint(307, 249)));
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(148, 282, 75, 23);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(233, 282, 75, 23);
  SetCancelButton(CancelBtn);

  auto* computer = new QTreeWidgetItem(Tree, QStringList(QStringLiteral("My Computer")));
  computer->setData(0, kPathRole, QString());
  // "My Computer" has no path to read; marking it filled makes FillChildren leave the drives added
  // below alone.
  computer->setData(0, kFilledRole, true);
  for (char letter : Machine().Drives()) {
    const std::string drive = std::string(1, letter) + ":\\";
    auto* item = new QTreeWidgetItem(computer, QStringList(AnsiToQString("(" + std::string(1, letter) + ":)")));
    item->setData(0, kPathRole, AnsiToQString(drive));
    // The children are not read yet, so the expander is forced on; without it the user could not
    // open the drive and trigger FillChildren.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  computer->setExpanded(true);
  connect(Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { FillChildren(item); });
  connect(Tree, &QTreeWidget::currentItemChanged, this, [this] {
    // OK is updated before the dialog is told, because SelectionChanged shows or hides the create
    // button by the state of OK.
    OKBtn->setEnabled(!SelectedPath().empty());
    Guarded([this] { dialog_->SelectionChanged(); });
  });
  connect(OKBtn, &QPushButton::clicked, this, [this] { Guarded([this] { dialog_->OkClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // This can already signal a selection change, but window_ is still null while the constructor
  // runs, so SelectionChanged returns at once. The connection above has to exist by now for OK to
  // be disabled on "My Computer".
  Tree->setCurrentItem(computer);
}

void TFolderBrowserWindow::FillChildren(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  // Marked before reading, so each item is read at most once, even when reading fails. A folder
  // created later shows up because Execute builds a new window with a new tree.
  item->setData(0, kFilledRole, true);
  const std::string folder = QStringToAnsi(item->data(0, kPathRole).toString());
  std::vector<std::string> names;
  try {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Machine().HostPath(folder), ec)) {
      // is_directory follows symbolic links, so links to folders need the second test to be kept
      // out of the tree.
      if (entry.is_directory(ec) && !entry.is_symlink(ec)) names.push_back(entry.path().filename().string());
    }
  } catch (const Exception&) {
    names.clear();
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  for (const std::string& name : names) {
    auto* child = new QTreeWidgetItem(item, QStringList(AnsiToQString(name)));
    child->setData(0, kPathRole, AnsiToQString(JoinPath(folder, name)));
    child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  // Only now is it known that there is nothing below, so the expander set in advance is taken
  // away.
  if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Walks down from "My Computer" one component at a time, reading each level just before it is
// searched. For "C:\A\B" it looks for "C:" among the drives, then "A", then "B", ignoring case.
// The current item changes only after the last component was found, though levels passed on the
// way stay expanded after a failure.
bool TFolderBrowserWindow::SelectPath(const std::string& path) {
  const std::vector<std::string> parts = Components(path);
  if (parts.empty()) return false;
  QTreeWidgetItem* item = Tree->topLevelItem(0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    FillChildren(item);
    QTreeWidgetItem* next = nullptr;
    for (int c = 0; c < item->childCount() && next == nullptr; ++c) {
      QTreeWidgetItem* child = item->child(c);
      // Drives are shown as "(C:)", so the first component is compared with the first two
      // characters of the stored path "C:\"; deeper levels are compared by their shown name.
      const std::string name = i == 0 ? QStringToAnsi(child->data(0, kPathRole).toString()).substr(0, 2)
                                      : QStringToAnsi(child->text(0));
      if (AnsiSameText(name, parts[i])) next = child;
    }
    if (next == nullptr) return false;
    item->setExpanded(true);
    item = next;
  }
  Tree->setCurrentItem(item);
  Tree->scrollToItem(item);
  return true;
}

std::string TFolderBrowserWindow::SelectedPath() const {
  const QTreeWidgetItem* item = Tree->currentItem();
  return item == nullptr ? std::string() : QStringToAnsi(item->data(0, kPathRole).toString());
}

// ---------------------------------------------------------------------------- component

TOpenFolderDialog::TOpenFolderDialog(TComponent* owner) : TComponent(owner) {}

std::string TOpenFolderDialog::NearestExistingFolder(const std::string& path) {
  std::string p = Trim(path);
  while (!p.empty()) {
    if (MachineDirectoryExists(p)) return p;
    const std::size_t slash = p.rfind('\\');
    if (slash == std::string::npos) return {};
    // Cuts the backslash as well: "C:\A\B" becomes "C:\A", then "C:". A path with no backslash
    // left ends the search.
    p.resize(slash);
  }
  return {};
}

bool TOpenFolderDialog::Execute() {
  for (;;) {
    created_ = false;
    createButton_ = nullptr;
    pathEdit_ = nullptr;
    TFolderBrowserWindow window(this);
    // Must be set before PrepareDialog, which reads the window through it and whose selection
    // reaches SelectionChanged.
    window_ = &window;
    PrepareDialog();
    const TModalResult result = window.ShowModal();
    // The selection and the presence of the edit are taken while the window is alive and the
    // pointers are set; both are needed after the pointers are cleared. The added controls are
    // children of the window and go with it at the end of the pass.
    const std::string selected = window.SelectedPath();
    const bool withEdit = pathEdit_ != nullptr;
    window_ = nullptr;
    createButton_ = nullptr;
    pathEdit_ = nullptr;
    if (created_) {
      // The create button closed the browser: reopen it at the new folder.
      Folder = currentPath_;
      continue;
    }
    if (result != mrOk) return false;
    if (withEdit) {
      ForceMachineDirectories(currentPath_);
      Folder = currentPath_;
    } else {
      Folder = selected;
    }
    return true;
  }
}

void TOpenFolderDialog::PrepareDialog() {
  TFolderBrowserWindow* w = window_;
  const QRect tree = w->Tree->geometry();
  const QRect ok = w->OKBtn->geometry();
  const QRect cancel = w->CancelBtn->geometry();
  if (ShowCreateButton) {
    // The create button goes one button step to the left and 22 pixels up. With OK at x 148 and
    // Cancel at 233 the step is 85, so r runs from x 63 to 137 and from y 260 to 282; the left
    // edge is then stretched to the tree's, at 12.
    QRect r = ok.translated(-(cancel.left() - ok.left()), -22);
    createButton_ = new TOFDCreateButton(this, w);
    createButton_->setText(AnsiToQString(TOFDResourceStrings::CreateButtonCaption()));
    createButton_->setGeometry(QRect(QPoint(tree.left(), r.top()), QPoint(r.right(), r.bottom())));
  }
  if (ShowPathEdit) {
    // Makes room for the edit: the tree's bottom goes from 249 to 189, and the edit starts 15
    // pixels below it at y 205.
    w->Tree->setGeometry(tree.adjusted(0, 0, 0, -60));
    const QRect shorter = w->Tree->geometry();
    pathEdit_ = new TOFDPathEdit(this, w);
    pathEdit_->setGeometry(shorter.left(), shorter.bottom() + 1 + 15, shorter.width(), 21);
  }
  selecting_ = true;
  if (!Trim(Folder).empty()) {
    std::string start = NearestExistingFolder(Folder);
    // Brings the start to one form: a bare drive "C:" becomes "C:\", while longer paths lose
    // trailing backslashes. An empty start selects nothing and leaves "My Computer" current.
    if (start.size() <= 3) {
      if (!start.empty() && start.back() != '\\') start += '\\';
    } else {
      while (start.size() > 3 && start.back() == '\\') start.pop_back();
    }
    w->SelectPath(start);
  }
  selecting_ = false;
  // Called directly as well, because the selection may not have changed above, and the edit and
  // create button still need their first state.
  SelectionChanged();
}

void TOpenFolderDialog::SelectionChanged() {
  if (window_ == nullptr) return;
  currentPath_ = window_->SelectedPath();
  if (pathEdit_ != nullptr && !typing_) pathEdit_->setText(AnsiToQString(currentPath_));
  if (createButton_ != nullptr) createButton_->setVisible(window_->OKBtn->isEnabled());
}

void TOpenFolderDialog::PathEditKeyUp() {
  if (selecting_ || window_ == nullptr || pathEdit_ == nullptr) return;
  // SelectPath can move the selection, which calls SelectionChanged; the flag keeps that from
  // replacing the user's text with the tree's path.
  typing_ = true;
  const std::string typed = QStringToAnsi(pathEdit_->text());
  window_->SelectPath(typed);
  // Set after SelectPath, because SelectionChanged puts the tree's path into currentPath_. The
  // typed text must win, as it may name a folder that does not exist yet.
  currentPath_ = typed;
  typing_ = false;
}

void TOpenFolderDialog::CreateButtonClick() {
  if (window_ == nullptr) return;
  bool allow = true;
  if (OnCreateFolder) OnCreateFolder(this, allow);
  if (!allow) return;
  // A typed path that does not exist is itself the folder to create, with no question asked.
  // Otherwise a name is asked for and put below the current path: "C:\Apps" and "Corva" give
  // "C:\Apps\Corva".
  if (pathEdit_ == nullptr || MachineDirectoryExists(QStringToAnsi(pathEdit_->text()))) {
    std::string name;
    if (!Dialogs().InputQuery(TOFDResourceStrings::CreateButtonCaption(), TOFDResourceStrings::NewFolderPrompt(),
                              name)) {
      return;
    }
    if (Trim(currentPath_).empty() || Trim(name).empty()) return;
    currentPath_ = JoinPath(currentPath_, name);
  }
  // Nothing to create without a path.
  if (Trim(currentPath_).empty()) return;
  ForceMachineDirectories(currentPath_);
  // Set before the click, since OkClick reads it to let a blank edit through, and Execute reads it
  // to reopen the browser instead of returning.
  created_ = true;
  window_->OKBtn->click();
}

void TOpenFolderDialog::OkClick() {
  if (window_ == nullptr) return;
  if (pathEdit_ != nullptr && Trim(QStringToAnsi(pathEdit_->text())).empty() && !created_) return;
  window_->SetModalResult(mrOk);
}
