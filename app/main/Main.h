// The application's MDI frame window: the main menu (merged with the active table
// window's menus), the toolbar, the four-panel status bar, the remembered tables with
// the recent-table items of the File menu, and the commands that open tables in table
// windows, run the table utilities on closed tables and hand the active table window
// to the windows of other commands.
//
// Print via word processor writes the active grid as an RTF document and hands it to
// the shell; mail merge runs the merge assistant on the active table. The control panel
// and quick dialog buttons hand over to the active table window's commands.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

#include "app/main/RecentTables.h"
#include "app/table/TableWindowHost.h"
#include "platform/core/Object.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/OpenDialog.h"

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;
class TMDIChild;
class TMergeDlg;
class TMdiWindowList;
class TMergedMenuBar;
class TStatusBar;

// The host of the table windows it opens (status panels: TStatusPanel).
class TMainForm : public QMainWindow, public TTableWindowHost {
 public:
  // Builds the window and runs its creation steps (toolbar images, hint and
  // active-form handlers, program folder, settings and recent menu).
  explicit TMainForm(QWidget* parent = nullptr);
  // Saves the settings and removes the handlers (every table window must be gone).
  ~TMainForm() override;

  // The one road by which a table is opened in a window: with the table's remembered
  // preferences, in a new table window that closes again when the table did not open.
  // The opening error passes on to the caller.
  void OpenTableWindow(const std::string& FileName);
  // The tool windows the table windows and the main window's commands work with
  // (control panel, quick dialog, table designer); none until they are given.
  void SetTools(const TTableTools& tools) { tools_ = tools; }
  const TTableTools& Tools() const override { return tools_; }
  // Sets status panel Index (0 .. 3) to Text.
  void SetStatusText(int Index, const std::string& Text) override;
  std::string StatusText(int Index) const override;
  void TableClosed(const std::string& table, const std::string& prefs) override { RememberTable(table, prefs); }
  void TableWindowGone() override;
  // The application's hint handler: the current hint to panel 2.
  void HintToStatusBar(TObject* Sender);
  // The active-form change handler and the one enabling rule of the commands: those
  // that work on a table are enabled while a table window is open.
  void UpdateMenuItems(TObject* Sender);

  // Settings and remembered tables (stored only while the application's key exists).
  void LoadSettings();
  void SaveSettings();
  // Remembers a closing table window's table and preferences; rebuilds the recent menu.
  void RememberTable(const std::string& FileName, const std::string& Prefs);
  void BuildRecentMenu();
  void RecentItemClick(QAction* Sender);

  // Runs the start-up steps once, on the first activation: the splash is brought to the
  // front and painted, then the command line's tables are opened.
  void FormActivate();

  // The active table window, or null.
  TMDIChild* ActiveChild() const;
  // The open table windows in the order they were created (closing ones left out).
  std::vector<TMDIChild*> TableWindows() const;
  QMdiArea* MdiArea() const { return mdiArea_; }
  TStatusBar* StatusBar() const { return statusBar_; }
  // The recent-table items of the File menu, newest first.
  std::vector<QAction*> RecentItems() const { return recentItems_; }

  // ---- commands ----
  void FileNewItemClick();
  void NewAssistantItemClick();
  void FileOpenItemClick();
  void FileCloseItemClick();
  void CopyTableItemClick();
  void RenameTableItemClick();
  void DeleteTableItemClick();
  void RebuildTableItemClick();
  void PrinterSetupItemClick();
  void PrintPreviewItemClick();
  void PrintItemClick();
  void PrintRTFItemClick();
  void MailMergeItemClick();
  void FileExitItemClick();
  // Run each time the File menu opens: the enabling rule again, and the separator
  // above the recent tables only when there are some.
  void File1Popup();
  void WindowCascadeItemClick();
  void WindowTileItemClick();
  void WindowArrangeItemClick();
  void WindowMinimizeItemClick();
  void HelpContentsItemClick();
  void HelpAboutItemClick();
  void ViewBtnClick();
  void CutBtnClick();
  void CopyBtnClick();
  void PasteBtnClick();
  void ControlPanelBtnClick();
  void QFilterBtnClick();
  void QSearchBtnClick();

  // The folder of the program file, with a trailing "/".
  std::string AppDir;
  // The remembered tables (TbPrefsNames and TbPrefsValues).
  TRecentTables TbPrefs;
  bool StartupDone = false;
  // Shared by Open and the four table utilities, which change its title for one command.
  TOpenDialog OpenDialog;
  TPrinterSetupDialog PrinterSetupDialog1;
  // The mail merge assistant's component, made on the first mail merge.
  std::unique_ptr<TMergeDlg> MergeDlg1;
  std::vector<QPixmap> ToolbarImages;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void AddToolbarBitmap(const QPixmap& bitmap);
  // Runs a table utility with the open dialog titled title (restored afterwards).
  template <typename Body>
  void WithDialogTitle(const char* title, Body&& body);
  void ChildActivated();

  QMdiArea* mdiArea_;
  TStatusBar* statusBar_;
  std::unique_ptr<TMergedMenuBar> menuBar_;
  std::unique_ptr<TMdiWindowList> windowList_;
  std::vector<QAction*> recentItems_;
  TTableTools tools_;

 public:
  // Widgets by their component names.
  QWidget* Panel1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton *OpenBtn = nullptr, *NewBtn = nullptr, *PrintBtn = nullptr, *ViewBtn = nullptr, *CutBtn = nullptr,
              *CopyBtn = nullptr, *PasteBtn = nullptr, *ControlPanelBtn = nullptr, *QFilterBtn = nullptr,
              *QSearchBtn = nullptr, *HelpBtn = nullptr;
  QMenu *File1 = nullptr, *Window1 = nullptr, *Help1 = nullptr, *NewPopUp = nullptr, *TableUtils1 = nullptr,
        *PrintSpecial1 = nullptr;
  QAction *FileNewItem = nullptr, *FileOpenItem = nullptr, *FileCloseItem = nullptr, *CopyTableItem = nullptr,
          *RenameTableItem = nullptr, *DeleteTableItem = nullptr, *RebuildTableItem = nullptr,
          *PrinterSetupItem = nullptr, *PrintPreviewItem = nullptr, *PrintItem = nullptr,
          *PrintSpecialItem = nullptr, *PrintRTFItem = nullptr, *MailMergeItem = nullptr, *N4 = nullptr,
          *N3 = nullptr, *FileExitItem = nullptr, *WindowCascadeItem = nullptr, *WindowTileItem = nullptr,
          *WindowArrangeItem = nullptr, *WindowMinimizeItem = nullptr, *HelpContentsItem = nullptr,
          *HelpAboutItem = nullptr;
  // The commands only the toolbar shows.
  QAction *ViewCommand = nullptr, *CutCommand = nullptr, *CopyCommand = nullptr, *PasteCommand = nullptr,
          *ControlPanelCommand = nullptr, *QFilterCommand = nullptr, *QSearchCommand = nullptr;
};
