// The table control panel over real tables: attaching to windows, the index and range
// page, the filter page, the bookmark life cycle, the field search with its value
// conversion, the quick index search, and the entries each window keeps while the panel
// moves between windows.
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include "PanelTestSupport.h"
#include "app/table/Childwin.h"
#include "component/Sandrovel.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"

namespace {

class ControlPanelTest : public PanelWindowTest {
 protected:
  // Customers with a second index on City.
  std::string MakeCustomers(const std::string& name) {
    const std::string path = PathOf(name);
    MakeIndexedTable(path, {{"CustNo", ftInteger, 0}, {"Company", ftString, 30}, {"City", ftString, 20}},
                     {{"", "CustNo"}, {"ByCity", "City"}},
                     {{"1", "Aster Tools", "Leeds"},
                      {"2", "Aster Tools", "Turku"},
                      {"3", "Lumen Optics", "Turku"},
                      {"4", "Blue Heron", "Portland"}});
    return path;
  }
  int CustNo(TMDIChild& w) { return w.Sndvl->FieldByName("CustNo")->AsInteger(); }
  void Activate(TMDIChild& w) {
    Main().MdiArea()->setActiveSubWindow(&w);
    Pump();
  }
  // The row of the search grid that shows field name.
  int SearchRow(const std::string& name) {
    for (int row = 1; row < Panel().RowCount(); ++row) {
      if (Panel().Cell(0, row) == name) return row;
    }
    ADD_FAILURE() << name;
    return 1;
  }
};

TEST_F(ControlPanelTest, AttachFillsEveryPageFromTheWindow) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.Sndvl->SetFilterOptions(TFilterOptions{foCaseInsensitive});
  w.Sndvl->SetFilterText("City = 'Turku'");
  w.Sndvl->SetFiltered(true);
  w.SortItemClick();
  ASSERT_TRUE(Panel().isVisible());
  EXPECT_EQ(Panel().windowTitle().toStdString(), "Desktop Table Control Panel");
  EXPECT_EQ(Panel().AttachedWindow(), &w);
  EXPECT_EQ(Panel().PageControl1->currentWidget(), Panel().RangePage);
  ASSERT_EQ(Panel().ComboBox1->count(), 2);
  EXPECT_EQ(Panel().ComboBox1->itemText(0).toStdString(), "Primary Index");
  EXPECT_EQ(Panel().ComboBox1->itemText(1).toStdString(), "ByCity");
  EXPECT_EQ(Panel().ComboBox1->currentIndex(), 0);
  // Range grid: one row per key field under the two titles.
  EXPECT_EQ(Panel().StringGrid1->parentWidget(), Panel().RangePage);
  ASSERT_EQ(Panel().RowCount(), 2);
  ASSERT_EQ(Panel().StringGrid1->columnCount(), 3);
  EXPECT_EQ(Panel().Cell(1, 0), "Min range vals");
  EXPECT_EQ(Panel().Cell(2, 0), "Max range vals");
  EXPECT_EQ(Panel().Cell(0, 1), "CustNo");
  // Filter page: from the dataset's settings.
  EXPECT_TRUE(Panel().FilteringCB->isChecked());
  EXPECT_TRUE(Panel().PartialMatchCB->isChecked());
  EXPECT_TRUE(Panel().CaseInsensCB->isChecked());
  EXPECT_EQ(Panel().FilterEdit->text().toStdString(), "City = 'Turku'");

  w.FilterItemClick();
  EXPECT_EQ(Panel().PageControl1->currentWidget(), Panel().FilterPage);
  w.BookmarkItemClick();
  EXPECT_EQ(Panel().PageControl1->currentWidget(), Panel().BookmarkPage);
  w.FindPanelItemClick();
  EXPECT_EQ(Panel().PageControl1->currentWidget(), Panel().SearchPage);
  EXPECT_EQ(Panel().StringGrid1->parentWidget(), Panel().SearchPage);
  EXPECT_EQ(Panel().Cell(0, 0), "Field names");
  EXPECT_EQ(Panel().Cell(1, 0), "Search values");
  EXPECT_EQ(Panel().RowCount(), 4);
  // The main toolbar's control panel button opens the range page.
  Panel().close();
  Main().ControlPanelBtnClick();
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_EQ(Panel().CurrentPage(), cpRange);
}

TEST_F(ControlPanelTest, SearchGridLeavesOutBlobFieldsAndIsRebuiltOnEachEntry) {
  const std::string path = PathOf("notes.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Notes", ftMemo, 0}, {"Name", ftString, 20}, {"Pic", ftGraphic, 0}},
            {{"1", "n", "Ada", ""}});
  TMDIChild& w = Open(path);
  w.FindPanelItemClick();
  ASSERT_EQ(Panel().RowCount(), 3);
  EXPECT_EQ(Panel().Cell(0, 1), "Id");
  EXPECT_EQ(Panel().Cell(0, 2), "Name");
  // Fewer names than fields: the list is built again each time the page is entered.
  TMDIChild::TSearchState stale = w.Search();
  stale.FieldNames.Clear();
  stale.FieldNames.Add("Stale");
  w.SetSearch(stale);
  w.SortItemClick();
  w.FindPanelItemClick();
  EXPECT_EQ(Panel().Cell(0, 1), "Id");
  EXPECT_EQ(w.Search().FieldNames.Count(), 2);
}

TEST_F(ControlPanelTest, SearchLocatesByOneOrSeveralConvertedValues) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.FindPanelItemClick();
  // Two values: both fields must match (Company alone would find record 1).
  Panel().SetCell(1, SearchRow("Company"), "Aster Tools");
  Panel().SetCell(1, SearchRow("City"), "Turku");
  std::string fields;
  Variant keys;
  ASSERT_TRUE(Panel().SearchKeys(fields, keys));
  EXPECT_EQ(fields, "Company;City");
  ASSERT_TRUE(keys.IsArray());
  ASSERT_EQ(keys.Items().size(), 2u);
  EXPECT_EQ(keys.Items()[1].AsString(), "Turku");
  Panel().SearchBtnClick();
  EXPECT_EQ(CustNo(w), 2);
  EXPECT_EQ(w.Search().FieldValues.Count(), 3);
  EXPECT_EQ(w.Search().FieldValues.Strings(2), "Turku");
  // One value, converted for an integer field.
  Panel().ClearSearchBtnClick();
  Panel().SetCell(1, SearchRow("CustNo"), "3");
  ASSERT_TRUE(Panel().SearchKeys(fields, keys));
  EXPECT_EQ(fields, "CustNo");
  EXPECT_FALSE(keys.IsArray());
  EXPECT_EQ(keys.Type(), varInteger);
  Panel().SearchBtnClick();
  EXPECT_EQ(CustNo(w), 3);
  EXPECT_TRUE(Messages().empty());
  // Nothing found: a message, and the record stays.
  Panel().ClearSearchBtnClick();
  Panel().SetCell(1, SearchRow("City"), "Oslo");
  Panel().SearchBtnClick();
  EXPECT_EQ(CustNo(w), 3);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Search not successful"});
  // A value that does not convert: its error, no search.
  Panel().ClearSearchBtnClick();
  Panel().SetCell(1, SearchRow("CustNo"), "one");
  EXPECT_THROW(Panel().SearchBtnClick(), EConvertError);
  EXPECT_EQ(CustNo(w), 3);
  // Partial, case-insensitive search through the option boxes.
  Panel().ClearSearchBtnClick();
  Panel().LocateKeyCB->click();
  Panel().LocateCaseCB->click();
  Panel().SetCell(1, SearchRow("Company"), "blue");
  Panel().SearchBtnClick();
  EXPECT_EQ(CustNo(w), 4);
  EXPECT_TRUE(w.Search().Options.Contains(loPartialKey));
  EXPECT_TRUE(w.Search().Options.Contains(loCaseInsensitive));
  // No value at all: nothing happens.
  Panel().ClearSearchBtnClick();
  Panel().SearchBtnClick();
  EXPECT_EQ(CustNo(w), 4);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(ControlPanelTest, QuickIndexSearchUsesAtMostTheKeyFields) {
  const std::string path = PathOf("people.svi");
  MakeIndexedTable(path, {{"Last", ftString, 20}, {"First", ftString, 20}, {"Age", ftInteger, 0}},
                   {{"", "Last;First"}}, {{"Brown", "Al", "30"}, {"Brown", "Zed", "40"}, {"Smith", "Bo", "50"}});
  TMDIChild& w = Open(path);
  w.SortItemClick();
  struct Case {
    const char* answer;
    int expectedAge;  // the record current afterwards
  };
  const std::vector<Case> cases = {
      {"n_Brown;B", 40},              // nearest key not below (Brown, B)
      {"x_Brown;Al;", 30},            // exact key, trailing ";"
      {"x_Smith;Bo;extra;more", 50},  // values beyond the two key fields are ignored
      {"x_Brown;Q", 50},              // an exact key not found leaves the record
      {"n_Brown", 30},                // a partial key: the first Brown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs_.inputAnswers.push_back(std::string(c.answer));
    Panel().QuickIndexSearch();
    EXPECT_EQ(w.Sndvl->FieldByName("Age")->AsInteger(), c.expectedAge);
    EXPECT_LE(Panel().IndexFieldList->Count(), 2);
  }
  ASSERT_FALSE(dialogs_.inputs.empty());
  EXPECT_EQ(dialogs_.inputs.back().caption, "Quick search");
  EXPECT_EQ(dialogs_.inputs.back().prompt, "Enter criteria for this index (n_**;**)");
  // The double click on the panel's background asks too; a cancel searches nothing.
  dialogs_.inputAnswers.push_back(std::nullopt);
  QTest::mouseDClick(&Panel(), Qt::LeftButton, {}, QPoint(10, 320));
  EXPECT_EQ(dialogs_.inputs.size(), cases.size() + 1);
  EXPECT_EQ(w.Sndvl->FieldByName("Age")->AsInteger(), 30);
}

TEST_F(ControlPanelTest, IndexChoiceAndRanges) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.SortItemClick();
  TStringList mins, maxs;
  mins.Add("2");
  maxs.Add("3");
  w.SetRangeValues(mins, maxs);
  // The same index again keeps the range values.
  Panel().ComboBox1->setCurrentIndex(0);
  Panel().ComboBox1Change();
  EXPECT_EQ(w.RangeMinValues().Count(), 1);
  EXPECT_EQ(Panel().Cell(1, 1), "2");
  // Another index: the values are emptied and the grid shows its key fields.
  Panel().ComboBox1->setCurrentIndex(1);
  Panel().ComboBox1Change();
  EXPECT_EQ(w.Sndvl->GetIndexName(), "ByCity");
  EXPECT_EQ(w.RangeMinValues().Count(), 0);
  EXPECT_EQ(w.RangeMaxValues().Count(), 0);
  EXPECT_EQ(Panel().Cell(0, 1), "City");
  EXPECT_EQ(Panel().Cell(1, 1), "");
  // A range on City.
  Panel().SetCell(1, 1, "Leeds");
  Panel().SetCell(2, 1, "Portland");
  Panel().ApplyRangeBtnClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 2);
  EXPECT_EQ(w.RangeMinValues().Strings(0), "Leeds");
  EXPECT_EQ(Panel().StartKeyValues[0], "Leeds");
  EXPECT_EQ(Panel().StartKeyValues[1], "");
  Panel().ClearRangeBtnClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 4);
  EXPECT_EQ(Panel().Cell(1, 1), "");
  EXPECT_TRUE(Panel().GridChanged());
  // "Primary Index" is the empty index name.
  Panel().ComboBox1->setCurrentIndex(0);
  Panel().ComboBox1Change();
  EXPECT_EQ(w.Sndvl->GetIndexName(), "");
  EXPECT_EQ(Panel().Cell(0, 1), "CustNo");
}

// A range value the key field cannot take: the engine's text, then the value that did
// not convert with its field; null words and empty cells are passed over.
TEST_F(ControlPanelTest, ABadRangeValueIsNamedWithItsField) {
  struct Case {
    const char* min;
    const char* max;
    std::string added;
  };
  const Case cases[] = {
      {"abc", "3", "Minimum value \"abc\" for field CustNo: 'abc' is not a valid integer value"},
      {"1", "x9", "Maximum value \"x9\" for field CustNo: 'x9' is not a valid integer value"},
      {"NULL", "4.5", "Maximum value \"4.5\" for field CustNo: '4.5' is not a valid integer value"},
  };
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.SortItemClick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    Panel().SetCell(1, 1, c.min);
    Panel().SetCell(2, 1, c.max);
    dialogs_.shown.clear();
    dialogs_.Answer(mrOk);
    Panel().ApplyRangeBtn->click();
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text, "Unable to convert array to field values\r\n" + c.added);
    EXPECT_EQ(dialogs_.shown[0].type, mtError);
    EXPECT_EQ(w.Sndvl->RecordCount(), 4);  // no range was set
  }
  SaveMessageShot(dialogs_.shown[0], "quellant_control_bad_range_value");
}

TEST_F(ControlPanelTest, TextStillInACellEditorIsSaved) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.SortItemClick();
  Panel().SetCell(2, 1, "4");
  QTableWidget* grid = Panel().StringGrid1;
  grid->editItem(grid->item(0, 1));
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("3"));
  Panel().ApplyRangeBtnClick();
  ASSERT_EQ(w.RangeMinValues().Count(), 1);
  EXPECT_EQ(w.RangeMinValues().Strings(0), "3");
  EXPECT_EQ(w.Sndvl->RecordCount(), 2);
}

TEST_F(ControlPanelTest, ClearRangeCommandEmptiesTheListsAndShowsTheRangePage) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.SortItemClick();
  Panel().SetCell(1, 1, "2");
  Panel().SetCell(2, 1, "3");
  Panel().ApplyRangeBtnClick();
  ASSERT_EQ(w.Sndvl->RecordCount(), 2);
  w.FilterItemClick();
  w.ClearRangeItemClick();
  EXPECT_EQ(w.Sndvl->RecordCount(), 4);
  EXPECT_EQ(w.RangeMinValues().Count(), 0);
  EXPECT_EQ(w.RangeMaxValues().Count(), 0);
  EXPECT_EQ(Panel().CurrentPage(), cpRange);
  EXPECT_EQ(Panel().Cell(1, 1), "");
  // With no range set, and with the range page already shown.
  w.ClearRangeItemClick();
  EXPECT_EQ(Panel().Cell(1, 1), "");
  EXPECT_EQ(w.RangeMinValues().Count(), 0);
  EXPECT_TRUE(Panel().isVisible());
}

TEST_F(ControlPanelTest, FilterSettingsApplyInOrder) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.FilterItemClick();
  Panel().FilterEdit->setText(QStringLiteral("City = 'turku'"));
  Panel().FilteringCB->setChecked(true);
  Panel().PartialMatchCB->setChecked(false);
  Panel().CaseInsensCB->setChecked(true);
  Panel().ApplyFilterBtnClick();
  EXPECT_TRUE(w.Sndvl->Filtered());
  EXPECT_EQ(w.Sndvl->Filter(), "City = 'turku'");
  EXPECT_TRUE(w.Sndvl->FilterOptions().Contains(foNoPartialCompare));
  EXPECT_TRUE(w.Sndvl->FilterOptions().Contains(foCaseInsensitive));
  EXPECT_EQ(w.Sndvl->RecordCount(), 2);
  Panel().FilteringCB->setChecked(false);
  Panel().PartialMatchCB->setChecked(true);
  Panel().ApplyFilterBtnClick();
  EXPECT_FALSE(w.Sndvl->Filtered());
  EXPECT_FALSE(w.Sndvl->FilterOptions().Contains(foNoPartialCompare));
  // A text that does not parse: the parser's error, the filter stays off.
  Panel().FilterEdit->setText(QStringLiteral("City = = "));
  Panel().FilteringCB->setChecked(true);
  EXPECT_ANY_THROW(Panel().ApplyFilterBtnClick());
  EXPECT_FALSE(w.Sndvl->Filtered());
}

TEST_F(ControlPanelTest, SwitchingWindowsKeepsEachWindowsUnsavedEntries) {
  TMDIChild& a = Open(MakeCustomers("a.svi"));
  TMDIChild& b = Open(MakeCustomers("b.svi"));
  Activate(a);
  a.FindPanelItemClick();
  Panel().SetCell(1, SearchRow("City"), "Turku");
  ASSERT_TRUE(Panel().GridChanged());
  // Another window becomes active: the panel closes and saves into the first.
  Activate(b);
  EXPECT_FALSE(Panel().isVisible());
  ASSERT_EQ(a.Search().FieldValues.Count(), 3);
  EXPECT_EQ(a.Search().FieldValues.Strings(2), "Turku");
  // The second window's grid starts empty; the first one's comes back.
  b.FindPanelItemClick();
  EXPECT_EQ(Panel().AttachedWindow(), &b);
  EXPECT_EQ(Panel().Cell(1, SearchRow("City")), "");
  Panel().SetCell(1, SearchRow("Company"), "Lumen Optics");
  Activate(a);
  a.FindPanelItemClick();
  EXPECT_EQ(Panel().Cell(1, SearchRow("City")), "Turku");
  EXPECT_EQ(b.Search().FieldValues.Strings(1), "Lumen Optics");
  // Range entries: opening another table hides the panel, which saves them.
  a.SortItemClick();
  Panel().SetCell(1, 1, "2");
  Open(MakeCustomers("c.svi"));
  EXPECT_FALSE(Panel().isVisible());
  ASSERT_EQ(a.RangeMinValues().Count(), 1);
  EXPECT_EQ(a.RangeMinValues().Strings(0), "2");
}

TEST_F(ControlPanelTest, BookmarkLifeCycle) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.BookmarkItemClick();
  dialogs_.inputAnswers.push_back(std::string("first"));
  Panel().AddBookmarkBtnClick();
  w.Sndvl->Next();
  w.Sndvl->Next();
  dialogs_.inputAnswers.push_back(std::string(""));  // an empty name is accepted
  Panel().AddBookmarkBtnClick();
  w.Sndvl->Next();
  dialogs_.inputAnswers.push_back(std::string("third"));
  Panel().AddBookmarkBtnClick();
  ASSERT_EQ(Panel().ListBox1->count(), 3);
  EXPECT_EQ(dialogs_.inputs[0].caption, "Add bookmark");
  EXPECT_EQ(dialogs_.inputs[0].prompt, "Enter the name of your new bookmark");
  // Go to the one named "" (record 3).
  w.Sndvl->First();
  Panel().ListBox1->setCurrentRow(1);
  Panel().GotoBookmarkBtnClick();
  EXPECT_EQ(CustNo(w), 3);
  // Delete "first": Cancel keeps it, OK frees it.
  Panel().ListBox1->setCurrentRow(0);
  dialogs_.Answer(mrCancel);
  Panel().DeleteBookmarkBtnClick();
  EXPECT_EQ(Panel().ListBox1->count(), 3);
  dialogs_.Answer(mrOk);
  Panel().DeleteBookmarkBtnClick();
  EXPECT_EQ(Panel().ListBox1->count(), 2);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Delete this bookmark ?", "Delete this bookmark ?"}));
  // Hiding the panel hands the list to the window: the freed one is gone from it.
  Panel().close();
  ASSERT_EQ(w.Bookmarks().Count(), 2);
  EXPECT_EQ(w.Bookmarks().Strings(0), "");
  EXPECT_EQ(w.Bookmarks().Strings(1), "third");
  // Detaching without hiding (as the restructure command does) also hands it over.
  w.BookmarkItemClick();
  Panel().ListBox1->setCurrentRow(1);
  dialogs_.Answer(mrOk);
  Panel().DeleteBookmarkBtnClick();
  Panel().AttachTable(nullptr, cpRange);
  ASSERT_EQ(w.Bookmarks().Count(), 1);
  // The window frees what is left when it closes (ASan checks there is no second free).
  w.close();
  Pump();
  EXPECT_TRUE(Main().TableWindows().empty());
  EXPECT_EQ(Panel().AttachedWindow(), nullptr);
  EXPECT_EQ(Panel().ListBox1->count(), 0);
}

TEST_F(ControlPanelTest, ClearAllBookmarksAndNoBookmarkOnAnEmptyTable) {
  const std::string path = PathOf("empty.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Name", ftString, 20}});
  TMDIChild& empty = Open(path);
  empty.BookmarkItemClick();
  Panel().AddBookmarkBtnClick();
  EXPECT_TRUE(dialogs_.inputs.empty());
  EXPECT_EQ(Panel().ListBox1->count(), 0);

  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.BookmarkItemClick();
  for (const char* name : {"a", "b"}) {
    dialogs_.inputAnswers.push_back(std::string(name));
    Panel().AddBookmarkBtnClick();
  }
  Panel().ClearBookmarksBtnClick();
  EXPECT_EQ(Panel().ListBox1->count(), 0);
  EXPECT_TRUE(dialogs_.shown.empty());  // no confirmation
  // Closing the window while the panel shows its bookmarks.
  w.BookmarkItemClick();
  dialogs_.inputAnswers.push_back(std::string("kept"));
  Panel().AddBookmarkBtnClick();
  w.close();
  Pump();
  EXPECT_FALSE(Panel().isVisible());
}

TEST_F(ControlPanelTest, ScreenshotsOfEachPage) {
  TMDIChild& w = Open(MakeCustomers("cust.svi"));
  w.SortItemClick();
  Panel().SetCell(1, 1, "2");
  Panel().SetCell(2, 1, "3");
  SaveShot(&Panel(), "quellant_control_range");
  w.FilterItemClick();
  Panel().FilterEdit->setText(QStringLiteral("City = 'Turku'"));
  Panel().FilteringCB->setChecked(true);
  SaveShot(&Panel(), "quellant_control_filter");
  w.BookmarkItemClick();
  for (const char* name : {"Start of list", "Turku customer"}) {
    dialogs_.inputAnswers.push_back(std::string(name));
    Panel().AddBookmarkBtnClick();
    w.Sndvl->Next();
  }
  SaveShot(&Panel(), "quellant_control_bookmarks");
  w.FindPanelItemClick();
  Panel().SetCell(1, SearchRow("City"), "Turku");
  SaveShot(&Panel(), "quellant_control_search");
}

}  // namespace
