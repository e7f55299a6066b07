// The table window: opening, the form view's geometry, status texts, clipboard and
// format commands, preferences, and closing.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>

#include <filesystem>
#include <functional>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "component/Sandrovel.h"
#include "platform/core/Application.h"
#include "platform/db/Field.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DBMemo.h"
#include "platform/gui/DBNavigator.h"
#include "platform/gui/StatusBar.h"
#include "tools/DemoTables.h"

namespace {

// Drives a real table window inside the main window and checks what it shows and what it leaves in
// the table file. A test builds a small table, opens it through Open, calls the window's commands
// or its dataset directly, and then reads widgets, status panels, the clipboard or the file.
// Dialogs do not wait for a user: answers are queued in dialogs_ before the command that asks, and
// the messages shown are read back from dialogs_.shown. Pump must run after opening or closing, so
// that the queued window events are done before the checks.
class ChildwinTest : public AppWindowTest {
 protected:
  // Returns the newest window, which relies on the main window adding new ones at the end of its
  // list. The reference belongs to the main window, so a test must not keep it past the closing of
  // that window.
  TMDIChild& Open(const std::string& path) {
    Main().OpenTableWindow(path);
    Pump();
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_FALSE(Main().TableWindows().empty());
    return *Main().TableWindows().back();
  }
  std::string Panel(int i) { return Main().StatusText(i); }
  // Keeps only the low eight bits of the letter width, so the result lies in 0 to 255: a width of
  // 14 stays 14, while 260 would give 4. The expected edit widths are multiples of this number, so
  // it has to be computed in the same way as the form view does.
  int LetterW(TMDIChild& w) { return QFontMetrics(w.font()).horizontalAdvance(QLatin1Char('W')) & 0xFF; }
};

TEST_F(ChildwinTest, FormViewLaysOutMemoStringAndSkipsUntypedBlob) {
  const std::string path = PathOf("mixed.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Notes", ftMemo, 0}, {"Name", ftString, 30}, {"Raw", ftBlob, 0}},
            {{"1", "first line", "Ada", ""}});
  TMDIChild& w = Open(path);
  w.FormViewItemClick();
  ASSERT_TRUE(w.FormViewBuilt);
  // Taken from the window's own font, so the expected widths hold whatever font the platform
  // supplies.
  const int W = LetterW(w);
  // Id (edit at 40), Notes (memo at 80, 400 high, step 420), Name (edit at 500), Raw: nothing.
  ASSERT_EQ(w.FormEditList->size(), 2u);
  // Each entry pairs the field type, written as a decimal text, with the control made for it. The
  // untyped blob adds no entry, and no label either, which is why four fields give three labels.
  ASSERT_EQ(w.FormBlobList->size(), 1u);
  ASSERT_EQ(w.FormLabelList->size(), 3u);
  QWidget* memo = w.FormBlobList->at(0).second;
  EXPECT_EQ(w.FormBlobList->at(0).first, std::to_string(ftMemo));
  EXPECT_NE(dynamic_cast<TDBMemo*>(memo), nullptr);
  EXPECT_EQ(memo->geometry(), QRect(100, 80, 400, 400));
  QWidget* name = w.FormEditList->at(1);
  EXPECT_EQ(name->x(), 140);
  EXPECT_EQ(name->y(), 500);
  EXPECT_EQ(name->width(), 30 * W);
  // A label sits 10 pixels above the top of its control: 500 - 10 = 490 here, and 40 - 10 = 30 for
  // the first field.
  EXPECT_EQ(w.FormLabelList->at(2)->pos(), QPoint(10, 490));
  EXPECT_EQ(w.FormLabelList->at(2)->text().toStdString(), "Name:");
  EXPECT_EQ(w.FormLabelList->at(0)->pos(), QPoint(10, 30));
  EXPECT_EQ(static_cast<TDBEdit*>(name)->text().toStdString(), "Ada");
  EXPECT_FALSE(w.GridShown());
  SaveShot(&w, "quellant_formview_mixed");
  // A second switch builds nothing new.
  QWidget* first = w.FormEditList->at(0);
  w.GridViewItemClick();
  w.FormViewItemClick();
  // The same pointer shows that the controls were kept and not built anew; the count below would
  // reveal a second set lying over the first.
  EXPECT_EQ(w.FormEditList->at(0), first);
  EXPECT_EQ(w.ScrollBox1->widget()->findChildren<TDBEdit*>().size(), 2);
}

TEST_F(ChildwinTest, FormViewOfMemoStringAndBlobInThatOrder) {
  const std::string path = PathOf("three.svi");
  MakeTable(path, {{"Notes", ftMemo, 0}, {"Name", ftString, 30}, {"Raw", ftBlob, 0}}, {{"n", "Ada", ""}}, "Name");
  TMDIChild& w = Open(path);
  w.FormViewItemClick();
  ASSERT_EQ(w.FormBlobList->size(), 1u);
  ASSERT_EQ(w.FormEditList->size(), 1u);
  ASSERT_EQ(w.FormLabelList->size(), 2u);
  // The first control starts at 40 whatever its kind. The memo then moves the position on by 420,
  // so the edit lands at 40 + 420 = 460 and its label at 450.
  EXPECT_EQ(w.FormBlobList->at(0).second->geometry(), QRect(100, 40, 400, 400));
  EXPECT_EQ(w.FormEditList->at(0)->pos(), QPoint(140, 460));
  EXPECT_EQ(w.FormEditList->at(0)->width(), 30 * LetterW(w));
  EXPECT_EQ(w.FormLabelList->at(1)->pos(), QPoint(10, 450));
  // Nothing for the untyped blob: the scroll box holds the memo, the edit and two labels.
  EXPECT_EQ(w.ScrollBox1->widget()->children().size(), 4);
}

TEST_F(ChildwinTest, FormViewEditWidthFollowsTheDisplayWidth) {
  const std::string path = PathOf("widths.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"S5", ftString, 5}, {"S6", ftString, 6}, {"S7", ftString, 7}});
  TMDIChild& w = Open(path);
  w.FormViewItemClick();
  const int W = LetterW(w);
  // Lengths 5 and 6 both give six letters and 7 gives seven, so short strings share a least width
  // of six letters.
  const int expected[] = {6 * W, 6 * W, 7 * W};
  // The index is shifted by one to pass over the edit of the Id field.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.FormEditList->at(static_cast<std::size_t>(i + 1))->width(), expected[i]) << i;
}

TEST_F(ChildwinTest, StatusTextsFollowBrowseEditInsertAndFilter) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  EXPECT_EQ(Panel(spRecord), "Rec 1 of 3");
  EXPECT_EQ(Panel(spFilter), "");
  w.Sndvl->Next();
  EXPECT_EQ(Panel(spRecord), "Rec 2 of 3");
  w.Sndvl->Edit();
  EXPECT_EQ(Panel(spState), "Edit");
  w.Sndvl->Cancel();
  EXPECT_EQ(Panel(spState), "Browse");
  w.Sndvl->Insert();
  EXPECT_EQ(Panel(spState), "Insert");
  w.Sndvl->Cancel();
  w.Sndvl->SetFilterText("City = 'Leeds'");
  // The filter mark follows this switch; the filter text alone is set one line earlier.
  w.Sndvl->SetFiltered(true);
  EXPECT_EQ(Panel(spFilter), "Filter on");
  w.Sndvl->SetFiltered(false);
  EXPECT_EQ(Panel(spFilter), "");
  // Closing the last table window has to empty the panels, or they would go on describing a table
  // that is no longer open.
  w.close();
  Pump();
  EXPECT_EQ(Panel(spRecord), "");
  EXPECT_EQ(Panel(spFilter), "");
}

// The status bar under a table window with long texts: the record count of a table of
// 1,000,000 records on its last record (the text the window writes there), the state,
// a long hint and the filter mark. Each panel shows its whole text and is at least as
// wide as its own width.
TEST_F(ChildwinTest, StatusPanelsShowTheirWholeTextsAndKeepTheirWidths) {
  Main().resize(900, 400);
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  w.Sndvl->SetFilterText("City <> 'Nowhere'");
  w.Sndvl->SetFiltered(true);
  w.Sndvl->Edit();
  Application().SetHint("Open a table");
  // Written straight into the panel, which spares building a table of that size. It comes after
  // the filter and edit calls, because dataset changes can make the window write its own record
  // text there.
  Main().SetStatusText(spRecord, "Rec 1000000 of 1000000");
  Pump();
  EXPECT_EQ(Panel(spState), "Edit");
  EXPECT_EQ(Panel(spFilter), "Filter on");
  TStatusBar* bar = Main().StatusBar();
  // One entry for each panel of the bar. The loop below runs to PanelCount, so a new panel needs a
  // new entry here.
  const int widths[] = {100, 100, 230, 50};
  for (int i = 0; i < bar->PanelCount(); ++i) {
    // The panels are found by object name, Panel0, Panel1 and so on, so these names are part of
    // what the test depends on.
    auto* panel = bar->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i));
    ASSERT_NE(panel, nullptr);
    SCOPED_TRACE(panel->text().toStdString());
    // The room a framed label needs for its text (frame, indent and text).
    EXPECT_GE(panel->width(), panel->QLabel::sizeHint().width());
    EXPECT_GE(bar->PanelWidth(i), widths[i]);
    EXPECT_LE(panel->geometry().right(), bar->width()) << "the panel lies inside the bar";
  }
  SaveShot(&Main(), "quellant_status_long_record_count");
  // Leaves edit mode before the window goes away, since closing a window in edit mode posts the
  // record.
  w.Sndvl->Cancel();
}

TEST_F(ChildwinTest, EmptyTableReportsNoRecord) {
  const std::string path = PathOf("empty.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Name", ftString, 10}});
  Open(path);
  // With no current record the number is -1 and the count 0.
  EXPECT_EQ(Panel(spRecord), "Rec -1 of 0");
  // Opening ends by clearing the state panel; the next state change fills it.
  EXPECT_EQ(Panel(spState), "");
}

TEST_F(ChildwinTest, KeyOnAutoIncrementColumnExplainsInTheHintPanel) {
  const std::string path = PathOf("auto.svi");
  MakeTable(path, {{"Id", ftAutoInc, 0}, {"Name", ftString, 10}}, {{"", "x"}});
  TMDIChild& w = Open(path);
  w.DBGrid1->SetSelectedIndex(0);
  char key = '5';
  // Calls the grid's handler directly, so the test needs neither keyboard focus nor a real key
  // event.
  w.DBGrid1->OnKeyPress(w.DBGrid1, key);
  EXPECT_EQ(Panel(spHint), "Unable to edit an auto-increment field");
}

TEST_F(ChildwinTest, TooWideColumnIsNarrowedAtOpen) {
  const std::string path = PathOf("wide.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Text", ftString, 200}}, {{"1", "x"}});
  TMDIChild& w = Open(path);
  const int client = w.DBGrid1->ClientWidth();
  // Makes sure the expected width below is positive; a client width of 600, for example, gives a
  // column of 500.
  ASSERT_GT(client, 100);
  EXPECT_EQ(w.DBGrid1->Columns()[1]->Width(), client - 100);
  EXPECT_LT(w.DBGrid1->Columns()[0]->Width(), client);
}

TEST_F(ChildwinTest, CopyRecordJoinsTheColumnsTexts) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  w.CopyRecordItemClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1001 , Blue Heron Supply , Portland");
}

TEST_F(ChildwinTest, CutInGridWithoutCellEditorDoesNothing) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  // A known text on the clipboard shows that the cut wrote nothing. The state check at the end
  // shows that the paste did not start an edit.
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  w.CutItemClick();
  w.PasteItemClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "kept");
  EXPECT_EQ(w.Sndvl->State(), dsBrowse);
}

TEST_F(ChildwinTest, PopupOffersTheViewerOnlyOnBlobColumns) {
  const std::string path = PathOf("memo.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Notes", ftMemo, 0}}, {{"1", "n"}});
  TMDIChild& w = Open(path);
  struct Case {
    int column;
    bool viewer;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    w.DBGrid1->SetSelectedIndex(c.column);
    // Called directly, because the items are shown or hidden at this point for the column selected
    // just before.
    w.PopupMenu1Popup();
    EXPECT_EQ(w.ShowInViewerPopupItem->isVisible(), c.viewer);
    EXPECT_EQ(w.QuickSearchPopupItem->isVisible(), !c.viewer);
    EXPECT_EQ(w.QuickFilterPopupItem->isVisible(), !c.viewer);
  }
}

TEST_F(ChildwinTest, FormatCommandsSetFontsAndGridLines) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  TFontInfo chosen;
  chosen.Name = "DejaVu Serif";
  chosen.Size = 12;
  chosen.Bold = true;
  dialogs_.fontAnswers.push_back(chosen);
  // The answers are used in order: the title font command gets the chosen font, and the grid font
  // command gets a cancelled dialog, which must leave the grid font as it was.
  dialogs_.fontAnswers.push_back(std::nullopt);
  w.TitleFontItemClick();
  w.GridFontItemClick();
  EXPECT_TRUE(w.DBGrid1->TitleFont().bold());
  EXPECT_EQ(w.DBGrid1->TitleFont().pointSize(), 12);
  EXPECT_FALSE(w.DBGrid1->Font().bold());
  EXPECT_TRUE(w.DBGrid1->Options().Contains(dgRowLines));
  w.HorizontalLinesItem->trigger();
  EXPECT_FALSE(w.HorizontalLinesItem->isChecked());
  EXPECT_FALSE(w.DBGrid1->Options().Contains(dgRowLines));
  EXPECT_TRUE(w.DBGrid1->Options().Contains(dgColLines));
  // The order is height, width, row lines, column lines. The row lines were just switched off,
  // hence the ending 0,1.
  EXPECT_EQ(w.GetTablePrefs(), std::to_string(w.height()) + "," + std::to_string(w.width()) + ",0,1");
  w.View1Popup();
  EXPECT_TRUE(w.GridViewItem->isChecked());
  EXPECT_FALSE(w.FormViewItem->isChecked());
}

TEST_F(ChildwinTest, DeleteAsksFirst) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  // The first delete is cancelled and keeps all 3 records; the second is confirmed and leaves 2.
  dialogs_.answers = {mrCancel, mrOk};
  w.DeleteItemClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 3);
  w.DeleteItemClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 2);
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(dialogs_.shown[0].text, "Delete the current record?");
  EXPECT_EQ(dialogs_.shown[0].type, mtConfirmation);
  EXPECT_EQ(dialogs_.shown[0].buttons, (TMsgDlgButtons{mbOK, mbCancel}));
}

// Insert, then Cancel, by the Records menu or the navigator's buttons, on the customer
// table (250 records) whose grid keeps a window of several records: the user is back on
// the record that was current, the status bar says so, and the next Delete removes that
// record and no other. Each case starts from the table as made, in a folder of its own.
TEST_F(ChildwinTest, CancelledInsertLeavesTheUserOnTheRecordTheyWereOn) {
  const std::filesystem::path made = dir_ / "made";
  std::filesystem::create_directory(made);
  MakeDemoTables(made.string());
  using Click = std::function<void(TMDIChild&)>;
  // Looks the menu action up by its object name, so renaming the action breaks this test.
  const auto menu = [](const char* item) -> Click {
    return [item](TMDIChild& w) { w.findChild<QAction*>(item)->trigger(); };
  };
  const auto button = [](TNavigateBtn b) -> Click { return [b](TMDIChild& w) { w.DBNavigator1->Button(b)->click(); }; };
  const struct {
    const char* how;
    Click insert, cancel;
  } ways[] = {{"Records menu", menu("InsertItem"), menu("CancelItem")},
              {"navigator", button(nbInsert), button(nbCancel)}};
  int folder = 0;
  for (const auto& way : ways) {
    // The first record, one near the start, one in the middle and the last. With two ways this
    // makes eight cases, case1 to case8.
    for (const int record : {1, 3, 125, 250}) {
      SCOPED_TRACE(std::string(way.how) + ", record " + std::to_string(record));
      const std::filesystem::path here = dir_ / ("case" + std::to_string(++folder));
      std::filesystem::create_directory(here);
      for (const auto& file : std::filesystem::directory_iterator(made)) {
        // Copies every file with this stem, so that any companion files of the table come along
        // with it.
        if (file.path().stem() == "customer") std::filesystem::copy_file(file.path(), here / file.path().filename());
      }
      TMDIChild& w = Open((here / "customer.svi").string());
      // With a window of one or two records the grid would hardly have to restore its position,
      // and the cases would prove little.
      ASSERT_GT(w.DBGrid1->DataLink().BufferCount(), 2) << "the grid shows several records";
      w.Sndvl->First();
      // MoveBy is relative, so record 125 is reached by moving 124 from the first.
      w.Sndvl->MoveBy(record - 1);
      Pump();
      const std::string status = "Rec " + std::to_string(record) + " of 250";
      ASSERT_EQ(Panel(spRecord), status);
      // Remembers the record by its key, since a status text can show the right number while the
      // dataset stands on another record.
      const int custNo = w.Sndvl->FieldByName("CustNo")->AsInteger();
      if (record == 1) {
        EXPECT_EQ(custNo, 1221);
      }

      way.insert(w);
      Pump();
      EXPECT_EQ(Panel(spState), "Insert");
      way.cancel(w);
      Pump();
      EXPECT_EQ(Panel(spState), "Browse");
      EXPECT_EQ(Panel(spRecord), status);
      EXPECT_EQ(w.Sndvl->FieldByName("CustNo")->AsInteger(), custNo);
      EXPECT_EQ(w.Sndvl->RecordCount(), 250);

      // Assigned rather than appended, so no answer is carried over from an earlier case. The list
      // of shown messages does grow, which is why its last entry is read below.
      dialogs_.answers = {mrOk};
      w.findChild<QAction*>("DeleteItem")->trigger();
      ASSERT_FALSE(dialogs_.shown.empty());
      EXPECT_EQ(dialogs_.shown.back().text, "Delete the current record?");
      EXPECT_EQ(w.Sndvl->RecordCount(), 249);
      // The count proves that one record went; the failed search for the key proves which one.
      EXPECT_FALSE(w.Sndvl->Locate("CustNo", Variant(custNo), {})) << "another record was deleted";
      w.close();
      Pump();
    }
  }
}

TEST_F(ChildwinTest, PreferencesComeBackWhenTheTableOpensAgain) {
  const std::string path = MakeSampleTable("t.svi");
  TMDIChild& w = Open(path);
  w.resize(300, 180);
  w.VerticalLinesItem->trigger();
  w.close();
  Pump();
  // Height comes first: 180 high, 300 wide, row lines on, column lines off.
  EXPECT_EQ(Main().TbPrefs.PrefsOf(path), "180,300,1,0");
  TMDIChild& again = Open(path);
  EXPECT_EQ(again.size(), QSize(300, 180));
  EXPECT_FALSE(again.VerticalLinesItem->isChecked());
  EXPECT_FALSE(again.DBGrid1->Options().Contains(dgColLines));
  again.showMaximized();
  again.close();
  Pump();
  // A maximized window stores 0,0 in place of its size, and opening the table again turns that
  // back into a maximized window.
  EXPECT_EQ(Main().TbPrefs.PrefsOf(path), "0,0,1,0");
  EXPECT_TRUE(Open(path).isMaximized());
}

TEST_F(ChildwinTest, ClosingInEditModePostsTheChange) {
  const std::string path = MakeSampleTable("t.svi");
  TMDIChild& w = Open(path);
  w.Sndvl->Edit();
  w.Sndvl->FieldByName("City")->SetAsString("Bergen");
  w.close();
  Pump();
  // A separate dataset reads the table after the window has closed, so the value must have reached
  // the file. Both datasets stand on the first record after opening.
  TSandrovel check;
  check.SetTableName(path);
  check.Open();
  EXPECT_EQ(check.FieldByName("City")->AsString(), "Bergen");
}

TEST_F(ChildwinTest, ChangeThatCannotBePostedIsReportedAndTheTableStillCloses) {
  const std::string path = MakeSampleTable("t.svi");
  TMDIChild& w = Open(path);
  w.Sndvl->Insert();
  w.Sndvl->FieldByName("CustNo")->SetAsInteger(1002);  // the primary key exists already
  // Queued for the error message that the refused post brings up during the close.
  dialogs_.answers.push_back(mrOk);
  w.close();
  Pump();
  EXPECT_TRUE(Main().TableWindows().empty());
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  // Not left open and locked: it opens again, without the refused record.
  TSandrovel check;
  check.SetTableName(path);
  check.Open();
  EXPECT_EQ(check.RecordCount(), 3);
}

TEST_F(ChildwinTest, GraphicFieldWithoutAPicturePaintsAnEmptyCell) {
  const std::string path = PathOf("pics.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Pic", ftGraphic, 0}}, {{"1", "these bytes are no picture"}, {"2", ""}});
  TMDIChild& w = Open(path);
  // Paints several times, because a picture that fails to load could raise its message on any
  // paint and not just the first.
  for (int i = 0; i < 3; ++i) {
    w.DBGrid1->update();
    Pump();
  }
  (void)w.DBGrid1->grab();
  EXPECT_TRUE(dialogs_.shown.empty());
}

}  // namespace

namespace {

TEST_F(ChildwinTest, ClipboardCommandsInFormViewActOnTheFocusedEdit) {
  TMDIChild& w = Open(MakeSampleTable("t.svi"));
  w.FormViewItemClick();
  Pump();
  // The edits follow the field order, so index 1 is the company, after the customer number.
  auto* company = static_cast<QLineEdit*>(w.FormEditList->at(1));
  company->setFocus();
  Pump();
  // The commands act on the focused control, so without focus the checks below would say nothing
  // about them.
  if (w.focusWidget() != company) GTEST_SKIP() << "no keyboard focus on this platform";
  company->selectAll();
  w.CopyItemClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Blue Heron Supply");
  QApplication::clipboard()->setText(QStringLiteral("Harbour Lights"));
  // Selected again so that the paste replaces the whole text instead of adding to it.
  company->selectAll();
  w.PasteItemClick();
  EXPECT_EQ(company->text().toStdString(), "Harbour Lights");
  // Pasting must put the dataset into edit mode, or the new text would have no record to be posted
  // to.
  EXPECT_EQ(w.Sndvl->State(), dsEdit);
}

}  // namespace
