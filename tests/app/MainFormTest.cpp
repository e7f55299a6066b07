// The main window: the command line, the enabling rules, the table utilities, opening
// failures and the recent-table menu.
#include <QAction>
#include <QApplication>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "app/main/Splash.h"
#include "component/SVImport.h"
#include "component/Sandrovel.h"
#include "platform/core/Application.h"
#include "platform/gui/HelpService.h"
#include "platform/gui/StatusBar.h"

namespace {

// Lists the window titles in the order of TableWindows(), so a comparison checks the order of the
// windows as well as which ones are open.
std::vector<std::string> Captions(TMainForm& main) {
  std::vector<std::string> captions;
  for (TMDIChild* child : main.TableWindows()) captions.push_back(child->windowTitle().toStdString());
  return captions;
}

// Gives the recent items' texts in menu order, which the tests below expect to be newest first.
std::vector<std::string> RecentCaptions(TMainForm& main) {
  std::vector<std::string> captions;
  for (QAction* item : main.RecentItems()) captions.push_back(item->text().toStdString());
  return captions;
}

using MainFormTest = AppWindowTest;

// Bravo comes before alpha so that sorting the names would fail the test. The other arguments must
// be passed over without a message: a file that exists but is no table, a table name with no file
// behind it, and a flag.
TEST_F(MainFormTest, CommandLineOpensExistingTablesInArgumentOrder) {
  const std::string b = MakeSampleTable("bravo.svi");
  const std::string a = MakeSampleTable("alpha.svi");
  std::ofstream(PathOf("notes.txt")) << "text";
  // The arguments must be in place before the first call of Main(), which makes the window and
  // runs the start-up steps that read them.
  Application().SetArguments({b, PathOf("notes.txt"), PathOf("missing.svi"), a, "--flag"});
  Main();
  EXPECT_EQ(Captions(Main()), (std::vector<std::string>{"bravo.svi", "alpha.svi"}));
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(Main().StartupDone);
  // The start-up steps run once.
  Main().FormActivate();
  // The arguments are still set here, so start-up steps that ran again would try to open both
  // tables a second time.
  EXPECT_EQ(Main().TableWindows().size(), 2u);
}

TEST_F(MainFormTest, TableCommandsFollowTheOpenWindows) {
  const std::string path = MakeSampleTable("t.svi");
  TMainForm& main = Main();
  const std::vector<QToolButton*> tableButtons = {main.QSearchBtn, main.QFilterBtn, main.ControlPanelBtn, main.CutBtn,
                                                  main.CopyBtn,    main.PasteBtn,   main.PrintBtn,        main.ViewBtn};
  const std::vector<QAction*> tableItems = {main.FileCloseItem, main.WindowCascadeItem, main.WindowTileItem,
                                            main.WindowArrangeItem, main.WindowMinimizeItem};
  // Checks both groups of table commands against one expected state. Open, New and Help must stay
  // enabled in either state, since they do not need a table window.
  auto expectEnabled = [&](bool on) {
    for (QToolButton* button : tableButtons) EXPECT_EQ(button->isEnabled(), on) << button->objectName().toStdString();
    for (QAction* item : tableItems) EXPECT_EQ(item->isEnabled(), on) << item->objectName().toStdString();
    for (QToolButton* button : {main.OpenBtn, main.NewBtn, main.HelpBtn}) EXPECT_TRUE(button->isEnabled());
  };
  expectEnabled(false);
  main.OpenTableWindow(path);
  // OpenTableWindow lets the opening error out to its caller. The first window is still open, so
  // the table commands must be enabled after the failure as well.
  EXPECT_ANY_THROW(main.OpenTableWindow(PathOf("missing.svi")));  // no second window
  Pump();
  expectEnabled(true);
  // The popup handler is called directly, as no menu is opened on screen. The states of the print
  // items and of N3 are read after it has run.
  main.File1Popup();
  EXPECT_TRUE(main.PrintItem->isEnabled());
  main.FileCloseItemClick();
  Pump();
  // One close command empties the list, which also shows that the failed open above added no
  // window.
  EXPECT_TRUE(main.TableWindows().empty());
  expectEnabled(false);
  main.File1Popup();
  for (QAction* item : {main.PrintPreviewItem, main.PrintItem, main.PrintSpecialItem}) EXPECT_FALSE(item->isEnabled());
  EXPECT_TRUE(main.N3->isVisible());  // the closed table is remembered
}

TEST_F(MainFormTest, FileMenuWithoutRememberedTablesHidesTheRecentSeparator) {
  Main().File1Popup();
  EXPECT_FALSE(Main().N3->isVisible());
  EXPECT_TRUE(Main().RecentItems().empty());
  EXPECT_FALSE(Main().PrintItem->isEnabled());
}

// The main window alone has the File, Window and Help menus. An active table window puts its five
// menus between File and Window, and closing it must take them out again.
TEST_F(MainFormTest, ActiveTableWindowMergesItsMenus) {
  const std::string path = MakeSampleTable("t.svi");
  Main().OpenTableWindow(path);
  Pump();
  std::vector<std::string> titles;
  for (QAction* action : Main().menuBar()->actions()) titles.push_back(action->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "F&ormat", "&Records", "&Table", "&Window",
                                              "&Help"}));
  Main().FileCloseItemClick();
  Pump();
  titles.clear();
  for (QAction* action : Main().menuBar()->actions()) titles.push_back(action->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Window", "&Help"}));
}

// Here the open goes through the menu command, so the error must end as one message and not as an
// exception. The chosen file exists, so what fails is reading its contents.
TEST_F(MainFormTest, FailedOpenLeavesNoWindowAndShowsTheMessage) {
  std::ofstream(PathOf("broken.svi")) << "not a table definition";
  dialogs_.openAnswers.push_back(PathOf("broken.svi"));
  Main();
  Main().FileOpenItem->trigger();
  Pump();
  EXPECT_TRUE(Main().TableWindows().empty());
  EXPECT_TRUE(Main().MdiArea()->subWindowList().isEmpty());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  EXPECT_FALSE(dialogs_.shown[0].text.empty());
  // A table that never opened must not be remembered, or it would turn up in the recent menu.
  EXPECT_EQ(Main().TbPrefs.Count(), 0);
  ASSERT_EQ(dialogs_.opened.size(), 1u);
  EXPECT_EQ(dialogs_.opened[0].Filter, "All files (*.SVI)|*.SVI");
  EXPECT_EQ(dialogs_.opened[0].InitialDir, ".\\tables");
}

// ---- table utilities ----

struct RecordedUtilityCall {
  std::string path, second;
  int operation;
};
// The engine's slots hold plain function pointers, which cannot carry a fixture object, so the
// recording function finds its list through this global. It is set from SetUp to TearDown of
// TableUtilityTest and null outside that span.
std::vector<RecordedUtilityCall>* g_utilityCalls = nullptr;

// Notes the arguments of a table utility call and then passes them on, so the files really change
// and the engine's own result comes back. It looks the engine function up in sv_exports() and not
// in the bound copy, where it would find and call itself. It does not test g_utilityCalls for
// null, so it may run only while the fixture is set up.
std::int32_t RecordingTableUtils(std::int32_t unused, const sv_shortstr* path, const sv_shortstr* second,
                                 std::int32_t operation) {
  g_utilityCalls->push_back({FromSVText(*path), FromSVText(*second), operation});
  return reinterpret_cast<sv_fn_DLL_TableUtils>(sv_exports()->slot[SV_ORD_DLL_TableUtils])(unused, path, second,
                                                                                          operation);
}

// Puts a recording function in front of one engine entry for the length of a test. Tests can then
// check both how often the engine was called and what the call did on disk.
class TableUtilityTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    // The whole table is copied before one slot is replaced, so the other engine functions keep
    // working through the copy.
    table_ = *sv_exports();
    table_.slot[SV_ORD_DLL_TableUtils] = reinterpret_cast<void (*)(void)>(&RecordingTableUtils);
    g_utilityCalls = &calls_;
    // The engine table in use now lies inside this fixture, so it must be bound back before the
    // fixture goes. The previous table is kept for that.
    before_ = SVBindExportTable(&table_);
    // Gives the shared dialog a known title. Each utility puts its own title there for its
    // question, and the tests check that this one is back afterwards.
    Main().OpenDialog.Title = "Open";
  }
  void TearDown() override {
    // The former table is bound before the list pointer is cleared, because a call through the
    // recording function in between would dereference null. The base class is torn down last, with
    // the former table in use again.
    SVBindExportTable(before_);
    g_utilityCalls = nullptr;
    AppWindowTest::TearDown();
  }

  sv_export_table table_{};
  const sv_export_table* before_ = nullptr;
  std::vector<RecordedUtilityCall> calls_;
};

// Runs each utility through its whole conversation: choose a table, then type a name or answer the
// warning, then read the result message. In the cases, operation 0 is rename, 1 is delete and 2 is
// copy. An empty name, No or Cancel must end the command before the engine is called, while
// copying onto an existing table does reach the engine and then reports failure.
TEST_F(TableUtilityTest, EachUtilityAsksTellsAndCallsTheEngineOnce) {
  struct Case {
    const char* what;
    void (TMainForm::*command)();
    const char* title;
    std::optional<std::string> typedName;  // answer to the name prompt (none: no prompt)
    std::optional<TModalResult> warningAnswer;
    int operation;  // -1: no engine call
    std::vector<std::string> messages;
    const char* existsAfter;  // a file that must exist afterwards ("" none)
    const char* goneAfter;
  };
  const std::string warning = "Warning, all data will be lost and all table files deleted!\n\rProceed?";
  const Case cases[] = {
      {"copy", &TMainForm::CopyTableItemClick, "Select a table to copy", "copy.svi", std::nullopt, 2,
       {"Table successfully copied"}, "copy.svd", ""},
      {"copy onto an existing table", &TMainForm::CopyTableItemClick, "Select a table to copy", "other.svi",
       std::nullopt, 2, {"Unable to copy table - check the destination table does not already exist"}, "", ""},
      {"copy, empty name", &TMainForm::CopyTableItemClick, "Select a table to copy", "", std::nullopt, -1, {}, "", ""},
      {"rename", &TMainForm::RenameTableItemClick, "Select a table to rename", "renamed.svi", std::nullopt, 0,
       {"Table successfully renamed"}, "renamed.svi", "t.svi"},
      {"rename, empty name", &TMainForm::RenameTableItemClick, "Select a table to rename", "", std::nullopt, -1, {},
       "t.svi", ""},
      {"delete", &TMainForm::DeleteTableItemClick, "Select a table to delete", std::nullopt, mrYes, 1,
       {warning, "Table successfully deleted"}, "", "t.svd"},
      {"delete answered No", &TMainForm::DeleteTableItemClick, "Select a table to delete", std::nullopt, mrNo, -1,
       {warning}, "t.svd", ""},
      {"delete cancelled", &TMainForm::DeleteTableItemClick, "Select a table to delete", std::nullopt, mrCancel, -1,
       {warning}, "t.svd", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so files left by the one before must go first: copy.svi from
    // the first case, for instance, or renamed.svi from the rename. Index extensions are listed in
    // both spellings because file names can be case-sensitive.
    for (const char* name : {"t", "copy", "renamed", "other"}) {
      for (const char* ext : {".svi", ".svd", ".mA1", ".mA2", ".ma1", ".ma2"}) {
        std::filesystem::remove(PathOf(std::string(name) + ext));
      }
    }
    const std::string path = MakeSampleTable("t.svi");
    MakeSampleTable("other.svi");
    // Also the second path the engine is expected to receive: the full new name for copy and
    // rename, and empty text for delete, which has no name prompt.
    const std::string second = c.typedName ? PathOf(*c.typedName) : "";
    calls_.clear();
    dialogs_.shown.clear();
    dialogs_.opened.clear();
    dialogs_.inputs.clear();
    dialogs_.openAnswers.push_back(path);
    // An empty typed name must reach the program as empty text. PathOf would have turned it into a
    // path, and the empty case would not be tested.
    if (c.typedName) dialogs_.inputAnswers.push_back(c.typedName->empty() ? "" : second);
    if (c.warningAnswer) dialogs_.answers.push_back(*c.warningAnswer);
    // Queues one OK for each message after the warning, which has its own answer queued first.
    // Delete answered Yes shows two messages, so it gets mrYes and then one mrOk; answered No it
    // shows one and gets no mrOk. A case with a warning answer must list at least the warning, or
    // the unsigned subtraction would wrap round.
    for (std::size_t i = 0; i < c.messages.size() - (c.warningAnswer ? 1 : 0); ++i) dialogs_.answers.push_back(mrOk);

    (Main().*c.command)();

    ASSERT_EQ(dialogs_.opened.size(), 1u);
    EXPECT_EQ(dialogs_.opened[0].Title, c.title);
    // Holds for every case, including those that stop halfway: the shared dialog must not keep a
    // utility's title for the next File Open.
    EXPECT_EQ(Main().OpenDialog.Title, "Open");
    if (c.typedName) {
      ASSERT_EQ(dialogs_.inputs.size(), 1u);
      EXPECT_EQ(dialogs_.inputs[0].prompt, "Enter the new table name");
      EXPECT_EQ(dialogs_.inputs[0].value, "");
    }
    EXPECT_EQ(Messages(), c.messages);
    if (c.operation < 0) {
      EXPECT_TRUE(calls_.empty());
    } else {
      ASSERT_EQ(calls_.size(), 1u);
      EXPECT_EQ(calls_[0].operation, c.operation);
      EXPECT_EQ(calls_[0].path, path);
      EXPECT_EQ(calls_[0].second, second);
    }
    // An empty string in existsAfter or goneAfter means that the case makes no such check.
    if (*c.existsAfter) {
      EXPECT_TRUE(std::filesystem::exists(PathOf(c.existsAfter)));
    }
    if (*c.goneAfter) {
      EXPECT_FALSE(std::filesystem::exists(PathOf(c.goneAfter)));
    }
    EXPECT_EQ(dialogs_.unanswered, 0);
  }
}

// An empty optional as the answer stands for a cancelled file dialog. Each command must then stop
// without a prompt, a message or an engine call, and still put the dialog's title back.
TEST_F(TableUtilityTest, CancelledChoiceDoesNothing) {
  for (void (TMainForm::*command)() : {&TMainForm::CopyTableItemClick, &TMainForm::RenameTableItemClick,
                                       &TMainForm::DeleteTableItemClick, &TMainForm::RebuildTableItemClick}) {
    dialogs_.openAnswers.push_back(std::nullopt);
    (Main().*command)();
  }
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(dialogs_.inputs.empty());
  EXPECT_EQ(Main().OpenDialog.Title, "Open");
}

// The engine takes paths as short strings of at most 255 characters, and the name alone has 304
// here. Cutting it would name a different file, so the command must refuse it before the engine is
// called.
TEST_F(TableUtilityTest, PathTooLongForTheEngineIsRefusedNotCut) {
  const std::string path = MakeSampleTable("t.svi");
  dialogs_.openAnswers.push_back(path);
  dialogs_.inputAnswers.push_back(PathOf(std::string(300, 'n') + ".svi"));
  dialogs_.answers.push_back(mrOk);
  Main().CopyTableItem->trigger();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error - table path longer than 255 characters"}));
  EXPECT_EQ(Main().OpenDialog.Title, "Open");
}

// The message names the table by its file name without the directory, and the count of 3 is the
// number of records in the sample table. The cursor and the dialog's title must be back to normal
// once the command ends.
TEST_F(MainFormTest, RebuildReportsTheCountsWithTheFileName) {
  const std::string path = MakeSampleTable("orders.svi");
  dialogs_.openAnswers.push_back(path);
  dialogs_.answers.push_back(mrOk);
  Main().OpenDialog.Title = "Open";
  Main().RebuildTableItemClick();
  ASSERT_EQ(dialogs_.opened.size(), 1u);
  EXPECT_EQ(dialogs_.opened[0].Title, "Select a table to rebuild");
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Rebuild of table orders.svi complete. Records recovered = 3, records damaged = 0"}));
  EXPECT_EQ(dialogs_.shown[0].type, mtInformation);
  EXPECT_EQ(Main().OpenDialog.Title, "Open");
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST_F(MainFormTest, RebuildOfADamagedTableCountsTheDamagedRecords) {
  const std::string path = MakeSampleTable("orders.svi");
  // The data file's last slot (a spare one after the three records) is cut off: the
  // engine counts it damaged and recovers the three records.
  const std::string data = PathOf("orders.svd");
  std::filesystem::resize_file(data, std::filesystem::file_size(data) - 10);
  dialogs_.openAnswers.push_back(path);
  dialogs_.answers.push_back(mrOk);
  Main().RebuildTableItemClick();
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Rebuild of table orders.svi complete. Records recovered = 3, records damaged = 1"}));
}

// The cursor has to be restored on the failing path too, or the program would go on showing a busy
// cursor after the error message.
TEST_F(MainFormTest, RebuildThatFailsSaysSoAndRestoresTheCursor) {
  std::ofstream(PathOf("junk.svi")) << "junk";
  dialogs_.openAnswers.push_back(PathOf("junk.svi"));
  dialogs_.answers.push_back(mrOk);
  Main().RebuildTableItem->trigger();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

// ---- recent tables ----

TEST_F(MainFormTest, RecentMenuShowsTheNewestThreeAndReopens) {
  for (const char* name : {"A.svi", "B.svi", "C.svi", "D.svi"}) {
    Main().OpenTableWindow(MakeSampleTable(name));
    Main().FileCloseItemClick();
    Pump();
  }
  // Four tables have been closed, but the menu shows three, so A, the oldest, has no item. It is
  // still remembered, as the count of 4 below shows.
  EXPECT_EQ(RecentCaptions(Main()), (std::vector<std::string>{"D.svi", "C.svi", "B.svi"}));
  // Using A again moves it to the front and must not add a second entry: D, C, B becomes A, D, C,
  // and the count stays at 4.
  Main().OpenTableWindow(PathOf("A.svi"));
  Main().FileCloseItemClick();
  Pump();
  EXPECT_EQ(RecentCaptions(Main()), (std::vector<std::string>{"A.svi", "D.svi", "C.svi"}));
  EXPECT_EQ(Main().TbPrefs.Count(), 4);
  // The items lie between N4 and N3.
  const QList<QAction*> items = Main().File1->actions();
  // With three recent items, they stand at n4 + 1 to n4 + 3, and N3 follows at n4 + 4.
  const qsizetype n4 = items.indexOf(Main().N4);
  ASSERT_GE(n4, 0);
  EXPECT_EQ(items[n4 + 1], Main().RecentItems()[0]);
  EXPECT_EQ(items[n4 + 4], Main().N3);
  // Choosing the second item opens D with its own preferences.
  Main().RecentItems()[1]->trigger();
  Pump();
  ASSERT_EQ(Main().TableWindows().size(), 1u);
  EXPECT_EQ(Main().TableWindows()[0]->Sndvl->TableName(), PathOf("D.svi"));
}

// With fewer than three remembered tables, the menu must show just those there are, with no blank
// items to fill it up.
TEST_F(MainFormTest, OneRememberedTableGivesOneItem) {
  Main().OpenTableWindow(MakeSampleTable("only.svi"));
  Main().FileCloseItemClick();
  Pump();
  EXPECT_EQ(RecentCaptions(Main()), (std::vector<std::string>{"only.svi"}));
  EXPECT_TRUE(Main().N3->isVisible());
}

// The table was remembered while it existed, so its item is still there after the file has gone.
// Choosing it must lead to one error message and no window, with no exception leaving the menu
// command.
TEST_F(MainFormTest, RecentItemOfAVanishedTableShowsTheOpeningError) {
  const std::string path = MakeSampleTable("gone.svi");
  Main().OpenTableWindow(path);
  Main().FileCloseItemClick();
  Pump();
  std::filesystem::remove(path);
  dialogs_.answers.push_back(mrOk);
  Main().RecentItems()[0]->trigger();
  Pump();
  EXPECT_TRUE(Main().TableWindows().empty());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
}

// A remembered table chosen from the File menu: one whose definition file is gone is
// reported as not found; one that is there but cannot be opened keeps the open error.
TEST_F(MainFormTest, ARememberedTableThatIsGoneIsReportedAsNotFound) {
  struct Case {
    const char* what;
    bool deleted;  // else held open for writing by another dataset
    const char* expected;
  };
  const Case cases[] = {
      {"deleted", true, "The table %s was not found"},
      {"held by another user", false, "The table %s cannot be opened for exclusive use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case uses its own table name, as the tables of earlier cases stay remembered. The one
    // closed last is the newest, so RecentItems()[0] is the table of this case.
    const std::string path = MakeSampleTable(std::string(c.what) + ".svi");
    Main().OpenTableWindow(path);
    Main().FileCloseItemClick();
    Pump();
    // Declared outside the branch so that the dataset still holds the table open when the menu
    // item is chosen below.
    TSandrovel other;
    if (c.deleted) {
      std::filesystem::remove(path);
    } else {
      other.SetTableName(path);
      other.Open();
    }
    dialogs_.shown.clear();
    dialogs_.answers.push_back(mrOk);
    Main().RecentItems()[0]->trigger();
    Pump();
    EXPECT_TRUE(Main().TableWindows().empty());
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    std::string expected = c.expected;
    // Puts the full path in place of the two characters of %s, so the whole message is compared
    // and not just its fixed words.
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(dialogs_.shown[0].text, expected);
    EXPECT_EQ(dialogs_.shown[0].type, mtError);
    if (c.deleted) SaveMessageShot(dialogs_.shown[0], "quellant_recent_table_not_found");
  }
}

// ---- status bar, hints, help ----

TEST_F(MainFormTest, StatusBarHasFourPanelsAndShowsHints) {
  TStatusBar* bar = Main().StatusBar();
  ASSERT_EQ(bar->PanelCount(), 4);
  EXPECT_EQ(bar->objectName().toStdString(), "StatusBar");
  const int widths[] = {100, 100, 230, 50};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->PanelWidth(i), widths[i]);
  // Setting the application's hint is enough to fill the hint panel, so the test needs no mouse
  // movement over the button.
  Application().SetHint("Open table");
  EXPECT_EQ(bar->PanelText(spHint), "Open table");
  EXPECT_EQ(Main().OpenBtn->toolTip().toStdString(), "Open table");
  EXPECT_EQ(Main().NewBtn->menu(), Main().NewPopUp);
  EXPECT_EQ(Main().ToolbarImages.size(), 11u);
}

// The toolbar button and the menu item must each make a request. The help file is compared by name
// alone, since its directory depends on where the program runs.
TEST_F(MainFormTest, HelpContentsAsksForContextZeroOfTheProgramsHelpFile) {
  RecordingHelpService help;
  Main().HelpBtn->click();
  Main().HelpContentsItem->trigger();
  ASSERT_EQ(help.requests.size(), 2u);
  EXPECT_EQ(help.requests[0].context, 0);
  EXPECT_EQ(std::filesystem::path(help.requests[0].helpFile).filename(), "Quellant.hlp");
  // Compares the last 14 characters, the length of "/Quellant.html". A shorter page address would
  // make substr throw, as the start position would wrap round past the end.
  EXPECT_EQ(HelpPageOf(help.requests[0].helpFile).substr(HelpPageOf(help.requests[0].helpFile).size() - 14),
            "/Quellant.html");
}

// Two windows are open, so a command that minimized just the active one would fail.
TEST_F(MainFormTest, MinimizeAllMinimizesEveryTableWindow) {
  const std::string path = MakeSampleTable("t.svi");
  Main().OpenTableWindow(path);
  Main().OpenTableWindow(MakeSampleTable("u.svi"));
  Main().WindowMinimizeItem->trigger();
  for (TMDIChild* child : Main().TableWindows()) EXPECT_TRUE(child->isMinimized());
}

}  // namespace

namespace {

TEST_F(MainFormTest, WindowMenuListsTheTableWindowsAndHintsReachPanelTwo) {
  Main().OpenTableWindow(MakeSampleTable("t.svi"));
  Main().OpenTableWindow(MakeSampleTable("u.svi"));
  // The signal is sent by hand, since the menu is not opened on screen, so that whatever the menu
  // does before it shows has run when its items are read.
  emit Main().Window1->aboutToShow();
  std::vector<std::string> texts;
  for (QAction* action : Main().Window1->actions()) {
    if (!action->isSeparator()) texts.push_back(action->text().toStdString());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"&Cascade", "&Tile", "&Arrange Icons", "&Minimize All", "&1 t.svi",
                                             "&2 u.svi"}));
  QStatusTipEvent tip(Main().WindowTileItem->statusTip());
  // The tip goes to the toolbar, as it would with the mouse over a button, and must end up in the
  // hint panel. Qt's own handling would show it as a temporary status bar message, which covers
  // the panels, so that message must stay empty.
  QApplication::sendEvent(Main().ToolBar1, &tip);
  EXPECT_EQ(Main().StatusText(spHint), "Arrange windows without overlap");
  EXPECT_TRUE(Main().StatusBar()->currentMessage().isEmpty());
}

}  // namespace

namespace {

// The file name alone has 264 characters, more than the 255 a short string can hold. The open must
// end in one error message, with no window and nothing remembered.
TEST_F(MainFormTest, TablePathLongerThanAShortStringIsRefusedWithAMessage) {
  dialogs_.openAnswers.push_back(PathOf(std::string(260, 'p') + ".svi"));
  dialogs_.answers.push_back(mrOk);
  Main().FileOpenItem->trigger();
  Pump();
  EXPECT_TRUE(Main().TableWindows().empty());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  EXPECT_EQ(Main().TbPrefs.Count(), 0);
}

// The splash form must exist before Main() is first called, because the first activation happens
// there. It is hidden beforehand so that being visible afterwards can come only from that
// activation. The second activation must leave it hidden.
TEST_F(MainFormTest, FirstActivationBringsTheSplashBackOnce) {
  auto* splash = new TSplashForm();
  splash->hide();
  Main();
  EXPECT_TRUE(splash->isVisible());
  splash->hide();
  Main().FormActivate();
  EXPECT_FALSE(splash->isVisible());
  // The test does not delete the form itself. Closing it and letting events run must leave the
  // global SplashForm null, so the local pointer must not be used after this.
  splash->close();
  Pump();
  EXPECT_EQ(SplashForm, nullptr);
}

}  // namespace
