// The quick search and quick filter dialog over real tables, reached through the table
// window's commands: the field it works on, the blob refusals, the exact filter
// expressions, the entries kept per table, Clear, and a table that closes under it.
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>

#include "PanelTestSupport.h"
#include "app/table/Childwin.h"
#include "component/Sandrovel.h"
#include "platform/db/Field.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/DBGrid.h"

namespace {

// Drives the shared quick dialog the way a user does: select a grid column, give the table
// window's search or filter command, fill the page and apply. The checks then read the table
// itself, through its filter text, options and current record, as well as the dialog's own state.
// One dialog serves the open tables in turn, so its entries and its data set depend on which table
// called it last. Expected record ids and names come from the four stock records.
class QuickDialogTest : public PanelWindowTest {
 protected:
  std::string MakeStock(const std::string& name) {
    const std::string path = PathOf(name);
    MakeTable(path, {{"Id", ftInteger, 0}, {"NAME", ftString, 20}, {"QTY", ftInteger, 0}, {"Notes", ftMemo, 0}},
              {{"1", "Anvil", "5"}, {"2", "Hammer", "12"}, {"3", "O'Brien", "9"}, {"4", "Zither", "1"}});
    return path;
  }
  // Selects the grid column of field name.
  void Select(TMDIChild& w, const char* name) {
    // The selected index counts grid columns, so the field name is looked up column by column. A
    // failed assertion below leaves only this helper; the calling test runs on.
    for (int i = 0; i < w.DBGrid1->Columns().Count(); ++i) {
      if (w.DBGrid1->Columns()[i]->Field()->FieldName() == name) w.DBGrid1->SetSelectedIndex(i);
    }
    ASSERT_EQ(w.DBGrid1->SelectedField()->FieldName(), name);
  }
  // Walks the table under its active filter and leaves the cursor at the end, so a test that
  // checks the current record must do so before calling this.
  std::vector<std::string> Names(TMDIChild& w) {
    std::vector<std::string> names;
    for (w.Sndvl->First(); !w.Sndvl->Eof(); w.Sndvl->Next()) names.push_back(w.Sndvl->FieldByName("NAME")->AsString());
    return names;
  }
};

TEST_F(QuickDialogTest, FilterExpressionsForStringAndIntegerFields) {
  TMDIChild& w = Open(MakeStock("stock.svi"));
  struct Case {
    const char* field;
    const char* lo;
    const char* hi;
    const char* expression;
    std::vector<std::string> names;
  };
  // The QTY case tells numbers from text: 12 lies outside 1 to 9 as a number, but the text "12"
  // would sort between "1" and "9" and let Hammer in. In the last case the whole typed text stays
  // one literal and matches no name; with single quotes it would turn into an or with a true
  // condition and let records through.
  const std::vector<Case> cases = {
      {"NAME", "A", "M", "([NAME] >= 'A') and ([NAME] <= 'M')", {"Anvil", "Hammer"}},
      {"QTY", "1", "9", "([QTY] >= 1) and ([QTY] <= 9)", {"Anvil", "O'Brien", "Zither"}},
      // A quote inside a string value is doubled: the value is one literal.
      {"NAME", "O'Brien", "O'Brien", "([NAME] >= 'O''Brien') and ([NAME] <= 'O''Brien')", {"O'Brien"}},
      {"NAME", "x') or ('a'='a", "z", "([NAME] >= 'x'') or (''a''=''a') and ([NAME] <= 'z')", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    Select(w, c.field);
    // The command is given again for the newly selected column, which moves the open dialog to
    // that field.
    w.QuickFilterItemClick();
    ASSERT_TRUE(QDlg().isVisible());
    EXPECT_EQ(QDlg().windowTitle().toStdString(), std::string("Quick filter on field: ") + c.field);
    EXPECT_EQ(QDlg().PageControl1->currentWidget(), QDlg().FilterPage);
    QDlg().Edit2->setText(QString::fromLatin1(c.lo));
    QDlg().Edit3->setText(QString::fromLatin1(c.hi));
    QDlg().ApplyBtnClick();
    EXPECT_EQ(w.Sndvl->Filter(), c.expression);
    EXPECT_TRUE(w.Sndvl->Filtered());
    // The partial match box and this option are opposites: an unchecked box sets
    // foNoPartialCompare.
    EXPECT_TRUE(w.Sndvl->FilterOptions().Contains(foNoPartialCompare));
    EXPECT_FALSE(w.Sndvl->ControlsDisabled());
    EXPECT_EQ(Names(w), c.names);
  }
  // Partial, case-insensitive matching through the two boxes.
  QDlg().ClearBtnClick();
  Select(w, "NAME");
  w.QuickFilterItemClick();
  QDlg().FiltCICB->setChecked(true);
  QDlg().FiltPMCB->setChecked(true);
  QDlg().Edit2->setText(QStringLiteral("a"));
  QDlg().Edit3->setText(QStringLiteral("h"));
  QDlg().ApplyBtnClick();
  // With both boxes checked, case is ignored and foNoPartialCompare is gone, so the set holds one
  // option.
  EXPECT_EQ(w.Sndvl->FilterOptions(), (TFilterOptions{foCaseInsensitive}));
  EXPECT_EQ(Main().StatusText(spFilter), "Filter on");
}

TEST_F(QuickDialogTest, ABadFilterKeepsThePreviousOneAndEnablesTheControls) {
  TMDIChild& w = Open(MakeStock("stock.svi"));
  Select(w, "QTY");
  w.QuickFilterItemClick();
  QDlg().Edit2->setText(QStringLiteral("1"));
  QDlg().Edit3->setText(QStringLiteral("9"));
  QDlg().ApplyBtnClick();
  QDlg().Edit3->setText(QString());  // an empty end value of a number does not parse
  // The failing apply must undo its own steps: the controls are enabled again, and the filter from
  // 1 to 9 still leaves out Hammer with its 12.
  EXPECT_ANY_THROW(QDlg().ApplyBtnClick());
  EXPECT_FALSE(w.Sndvl->ControlsDisabled());
  EXPECT_TRUE(w.Sndvl->Filtered());
  EXPECT_EQ(Names(w), (std::vector<std::string>{"Anvil", "O'Brien", "Zither"}));
}

TEST_F(QuickDialogTest, ClearOnTheFilterPageRemovesTheFilter) {
  TMDIChild& w = Open(MakeStock("stock.svi"));
  // This filter is set on the table directly, so Clear has to remove a filter that the dialog's
  // own edits never held.
  w.Sndvl->SetFilterText("QTY > 5");
  w.Sndvl->SetFilterOptions(TFilterOptions{foCaseInsensitive});
  w.Sndvl->SetFiltered(true);
  Select(w, "QTY");
  w.QuickFilterItemClick();
  QDlg().FiltCICB->setChecked(true);
  QDlg().ClearBtnClick();  // the boxes were empty already
  EXPECT_FALSE(w.Sndvl->Filtered());
  EXPECT_EQ(w.Sndvl->Filter(), "");
  EXPECT_TRUE(w.Sndvl->FilterOptions().Empty());
  EXPECT_FALSE(QDlg().FiltCICB->isChecked());
  EXPECT_EQ(w.Sndvl->RecordCount(), 4);
}

TEST_F(QuickDialogTest, SearchLocatesTheTypedTextWithTheChosenOptions) {
  TMDIChild& w = Open(MakeStock("stock.svi"));
  Select(w, "NAME");
  w.QuickSearchItemClick();
  EXPECT_EQ(QDlg().windowTitle().toStdString(), "Quick search on field: NAME");
  EXPECT_EQ(QDlg().PageControl1->currentWidget(), QDlg().LocatePage);
  struct Case {
    const char* text;
    bool caseInsensitive, partial;
    int id;  // the record afterwards
    bool found;
  };
  // The cases run as a chain, since a failed search must stay on the record the case before it
  // reached. "zither" fails on record 2, left by "Hammer", and "Ham" fails on record 3, left by
  // "O'B".
  const std::vector<Case> cases = {
      {"Hammer", false, false, 2, true},
      {"zither", false, false, 2, false},  // both boxes unchecked: exact and case-sensitive
      {"zither", true, false, 4, true},
      {"O'B", false, true, 3, true},
      {"Ham", false, false, 3, false},
  };
  int messages = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QDlg().Edit1->setText(QString::fromLatin1(c.text));
    QDlg().LocCICB->setChecked(c.caseInsensitive);
    QDlg().LocPMCB->setChecked(c.partial);
    QDlg().ApplyBtnClick();
    EXPECT_EQ(w.Sndvl->FieldByName("Id")->AsInteger(), c.id);
    if (!c.found) ++messages;
    // The shown messages are not cleared between cases, so the count runs up to 2. It is asserted
    // because back() below needs a message to exist.
    ASSERT_EQ(static_cast<int>(dialogs_.shown.size()), messages);
    if (!c.found) {
      EXPECT_EQ(dialogs_.shown.back().text, "No matching record found");
    }
  }
  // Clear on the search page empties the page and leaves the table alone.
  QDlg().ClearBtnClick();
  EXPECT_TRUE(QDlg().Edit1->text().isEmpty());
  EXPECT_FALSE(QDlg().LocPMCB->isChecked());
  EXPECT_EQ(w.Sndvl->FieldByName("Id")->AsInteger(), 3);
}

TEST_F(QuickDialogTest, EntriesAreKeptForTheSameTableAndEmptiedForAnother) {
  // Both tables have the same fields and records, so only the change of table can account for the
  // emptied entries.
  TMDIChild& a = Open(MakeStock("a.svi"));
  TMDIChild& b = Open(MakeStock("b.svi"));
  Select(a, "NAME");
  a.QuickFilterItemClick();
  QDlg().Edit2->setText(QStringLiteral("A"));
  QDlg().FiltCICB->setChecked(true);
  QDlg().close();
  Select(a, "QTY");
  a.QuickSearchItemClick();  // another field, another mode, the same table
  // The filter page's entry outlasts both closing the dialog and reopening it in search mode.
  EXPECT_EQ(QDlg().Edit2->text().toStdString(), "A");
  EXPECT_TRUE(QDlg().FiltCICB->isChecked());
  EXPECT_EQ(QDlg().Field()->FieldName(), "QTY");
  Select(b, "NAME");
  b.QuickFilterItemClick();
  EXPECT_TRUE(QDlg().Edit2->text().isEmpty());
  EXPECT_FALSE(QDlg().FiltCICB->isChecked());
  EXPECT_EQ(QDlg().DataSet(), b.Sndvl.get());
}

TEST_F(QuickDialogTest, BlobFieldsAreRefused) {
  const std::string path = PathOf("blobs.svi");
  MakeTable(path, {{"Id", ftInteger, 0}, {"Notes", ftMemo, 0}, {"Pic", ftGraphic, 0}, {"Rich", ftFmtMemo, 0},
                   {"Raw", ftBlob, 0}},
            {{"1", "x", "", "", ""}});
  TMDIChild& w = Open(path);
  for (const char* field : {"Notes", "Pic", "Rich", "Raw"}) {
    SCOPED_TRACE(field);
    // Clearing the list lets the check below demand exactly two messages, search first and then
    // filter.
    dialogs_.shown.clear();
    Select(w, field);
    w.QuickSearchItemClick();
    w.QuickFilterItemClick();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to search on records of this (blob) type",
                                                    "Unable to filter records of this (blob) type"}));
    EXPECT_FALSE(QDlg().isVisible());
    // A refused field must not attach its table to the dialog either.
    EXPECT_EQ(QDlg().DataSet(), nullptr);
  }
}

TEST_F(QuickDialogTest, TheFormViewsFocusedEditChoosesTheField) {
  TMDIChild& w = Open(MakeStock("stock.svi"));
  // The grid stays on NAME throughout, so QTY can only come from the focused edit, and NAME later
  // shows the fallback to the grid.
  Select(w, "NAME");
  w.FormViewItemClick();
  auto* qty = w.ScrollBox1->widget()->findChild<TDBEdit*>(QStringLiteral("QTY"));
  ASSERT_NE(qty, nullptr);
  qty->setFocus();
  w.QuickSearchItemClick();
  EXPECT_EQ(QDlg().Field()->FieldName(), "QTY");
  // A memo control in focus is no edit: the grid's selected field is used.
  QWidget* memo = w.ScrollBox1->widget()->findChild<QWidget*>(QStringLiteral("Notes"));
  ASSERT_NE(memo, nullptr);
  memo->setFocus();
  w.QuickFilterItemClick();
  EXPECT_EQ(QDlg().Field()->FieldName(), "NAME");
}

TEST_F(QuickDialogTest, AClosingTableIsForgotten) {
  TMDIChild& w = Open(MakeStock("stock.svi"));
  Select(w, "NAME");
  w.QuickSearchItemClick();
  SaveShot(&QDlg(), "quellant_quick_search");
  w.QuickFilterItemClick();
  QDlg().Edit2->setText(QStringLiteral("A"));
  QDlg().Edit3->setText(QStringLiteral("M"));
  SaveShot(&QDlg(), "quellant_quick_filter");
  w.close();
  // Pumping the events lets the closed window be freed, so w must not be used from here on; only
  // the dialog is checked.
  Pump();
  EXPECT_FALSE(QDlg().isVisible());
  EXPECT_EQ(QDlg().DataSet(), nullptr);
  QDlg().ApplyBtnClick();  // nothing to work on: nothing happens
}

}  // namespace
