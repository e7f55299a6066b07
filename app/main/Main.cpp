// The main window: creation, menus and toolbar, opening table windows, the table
// utilities, the enabling rules and the remembered tables.
#include "app/main/Main.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/main/About.h"
#include "app/main/AppSettings.h"
#include "app/table/Childwin.h"
#include "app/assistants/DesWiz.h"
#include "app/table/control.h"
#include "app/common/Resources.h"
#include "app/main/Splash.h"
#include "app/common/TableFiles.h"
#include "app/designer/TbDesigner.h"
#include "component/Sandrovel.h"
#include "docout/RTFGridView.h"
#include "docout/cvMrgDlg.h"
#include "platform/core/Application.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/ScopeExit.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/FormKit.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/HelpService.h"
#include "platform/gui/MenuMerge.h"
#include "platform/gui/StatusBar.h"
#include "platform/gui/WindowList.h"
#include "platform/report/QRPrinter.h"
#include "platform/shell/ShellApi.h"

namespace {

// The extension of a file name, with its dot ("" when it has none).
std::string ExtractFileExt(const std::string& path) {
  // Cutting the folder off first keeps a dot in a folder name from counting: "/data.old/orders"
  // gives "", while "/data.old/orders.svi" gives ".svi".
  const std::string name = ExtractFileName(path);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool FileExists(const std::string& path) {
  // With the error code passed in, a path that cannot be examined counts as no file instead of
  // raising; a folder gives false too.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// The order of the steps matters. The menus come before the toolbar, whose buttons reuse the
// menu's actions; the bitmaps come before the buttons that index them; the settings are loaded
// before the recent menu is built from TbPrefs; and the enabling rules are applied once the
// actions of both exist.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Quellant"));
  setWindowIcon(QIcon(ProgramIcon()));
  resize(542, 373);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centres the window on the free part of the screen: with 1920 x 1080 free at the origin, the
    // centre (959, 539) less the window's own centre (270, 186) puts it at (689, 353).
    move(screen->availableGeometry().center() - rect().center());
  }
  // The toolbar's panel across the top, the table windows' area below it.
  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  Panel1 = new QWidget(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(28);
  column->addWidget(Panel1);
  mdiArea_ = new QMdiArea(client);
  mdiArea_->setObjectName(QStringLiteral("ClientArea"));
  mdiArea_->setBackground(QColor(128, 128, 128));
  // The stretch of 1 gives this area the height left over by the fixed 28 pixels of the panel.
  column->addWidget(mdiArea_, 1);
  setCentralWidget(client);
  statusBar_ = new TStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  for (const int width : {100, 100, 230, 50}) statusBar_->AddPanel(width);
  setStatusBar(statusBar_);
  CreateMenus();
  OpenDialog.Filter = "All files (*.SVI)|*.SVI";
  OpenDialog.InitialDir = ".\\tables";

  // Creation steps.
  ToolbarImages.clear();
  // Resource number i lands at index i - 1, and CreateToolBar picks its images by that index:
  // BMPMAIN1 becomes image 0 of the Open button, BMPMAIN11 image 10 of the Help button.
  for (int i = 1; i <= 11; ++i) AddToolbarBitmap(LoadBitmapResource("BMPMAIN" + std::to_string(i)));
  CreateToolBar();
  // This handler and the one for form changes capture this window but are held by objects outside
  // it, so the destructor has to clear both.
  Application().OnHint = [this](TObject* sender) { HintToStatusBar(sender); };
  const std::filesystem::path program(Application().ExeName());
  Application().HelpFile = (program.parent_path() / "Quellant.hlp").string();
  Screen().OnActiveFormChange = [this](TObject* sender) { UpdateMenuItems(sender); };
  AppDir = program.parent_path().string() + "/";
  TbPrefs.Clear();
  // A registry that cannot be read is reported; the window starts with its designed size.
  Guarded([this] { LoadSettings(); });
  // Runs also when loading failed; the menu then shows whatever TbPrefs holds at that point.
  BuildRecentMenu();

  // The activated window is ignored here because ChildActivated asks ActiveChild, which also
  // leaves out a window that is already closing.
  connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { Guarded([this] { ChildActivated(); }); });
  UpdateMenuItems(nullptr);
}

// Takes the window apart in dependency order: tables are remembered, then saved, then the outside
// handlers are cleared, and last the remaining table windows are cut loose. Those windows are
// destroyed by the base class, after this class's members are gone, so a late report from one
// would reach a dead object.
TMainForm::~TMainForm() {
  // Table windows still open (a window torn down without closing) remember their
  // tables first, so the settings hold them.
  for (TMDIChild* child : TableWindows()) child->close();
  // The guard keeps a registry error from leaving the destructor, which would end the program.
  Guarded([this] { SaveSettings(); });
  Screen().OnActiveFormChange = nullptr;
  Application().OnHint = nullptr;
  // Table windows still to be torn down with this one (closed ones included) report to
  // it no more.
  for (QMdiSubWindow* window : findChildren<QMdiSubWindow*>()) {
    // The search walks the widget tree instead of using TableWindows, which skips the closing
    // windows that must be told as well.
    if (auto* child = dynamic_cast<TMDIChild*>(window)) child->LeaveHost();
  }
}

// ---- menus and toolbar ----

void TMainForm::CreateMenus() {
  auto* bar = new QMenuBar(this);
  bar->setObjectName(QStringLiteral("MainMenu1"));
  setMenuBar(bar);
  menuBar_ = std::make_unique<TMergedMenuBar>(bar);
  const auto AddItem = [this](QMenu* menu, const char* name, const char* caption, const char* hint,
                              void (TMainForm::*handler)()) {
    // The handler is captured by value because the command runs long after the parameters of
    // AddItem are gone.
    return AddMenuItem(menu, name, caption, hint, this, [this, handler] { (this->*handler)(); });
  };

  File1 = NamedMenu(this, "File1", "&File");
  File1->menuAction()->setStatusTip(QStringLiteral("File related commands"));
  FileNewItem = AddItem(File1, "FileNewItem", "&New table", "Create a new file", &TMainForm::FileNewItemClick);
  FileOpenItem = AddItem(File1, "FileOpenItem", "&Open table", "Open an existing file", &TMainForm::FileOpenItemClick);
  FileCloseItem = AddItem(File1, "FileCloseItem", "&Close table", "Close current file", &TMainForm::FileCloseItemClick);
  File1->addSeparator();
  TableUtils1 = NamedMenu(File1, "TableUtils1", "Table utilities ...");
  File1->addMenu(TableUtils1);
  CopyTableItem = AddItem(TableUtils1, "CopyTableItem", "Copy table", nullptr, &TMainForm::CopyTableItemClick);
  RenameTableItem = AddItem(TableUtils1, "RenameTableItem", "Rename table", nullptr, &TMainForm::RenameTableItemClick);
  DeleteTableItem = AddItem(TableUtils1, "DeleteTableItem", "Delete table", nullptr, &TMainForm::DeleteTableItemClick);
  RebuildTableItem =
      AddItem(TableUtils1, "RebuildTableItem", "Rebuild table", nullptr, &TMainForm::RebuildTableItemClick);
  File1->addSeparator();
  PrinterSetupItem =
      AddItem(File1, "PrinterSetupItem", "Printer &Setup", nullptr, &TMainForm::PrinterSetupItemClick);
  PrintPreviewItem =
      AddItem(File1, "PrintPreviewItem", "Print Pre&view", nullptr, &TMainForm::PrintPreviewItemClick);
  PrintItem = AddItem(File1, "PrintItem", "&Print", nullptr, &TMainForm::PrintItemClick);
  PrintSpecial1 = NamedMenu(File1, "PrintSpecial1", "Print Sp&ecial");
  File1->addMenu(PrintSpecial1);
  PrintSpecialItem = PrintSpecial1->menuAction();
  PrintRTFItem = AddItem(PrintSpecial1, "PrintRTFItem", "Print via word processor", nullptr,
                         &TMainForm::PrintRTFItemClick);
  MailMergeItem = AddItem(PrintSpecial1, "MailMergeItem", "Mail merge via word processor", nullptr,
                          &TMainForm::MailMergeItemClick);
  // The remembered tables are inserted between N4 and N3. N3 is hidden while there are none, so
  // two separators do not meet above Exit.
  N4 = File1->addSeparator();
  N4->setObjectName(QStringLiteral("N4"));
  N3 = File1->addSeparator();
  N3->setObjectName(QStringLiteral("N3"));
  FileExitItem = AddItem(File1, "FileExitItem", "E&xit", "Exit the application", &TMainForm::FileExitItemClick);
  connect(File1, &QMenu::aboutToShow, this, [this] { Guarded([this] { File1Popup(); }); });

  Window1 = NamedMenu(this, "Window1", "&Window");
  Window1->menuAction()->setStatusTip(QStringLiteral("Window related commands such as Tile and Cascade"));
  WindowCascadeItem = AddItem(Window1, "WindowCascadeItem", "&Cascade", "Arrange windows to overlap",
                              &TMainForm::WindowCascadeItemClick);
  WindowTileItem = AddItem(Window1, "WindowTileItem", "&Tile", "Arrange windows without overlap",
                           &TMainForm::WindowTileItemClick);
  WindowArrangeItem = AddItem(Window1, "WindowArrangeItem", "&Arrange Icons",
                              "Arrange window icons at bottom of main window", &TMainForm::WindowArrangeItemClick);
  WindowMinimizeItem = AddItem(Window1, "WindowMinimizeItem", "&Minimize All", "Minimize all windows",
                               &TMainForm::WindowMinimizeItemClick);
  windowList_ = std::make_unique<TMdiWindowList>(Window1, mdiArea_);

  Help1 = NamedMenu(this, "Help1", "&Help");
  Help1->menuAction()->setStatusTip(QStringLiteral("Help topics"));
  HelpContentsItem = AddItem(Help1, "HelpContentsItem", "&Contents", nullptr, &TMainForm::HelpContentsItemClick);
  Help1->addSeparator();
  HelpAboutItem = AddItem(Help1, "HelpAboutItem", "&About", nullptr, &TMainForm::HelpAboutItemClick);

  menuBar_->AddOwn(File1, 0);
  menuBar_->AddOwn(Window1, 10);
  menuBar_->AddOwn(Help1, 10);

  // This menu is not added to the menu bar; CreateToolBar hangs it on the New button, which is
  // another reason the menus must be made first.
  NewPopUp = NamedMenu(this, "NewPopUp", "");
  AddItem(NewPopUp, "NewDesignerItem", "Table designer", nullptr, &TMainForm::FileNewItemClick);
  AddItem(NewPopUp, "NewAssistantItem", "New table assistant", nullptr, &TMainForm::NewAssistantItemClick);
}

void TMainForm::AddToolbarBitmap(const QPixmap& bitmap) {
  // The bitmap's own transparent colour is that of its bottom-left pixel.
  QPixmap masked = bitmap;
  // A null bitmap has no pixel to take the colour from, but it is still added below, so the images
  // after it keep their index.
  if (!bitmap.isNull()) {
    const QImage image = bitmap.toImage();
    // Image rows count from the top, so row height - 1 at column 0 is the bottom-left pixel.
    masked.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
  }
  ToolbarImages.push_back(masked);
}

// Needs ToolbarImages filled and the menu actions made. The image index is checked by at(), so a
// list that is too short raises instead of reading past its end.
void TMainForm::CreateToolBar() {
  ToolBar1 = new QToolBar(Panel1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(ToolBar1);
  // The toolbar's buttons run the menu's actions where the menu has the command; the
  // others run actions of their own, so every command has one action and one enabling
  // rule (UpdateMenuItems).
  const auto command = [this](const char* name, const char* caption, void (TMainForm::*handler)()) {
    return NewCommand(this, name, caption, [this, handler] { (this->*handler)(); });
  };
  ViewCommand = command("ViewCommand", "Set view mode", &TMainForm::ViewBtnClick);
  CutCommand = command("CutCommand", "Cut", &TMainForm::CutBtnClick);
  CopyCommand = command("CopyCommand", "Copy", &TMainForm::CopyBtnClick);
  PasteCommand = command("PasteCommand", "Paste", &TMainForm::PasteBtnClick);
  ControlPanelCommand = command("ControlPanelCommand", "Open control panel", &TMainForm::ControlPanelBtnClick);
  QFilterCommand = command("QFilterCommand", "Quick filter", &TMainForm::QFilterBtnClick);
  QSearchCommand = command("QSearchCommand", "Quick search", &TMainForm::QSearchBtnClick);
  const auto button = [this](const char* name, QAction* action, int image, const char* hint) {
    return AddToolButton(ToolBar1, name, action, QIcon(ToolbarImages.at(static_cast<std::size_t>(image))), hint);
  };
  OpenBtn = button("OpenBtn", FileOpenItem, 0, "Open table");
  NewBtn = button("NewBtn", FileNewItem, 1, "New table");
  NewBtn->setMenu(NewPopUp);
  // A click on the button itself runs the New table command, and its arrow opens the menu with the
  // designer and the assistant.
  NewBtn->setPopupMode(QToolButton::MenuButtonPopup);
  PrintBtn = button("PrintBtn", PrintItem, 2, "Print table contents");
  ToolBar1->addSeparator();
  ViewBtn = button("ViewBtn", ViewCommand, 3, "Set view mode");
  ToolBar1->addSeparator();
  CutBtn = button("CutBtn", CutCommand, 4, "Cut");
  CopyBtn = button("CopyBtn", CopyCommand, 5, "Copy");
  PasteBtn = button("PasteBtn", PasteCommand, 6, "Paste");
  ToolBar1->addSeparator();
  ControlPanelBtn = button("ControlPanelBtn", ControlPanelCommand, 7, "Open control panel");
  QFilterBtn = button("QFilterBtn", QFilterCommand, 8, "Quick filter");
  QSearchBtn = button("QSearchBtn", QSearchCommand, 9, "Quick search");
  ToolBar1->addSeparator();
  HelpBtn = button("HelpBtn", HelpContentsItem, 10, "Help");
}

// ---- table windows ----

void TMainForm::OpenTableWindow(const std::string& FileName) {
  // A copy is taken before the window exists, so changes to TbPrefs while the table opens cannot
  // alter what is passed on.
  const std::string preferences = TbPrefs.PrefsOf(FileName);
  auto* child = new TMDIChild(nullptr, this);
  // The MDI area takes ownership of the window made without a parent. As it is a QMdiSubWindow
  // already it is added unwrapped, which the casts in ActiveChild and TableWindows rely on.
  mdiArea_->addSubWindow(child);
  child->show();
  child->OpenTable(FileName, preferences);
  // The window is shown before its table opens; when the table did not become active, the empty
  // window is closed again.
  if (!child->Sndvl->Active()) child->close();
}

TMDIChild* TMainForm::ActiveChild() const {
  // The cast gives null when no sub-window is active. A window being closed counts as none, so
  // commands do not reach a table on its way out.
  auto* child = dynamic_cast<TMDIChild*>(mdiArea_->activeSubWindow());
  return child != nullptr && !child->Closing() ? child : nullptr;
}

std::vector<TMDIChild*> TMainForm::TableWindows() const {
  // The result is a snapshot in creation order, so callers can close windows while walking it
  // although that changes the area's own list.
  std::vector<TMDIChild*> windows;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    auto* child = dynamic_cast<TMDIChild*>(window);
    if (child != nullptr && !child->Closing()) windows.push_back(child);
  }
  return windows;
}

void TMainForm::ChildActivated() {
  TMDIChild* child = ActiveChild();
  // Without an active table window an empty list is merged, which leaves the bar with the main
  // window's own menus.
  menuBar_->Merge(child != nullptr ? child->Menus() : std::vector<TGroupedMenu>{});
  if (child != nullptr && tools_.ControlPanel != nullptr) tools_.ControlPanel->TableActivated(child);
  Screen().ActiveFormChanged();
}

void TMainForm::SetStatusText(int Index, const std::string& Text) { statusBar_->SetPanelText(Index, Text); }

std::string TMainForm::StatusText(int Index) const { return statusBar_->PanelText(Index); }

void TMainForm::TableWindowGone() { Screen().ActiveFormChanged(); }

void TMainForm::HintToStatusBar(TObject*) { SetStatusText(spHint, Application().Hint()); }

// Commands that need a table are enabled while at least one table window is open. New, Open, the
// table utilities and the printer setup work without one and so are not listed. PrintSpecialItem
// is the submenu's own action, so disabling it shuts off both entries below it. An open window
// need not be the active one, so the command handlers test ActiveChild again.
void TMainForm::UpdateMenuItems(TObject*) {
  const bool any = !TableWindows().empty();
  for (QAction* command : {FileCloseItem, WindowCascadeItem, WindowTileItem, WindowArrangeItem, WindowMinimizeItem,
                           PrintPreviewItem, PrintItem, PrintSpecialItem, QSearchCommand, QFilterCommand,
                           ControlPanelCommand, CutCommand, CopyCommand, PasteCommand, ViewCommand}) {
    command->setEnabled(any);
  }
}

void TMainForm::File1Popup() {
  // The rules are applied again each time the menu opens, so it is right even if a window change
  // went unreported.
  UpdateMenuItems(nullptr);
  N3->setVisible(TbPrefs.Count() > 0);
}

// ---- start-up ----

void TMainForm::FormActivate() {
  if (StartupDone) return;
  // Set before anything else because ProcessMessages below can deliver another activation, which
  // would otherwise run the start-up steps a second time inside the first.
  StartupDone = true;
  if (SplashForm != nullptr) {
    SplashForm->show();
    SplashForm->raise();
  }
  // Lets the splash window and the main window paint before opening tables keeps the thread busy.
  Application().ProcessMessages();
  for (int i = 1; i <= Application().ParamCount(); ++i) {
    const std::string argument = Application().ParamStr(i);
    // The comparison ignores case, so "orders.svi" opens; an argument that is no existing file or
    // has another extension is passed over without a message.
    if (!FileExists(argument) || UpperCase(ExtractFileExt(argument)) != ".SVI") continue;
    // A table that fails to open is reported and the next argument still opens.
    Guarded([&] { OpenTableWindow(argument); });
  }
}

bool TMainForm::event(QEvent* event) {
  // Hints reach panel 2 through the application's hint handler; the status bar must not
  // cover its panels with the hint as a passing message.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // This event comes on losing activation as well, hence the second test. From the second
  // activation on, FormActivate returns at once.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Guarded([this] { FormActivate(); });
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Without a window manager a window may never be activated; the start-up steps then
  // run once the window is shown and the event loop runs.
  if (!StartupDone) QTimer::singleShot(0, this, [this] { Guarded([this] { FormActivate(); }); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Every table window closes first and remembers its table.
  for (TMDIChild* child : TableWindows()) child->close();
  // The main window accepts whatever its table windows did. Settings are not saved here but in the
  // destructor, after the tables have been remembered.
  event->accept();
}

// ---- commands ----

void TMainForm::FileNewItemClick() {
  TTableDesigner* designer = tools_.Designer;
  if (designer == nullptr) return;
  Application().OnHint = [designer](TObject* sender) { designer->HintHandler(sender); };
  // The hints go back to the status bar however the designer ends.
  const TScopeExit hintsBack([this] { Application().OnHint = [this](TObject* sender) { HintToStatusBar(sender); }; });
  // The designer is one window used again and again, so the load with an empty name must come
  // before showing it, to drop the last design and start a new one.
  designer->LoadDesign("", false);
  Dialogs().ShowModal(*designer);
  // Empty when nothing was saved or the design was discarded; no table window opens then.
  const std::string table = designer->GetTableName();
  if (!table.empty()) OpenTableWindow(table);
}

void TMainForm::NewAssistantItemClick() {
  std::string name;
  {
    // The assistant lives only in this block, so it is destroyed before the new table is opened;
    // its result is copied out first.
    TDesWizForm wizard(AppDir, this);
    Dialogs().ShowModal(wizard);
    name = wizard.NewTableName();
  }
  if (!name.empty()) OpenTableWindow(name);
}

void TMainForm::FileOpenItemClick() {
  if (OpenDialog.Execute()) OpenTableWindow(OpenDialog.FileName);
}

void TMainForm::FileCloseItemClick() {
  if (TMDIChild* child = ActiveChild()) child->close();
}

// Runs body with another title on the shared open dialog. The old title is put back by a
// destructor, so it returns after an early return in body or an exception too, and File Open does
// not show a utility's title.
template <typename Body>
void TMainForm::WithDialogTitle(const char* title, Body&& body) {
  struct Restore {
    TOpenDialog& dialog;
    std::string saved;
    ~Restore() { dialog.Title = saved; }
  } restore{OpenDialog, OpenDialog.Title};
  OpenDialog.Title = title;
  body();
}

void TMainForm::CopyTableItemClick() {
  WithDialogTitle("Select a table to copy", [this] {
    if (!OpenDialog.Execute()) return;
    const std::string name = InputBox("Copy table", "Enter the new table name", "");
    // An empty name, which is also the default offered, ends the command before any file is
    // touched.
    if (name.empty()) return;
    // The file utilities report failure with a negative number; zero already counts as success.
    if (TableFileOperation(tfCopy, OpenDialog.FileName, name) >= 0) {
      MessageDlg("Table successfully copied", mtInformation, {mbOK});
    } else {
      MessageDlg("Unable to copy table - check the destination table does not already exist", mtError, {mbOK});
    }
  });
}

void TMainForm::RenameTableItemClick() {
  WithDialogTitle("Select a table to rename", [this] {
    if (!OpenDialog.Execute()) return;
    const std::string name = InputBox("Rename table", "Enter the new table name", "");
    if (name.empty()) return;
    if (TableFileOperation(tfRename, OpenDialog.FileName, name) >= 0) {
      MessageDlg("Table successfully renamed", mtInformation, {mbOK});
    } else {
      MessageDlg(
          "Unable to rename table - check the table is not in use and that the destination table does not "
          "already exist",
          mtError, {mbOK});
    }
  });
}

void TMainForm::DeleteTableItemClick() {
  WithDialogTitle("Select a table to delete", [this] {
    if (!OpenDialog.Execute()) return;
    // Anything but Yes keeps the table, including closing the question without an answer.
    if (MessageDlg("Warning, all data will be lost and all table files deleted!\n\rProceed?", mtWarning,
                   {mbYes, mbNo, mbCancel}) != mrYes) {
      return;
    }
    if (TableFileOperation(tfDelete, OpenDialog.FileName, "") >= 0) {
      MessageDlg("Table successfully deleted", mtInformation, {mbOK});
    } else {
      MessageDlg("Unable to delete table - check that the table is not in use.", mtError, {mbOK});
    }
  });
}

void TMainForm::RebuildTableItemClick() {
  WithDialogTitle("Select a table to rebuild", [this] {
    if (!OpenDialog.Execute()) return;
    TCursorGuard hourglass;
    // A table object of this command's own does the work, so no table window is needed and none is
    // opened afterwards.
    TSandrovel table;
    table.SetTableName(OpenDialog.FileName);
    int good = 0;
    int bad = 0;
    // Zero means failure here, unlike with the file utilities above. The call fills both counters,
    // which the message then reports.
    if (table.RebuildSandrovel(good, bad) > 0) {
      MessageDlg("Rebuild of table " + ExtractFileName(table.TableName()) +
                     " complete. Records recovered = " + std::to_string(good) +
                     ", records damaged = " + std::to_string(bad),
                 mtInformation, {mbOK});
    } else {
      MessageDlg("Sorry, Quellant was unable to rebuild this table.", mtError, {mbOK});
    }
  });
}

void TMainForm::PrinterSetupItemClick() {
  // The setup of the printer that reports print on, so its paper and orientation reach
  // the next report.
  PrinterHost().Setup();
}

void TMainForm::PrintPreviewItemClick() {
  // The argument selects the output: 0 shows the preview, 1 in PrintItemClick prints.
  if (TMDIChild* child = ActiveChild()) child->PrintTable(0);
}

void TMainForm::PrintItemClick() {
  if (TMDIChild* child = ActiveChild()) child->PrintTable(1);
}

void TMainForm::PrintRTFItemClick() {
  // The active window's grid as an RTF document in the temporary folder, opened by the
  // program registered for RTF files.
  TMDIChild* child = ActiveChild();
  if (child == nullptr) return;
  // Installed before the writer is used, because PageSetup below asks for the dialog.
  InstallPageSetupDialog();
  TRTFFile writer(ScreenPixelsPerInch());
  const TRTFGrid grid = RTFGridOf(*child->DBGrid1);
  writer.DataSet = child->Sndvl.get();
  // The writer keeps a bare pointer to this local grid, so the grid has to stay in scope until
  // WriteGrid has returned.
  writer.Grid = &grid;
  writer.AutoLaunch = true;
  writer.LaunchToPrinter = false;
  writer.FileName = Shell().GetTempPath() + "$quellant.rtf";
  writer.PageSetup();  // the document is written whatever the dialog returns
  TDataSet& table = *child->Sndvl;
  // Writing walks through the window's own data set; with its controls disabled the grid on the
  // screen does not follow every record. The bookmark taken next leads back to the user's record.
  table.DisableControls();
  const TBookmark bookmark = table.GetBookmark();
  // Back to the record that was current; the bookmark is freed and the controls come
  // back also when going back fails.
  const auto restore = [&table, bookmark] {
    try {
      table.GotoBookmark(bookmark);
    } catch (...) {
      // The clean-up is repeated here because the lines below the handler are skipped once the
      // error is passed on.
      table.FreeBookmark(bookmark);
      table.EnableControls();
      throw;
    }
    table.FreeBookmark(bookmark);
    table.EnableControls();
  };
  try {
    writer.WriteGrid();
    // The program that opened the document stays in front.
    lower();
  } catch (...) {
    // Should going back fail as well, its error replaces the writer's, with the bookmark and the
    // controls already released.
    restore();
    throw;
  }
  restore();
}

void TMainForm::MailMergeItemClick() {
  TMDIChild* child = ActiveChild();
  if (child == nullptr) return;
  // The dialog is made on first use and kept for later merges. Its data set is assigned on every
  // run, since another table may be active by then.
  if (!MergeDlg1) MergeDlg1 = std::make_unique<TMergeDlg>();
  MergeDlg1->DataSet = child->Sndvl.get();
  MergeDlg1->Execute();
}

// Goes through closeEvent, so the table windows close first just as with the title bar's button.
void TMainForm::FileExitItemClick() { close(); }

void TMainForm::WindowCascadeItemClick() { mdiArea_->cascadeSubWindows(); }

void TMainForm::WindowTileItemClick() { mdiArea_->tileSubWindows(); }

void TMainForm::WindowArrangeItemClick() {
  // Minimized windows line up along the bottom of the client area, left to right.
  int left = 0;
  for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    // Each window starts where the one before ended: two minimized windows 160 wide and 25 high in
    // an area 300 high stand at (0, 275) and (160, 275).
    window->move(left, mdiArea_->viewport()->height() - window->height());
    left += window->width();
  }
}

void TMainForm::WindowMinimizeItemClick() {
  const std::vector<TMDIChild*> windows = TableWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->showMinimized();
}

void TMainForm::HelpContentsItemClick() { HelpContext(0); }

void TMainForm::HelpAboutItemClick() {
  TAboutBox box(this);
  Dialogs().ShowModal(box);
}

void TMainForm::ViewBtnClick() {
  TMDIChild* child = ActiveChild();
  if (child == nullptr) return;
  // A toggle: the form view is chosen while the grid is shown, and the grid otherwise.
  if (child->GridShown()) {
    child->FormViewItemClick();
  } else {
    child->GridViewItemClick();
  }
}

void TMainForm::CutBtnClick() {
  if (TMDIChild* child = ActiveChild()) child->CutItemClick();
}

void TMainForm::CopyBtnClick() {
  if (TMDIChild* child = ActiveChild()) child->CopyItemClick();
}

void TMainForm::PasteBtnClick() {
  if (TMDIChild* child = ActiveChild()) child->PasteItemClick();
}

void TMainForm::ControlPanelBtnClick() {
  // The control panel is reached through the table window's sort command instead of being opened
  // here.
  if (TMDIChild* child = ActiveChild()) child->SortItemClick();
}

void TMainForm::QFilterBtnClick() {
  if (TMDIChild* child = ActiveChild()) child->QuickFilterItemClick();
}

void TMainForm::QSearchBtnClick() {
  if (TMDIChild* child = ActiveChild()) child->QuickSearchItemClick();
}

// ---- settings and remembered tables ----

void TMainForm::LoadSettings() {
  TbPrefs.Clear();
  const TStoredSettings stored = LoadAppSettings(TbPrefs);
  if (stored.Maximized) {
    // No size is applied in this case, so the window returns to its designed 542 x 373 when it is
    // restored.
    setWindowState(windowState() | Qt::WindowMaximized);
  } else if (stored.Height) {
    // A stored width of 50 or less is ignored while the height is still used: a stored 40 x 400
    // gives 542 x 400 at start-up.
    resize(stored.Width && *stored.Width > 50 ? *stored.Width : width(), *stored.Height);
  }
  // An empty optional leaves the format as it is; a stored empty text does replace it.
  if (stored.ShortDateFormat) GlobalFormatSettings().ShortDateFormat = *stored.ShortDateFormat;
}

void TMainForm::SaveSettings() {
  TStoredSettings current;
  current.Maximized = isMaximized();
  // A height of 0 is how the stored settings mark a maximized window, so its restored height is
  // not kept.
  current.Height = current.Maximized ? 0 : height();
  // While maximized, width() would be that of the screen; the normal geometry holds the width the
  // window returns to.
  current.Width = isMaximized() ? normalGeometry().width() : width();
  current.ShortDateFormat = GlobalFormatSettings().ShortDateFormat;
  SaveAppSettings(current, TbPrefs);
}

void TMainForm::RememberTable(const std::string& FileName, const std::string& Prefs) {
  // The menu must be rebuilt after each change of TbPrefs, because its items hold positions in
  // that list.
  TbPrefs.Remember(FileName, Prefs);
  BuildRecentMenu();
}

void TMainForm::BuildRecentMenu() {
  const std::vector<TRecentTables::MenuEntry> entries = TbPrefs.MenuEntries();
  // Menu items are made as needed and reused, and the texts are assigned afresh below. Each new
  // item goes in front of the others in both the menu and the vector, so recentItems_[k] is the
  // k-th from the top. With two entries, RecentItem2 stands above RecentItem1: the names follow
  // creation, not position.
  while (recentItems_.size() < entries.size()) {
    auto* item = new QAction(this);
    item->setObjectName(QStringLiteral("RecentItem%1").arg(recentItems_.size() + 1));
    File1->insertAction(recentItems_.empty() ? N3 : recentItems_.front(), item);
    recentItems_.insert(recentItems_.begin(), item);
    connect(item, &QAction::triggered, this, [this, item] { Guarded([&] { RecentItemClick(item); }); });
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    recentItems_[k]->setText(AnsiToQString(entries[k].Caption));
    // The tag is the table's position in TbPrefs, which RecentItemClick turns back into a file
    // name.
    recentItems_[k]->setData(entries[k].Tag);
  }
  N3->setVisible(TbPrefs.Count() > 0);
}

void TMainForm::RecentItemClick(QAction* Sender) {
  const int tag = Sender->data().toInt();
  // The range test makes an item whose tag no longer fits the list do nothing.
  if (tag >= 0 && tag < TbPrefs.Count()) OpenTableWindow(TbPrefs.Names()[tag]);
}
