// The folder browser: TOpenFolderDialog lets the user pick a folder of the machine's
// drives in a tree (under "My Computer", which is no folder itself) and adds two
// controls of its own: a button that creates a new folder (CreateButton) and a path edit
// (PathEdit) in which a folder can be typed, even one that does not exist yet; it is
// created with its parents when the browser is confirmed. The create button reopens the
// browser at the new folder. The browser window is a modal form shown through the
// dialog service, so tests drive it.
//
//   TOpenFolderDialog dialog(nullptr);
//   dialog.Folder = "C:\\Program Files\\Corva";      // opens at its deepest existing part
//   if (dialog.Execute()) use(dialog.Folder);
//
// A blank path never creates a folder: OK is ignored while the typed path is blank, and
// the create button does nothing without a path.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "installer/engine/cmp_TBaseDornwellForm.h"
#include "platform/core/Component.h"

class TOpenFolderDialog;

// The texts the browser takes from the system, as fixed English stand-ins.
struct TOFDResourceStrings {
  static std::string CreateButtonCaption();  // the button and the name prompt's caption
  static std::string NewFolderPrompt();      // the name prompt's prompt
  static std::string DialogTitle();          // the browser's title
};

class TOFDCreateButton : public QPushButton {
 public:
  TOFDCreateButton(TOpenFolderDialog* dialog, QWidget* parent);
  TOpenFolderDialog* Dialog;
};

class TOFDPathEdit : public QLineEdit {
 public:
  TOFDPathEdit(TOpenFolderDialog* dialog, QWidget* parent);
  TOpenFolderDialog* Dialog;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};

// The browser window itself: the folder tree (FolderTree), OK (OKBtn) and Cancel
// (CancelBtn, which Esc clicks).
class TFolderBrowserWindow : public TModalDialog {
 public:
  explicit TFolderBrowserWindow(TOpenFolderDialog* dialog);
  QTreeWidget* Tree = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // Selects the folder of a Windows path; false (selection kept) when it does not exist.
  bool SelectPath(const std::string& path);
  // The file-system path of the selected item ("" for none or "My Computer").
  std::string SelectedPath() const;

 private:
  void FillChildren(QTreeWidgetItem* item);
  TOpenFolderDialog* dialog_;
};

class TOpenFolderDialog : public TComponent {
 public:
  explicit TOpenFolderDialog(TComponent* owner);
  std::string_view ClassName() const override { return "TOpenFolderDialog"; }

  // The folder to start at; after a successful browse the chosen folder.
  std::string Folder;
  bool ShowCreateButton = true;
  bool ShowPathEdit = true;
  // Asked before a folder is created through the button; clearing allow stops it.
  std::function<void(TObject* sender, bool& allow)> OnCreateFolder;

  // Runs the browser; true when a folder was chosen (in Folder).
  bool Execute();
  // The path when it is an existing folder, else the same for the path cut at its last
  // backslash, repeatedly; "" when nothing exists or the trimmed path is empty.
  static std::string NearestExistingFolder(const std::string& path);

  // While the browser is open.
  TFolderBrowserWindow* Window() const { return window_; }
  TOFDCreateButton* CreateButton() const { return createButton_; }
  TOFDPathEdit* PathEdit() const { return pathEdit_; }
  const std::string& CurrentPath() const { return currentPath_; }

  // The browser's notices.
  void PrepareDialog();
  void SelectionChanged();
  void PathEditKeyUp();
  void CreateButtonClick();
  // OK of the browser: ignored while the typed path is blank.
  void OkClick();

 private:
  TOFDCreateButton* createButton_ = nullptr;
  std::string currentPath_;
  bool created_ = false;
  bool selecting_ = false;
  TOFDPathEdit* pathEdit_ = nullptr;
  bool typing_ = false;
  TFolderBrowserWindow* window_ = nullptr;
};

// Creates a folder of the machine with all missing parents; false when the path is
// blank, refused or cannot be created.
bool ForceMachineDirectories(const std::string& windowsPath);
// Whether the Windows path names an existing folder of the machine.
bool MachineDirectoryExists(const std::string& windowsPath);
