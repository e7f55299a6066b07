// The table designer: the field grid's rules, moving and deleting fields, the index
// page, saving over an existing table, the close query, the own-design loader's round
// trip and its limit texts, and a designed table opened in a table window.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <set>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "app/designer/TbDesigner.h"
#include "component/Sandrovel.h"
#include "component/TableStructure.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/IndexDefs.h"
#include "platform/gui/DBEdit.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridView.h"
#include "platform/gui/StatusBar.h"
#include "tests/support/TableDesign.h"
#include "tools/DemoTables.h"

namespace fs = std::filesystem;

namespace {

// One designed field as texts, used both to fill the scratch table and to compare what is read
// back. The tests build it from brace lists, so the order of the members matters: {"Name",
// "String", "30", true, "none"} sets size, required and default, and leaves both limits empty.
struct FieldRow {
  std::string name, type;
  std::string size = "";
  bool required = false;
  std::string defaultValue = "", minValue = "", maxValue = "";
};

// Gives a test a designer on its own scratch table, with a new empty design loaded. The tests
// change the records through tb() and F(), which puts them through the designer's field rules, and
// call the click handlers directly. Answers to dialogs are queued in dialogs_ before the call that
// asks for them.
class DesignerTest : public AppWindowTest {
 protected:
  void SetUp() override {
    AppWindowTest::SetUp();
    // The scratch table has to exist before the designer is built, because the constructor looks
    // for it in this folder and reports an error if it is missing.
    MakeScratchTable(dir_.string());
    designer_ = std::make_unique<TTableDesigner>(dir_.string() + "/");
    // The main window's commands find the designer through tools_. It has to be this one, since
    // the test of the whole program fills the shown form through d() and Add().
    tools_.Designer = designer_.get();
    // An empty name starts a new design; false asks for one that can be edited.
    d().LoadDesign("", false);
  }
  void TearDown() override {
    // The designer goes first, while the folder and the rest of the base fixture that it works
    // with still exist.
    designer_.reset();
    AppWindowTest::TearDown();
  }
  TTableDesigner& d() { return *designer_; }
  // The scratch table holds one record for each field of the design, so moving its cursor chooses
  // the field that the designer's buttons work on.
  TSandrovel& tb() { return *d().FieldTb; }
  // Gives a column of the current record; a test has to place the cursor before it reads or sets a
  // value here.
  TField* F(const char* name) { return tb().FieldByName(name); }

  // Appends one record through the scratch table's rules.
  void Add(const FieldRow& row) {
    tb().Append();
    Fill(row);
    tb().Post();
  }
  // The order of the assignments matters. A default is refused while the type is empty, and a
  // later change of type can clear the limits, so name and type come first and the limits last.
  void Fill(const FieldRow& row) {
    F("FieldName")->SetAsString(row.name);
    F("FieldType")->SetAsString(row.type);
    // An empty size is not assigned at all, which leaves the column as Append made it. The row for
    // a String without a size depends on this.
    if (!row.size.empty()) F("FieldSize")->SetAsString(row.size);
    F("RequiredField")->SetAsBoolean(row.required);
    F("DefaultValue")->SetAsString(row.defaultValue);
    F("MinValue")->SetAsString(row.minValue);
    F("MaxValue")->SetAsString(row.maxValue);
  }
  // The records in FieldNo order as "name:no".
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    // The walk leaves the cursor at the end of the table. A test that cares about the current
    // record has to check it before this call or move the cursor again after it.
    tb().First();
    while (!tb().Eof()) {
      names.push_back(F("FieldName")->AsString() + ":" + F("FieldNo")->AsString());
      tb().Next();
    }
    return names;
  }
  // Reads the whole design back in the form in which Add() takes it, so both sides can be compared
  // member by member. Like Order(), it moves the cursor to the end.
  std::vector<FieldRow> Rows() {
    std::vector<FieldRow> rows;
    tb().First();
    while (!tb().Eof()) {
      rows.push_back({F("FieldName")->AsString(), F("FieldType")->AsString(), F("FieldSize")->AsString(),
                      F("RequiredField")->AsBoolean(), F("DefaultValue")->AsString(), F("MinValue")->AsString(),
                      F("MaxValue")->AsString()});
      tb().Next();
    }
    return rows;
  }
  std::vector<std::string> Items(QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  // Moves the designer to the index page (the veto must let it).
  void ToIndexPage() { ASSERT_TRUE(d().SelectPage(1)); }
  // Includes the FieldListBox entry `name` with ">".
  void Include(const std::string& name) {
    const auto items = Items(d().FieldListBox);
    const auto at = std::find(items.begin(), items.end(), name);
    // Without this check a missing name would give a row past the end of the list. The failure
    // names the field and skips the click.
    ASSERT_NE(at, items.end()) << name;
    d().FieldListBox->setCurrentRow(static_cast<int>(at - items.begin()));
    d().shr1BtnClick();
  }
  // A dialog that was not shown gives an empty text, so the comparison fails with a readable
  // message instead of reading past the end of the list.
  std::string Message(std::size_t i) const { return i < dialogs_.shown.size() ? dialogs_.shown[i].text : ""; }

  // Owned here; tools_ holds a plain pointer to the same object.
  std::unique_ptr<TTableDesigner> designer_;
};

// ---- the field grid ----

TEST_F(DesignerTest, NewDesignStartsInDesignModeWithThePickListWithoutReal) {
  EXPECT_EQ(d().Mode(), TDesignerMode::Design);
  EXPECT_EQ(d().OKBtn->text().toStdString(), "Save");
  EXPECT_EQ(d().StatusBar1->PanelText(0), "Design mode");
  EXPECT_EQ(d().windowTitle().toStdString(), "Create a new table");
  // A new design already has its primary index, without fields. This is why a test must include a
  // field before it can save or leave the index page.
  ASSERT_EQ(d().IndexEntries().size(), 1u);
  EXPECT_EQ(d().IndexEntries()[0].Name, "PrimaryKey");
  // A new design may be saved although nothing has been changed yet; the two states are kept
  // apart.
  EXPECT_TRUE(d().CanSave());
  EXPECT_FALSE(d().Changed());
  EXPECT_EQ(d().DBGrid1->Columns().Items(1)->PickList(),
            (std::vector<std::string>{"Boolean", "Currency", "DateTime", "Float", "Integer", "String", "AutoInc",
                                      "Untyped blob", "Graphic", "Memo", "Rich Memo"}));
  EXPECT_EQ(d().DBGrid1->Columns().Items(0)->Title(), "Field Name");
  EXPECT_EQ(d().DBGrid1->Columns().Items(3)->Title(), "Req'd Field");
}

TEST_F(DesignerTest, PostingARecordFollowsTheValidationTable) {
  // This record is there for the first row to collide with: "TAKEN" must be refused although its
  // case differs.
  Add({"Taken", "Integer"});
  struct Case {
    FieldRow row;
    std::string error;  // empty: accepted
  };
  // The sizes 0 and 256 lie just outside the permitted range and 255 is its upper end. Type names
  // are accepted in another case, as "string" shows. A default must fit its type, so "12" passes
  // for an Integer and "twelve" does not.
  const std::vector<Case> cases{
      {{"TAKEN", "Integer"}, "That field name has already been entered"},
      {{"Name", "String", "0"}, "0 is not a valid field size"},
      {{"Name", "String", "256"}, "256 is not a valid field size"},
      {{"Name", "String", ""}, "String fields must specify a field size"},
      {{"Name", "Strin"}, "Strin is not a valid field type"},
      {{"", "Integer"}, "Each valid field name must contain at least one character"},
      {{"Count", "Integer", "", false, "12"}, ""},
      {{"Count2", "Integer", "", false, "twelve"}, "twelve"},
      {{"When", "DateTime", "", false, "1/2/2000"}, ""},
      {{"Name", "string", "255"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name + " " + c.row.type + " " + c.row.size);
    std::string error;
    try {
      Add(c.row);
    } catch (const std::exception& e) {
      error = e.what();
      // Drops the refused record, so that the next row starts from a clean table and not from a
      // half-filled record.
      tb().Cancel();
    }
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // A fragment is enough here; for the default "twelve" just the offending value is looked
      // for, not the whole conversion message.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // The refused rows have left nothing behind, and the accepted ones stand in the order in which
  // they were added.
  EXPECT_EQ(d().FieldNames(), (std::vector<std::string>{"Taken", "Count", "When", "Name"}));
}

TEST_F(DesignerTest, ABlankRowVanishesAndSizeIsClearedForOtherTypes) {
  tb().Append();
  // EAbort is the exception that ends an action without a message. The blank record is already
  // dropped when it arrives, so unlike a refused record it needs no Cancel().
  EXPECT_THROW(tb().Post(), EAbort);
  EXPECT_EQ(tb().State(), dsBrowse);
  EXPECT_TRUE(tb().IsEmpty());
  // A size given for an Integer is no error: posting the record empties the column.
  Add({"Count", "Integer", "10"});
  EXPECT_TRUE(F("FieldSize")->IsNull());
  EXPECT_TRUE(d().Changed());
}

TEST_F(DesignerTest, DefaultNeedsATypeAndTypeChangeClearsTheLimits) {
  tb().Append();
  F("FieldName")->SetAsString("Price");
  // The refusal comes at the assignment and does not wait for Post(), so the order in which a
  // record is filled matters.
  EXPECT_THROW(F("DefaultValue")->SetAsString("3"), EDesignException);
  F("FieldType")->SetAsString("Currency");
  F("MinValue")->SetAsString("1");
  F("MaxValue")->SetAsString("9");
  // Both types are numeric, so limits entered for one still make sense for the other. The change
  // to String below has no use for limits and empties both.
  F("FieldType")->SetAsString("Float");
  EXPECT_EQ(F("MaxValue")->AsString(), "9");  // still a numeric type
  F("FieldType")->SetAsString("String");
  EXPECT_TRUE(F("MinValue")->IsNull());
  EXPECT_TRUE(F("MaxValue")->IsNull());
}

TEST_F(DesignerTest, ValueEditsRefuseTypingTheTypeCannotTake) {
  struct Case {
    const char* type;
    bool defaultTyped, limitsTyped;
  };
  // The second member is for the default edit, the third for both limit edits. A String takes a
  // default but no limits; Memo and AutoInc take neither.
  for (const Case c : {Case{"Integer", true, true}, Case{"String", true, false}, Case{"Memo", false, false},
                       Case{"AutoInc", false, false}, Case{"Currency", true, true}}) {
    SCOPED_TRACE(c.type);
    tb().Append();
    F("FieldName")->SetAsString("F");
    F("FieldType")->SetAsString(c.type);
    for (TDBEdit* edit : {d().DBEdit1, d().DBEdit2, d().DBEdit3}) {
      // The edit is emptied first, so that a text of "5" afterwards can only come from the key.
      // The key goes through the widget's own handling, where a refused one leaves the edit empty.
      edit->clear();
      QTest::keyClicks(edit, "5");
    }
    EXPECT_EQ(d().DBEdit1->text() == "5", c.defaultTyped);
    EXPECT_EQ(d().DBEdit2->text() == "5", c.limitsTyped);
    EXPECT_EQ(d().DBEdit3->text() == "5", c.limitsTyped);
    tb().Cancel();
  }
}

TEST_F(DesignerTest, TypingInTheTypeColumnPicksTheLastEntryOfThatLetter) {
  Add({"Name", "String", "20"});
  // Column 1 is the type column; the letters choose an entry only while it is selected.
  d().DBGrid1->SetSelectedIndex(1);
  const std::vector<std::pair<char, std::string>> cases{
      {'u', "Untyped blob"}, {'U', "Untyped blob"}, {'r', "Rich Memo"}, {'m', "Memo"}, {'s', "String"},
      {'d', "DateTime"},     {'a', "AutoInc"},      {'c', "Currency"}};
  for (const auto& [letter, type] : cases) {
    // The handler takes the key by reference and sets it to 0 once it has dealt with it, so it
    // needs a variable that it can change.
    char key = letter;
    d().DBGrid1KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(F("FieldType")->AsString(), type) << letter;
  }
  // Through the grid's own key handling: a letter the list has no entry for is swallowed.
  F("FieldType")->SetAsString("Integer");
  // The "u" picks Untyped blob and the "z" must change nothing. The check for a pick list editor
  // below shows that neither key opened one.
  QTest::keyClicks(d().DBGrid1->View(), "uz");
  EXPECT_EQ(F("FieldType")->AsString(), "Untyped blob");
  EXPECT_EQ(d().DBGrid1->PickListEditor(), nullptr);
}

TEST_F(DesignerTest, KeysOutsideTheNameColumnNeedANameAndSizeOnlyForStrings) {
  tb().Append();
  // Column 2 is the size column, which makes no sense for a record that has no name yet.
  d().DBGrid1->SetSelectedIndex(2);
  char key = '5';
  EXPECT_THROW(d().DBGrid1KeyPress(key), EDesignException);
  // The refusal also moves the selection to the name column, where the missing entry has to be
  // made.
  EXPECT_EQ(d().DBGrid1->SelectedIndex(), 0);
  F("FieldName")->SetAsString("N");
  F("FieldType")->SetAsString("Integer");
  d().DBGrid1->SetSelectedIndex(2);
  key = '5';
  d().DBGrid1KeyPress(key);
  // A size typed for an Integer is swallowed without an exception. For a String, below, the same
  // key is left as it is and reaches the grid.
  EXPECT_EQ(key, 0);
  F("FieldType")->SetAsString("String");
  key = '5';
  d().DBGrid1KeyPress(key);
  EXPECT_EQ(key, '5');
}

TEST_F(DesignerTest, EnterInTheGridDoesNotPressSave) {
  // The window is shown so that the key takes the same way as for a user, from the grid on to the
  // dialog if the grid does not use it.
  d().show();
  Add({"Name", "String", "20"});
  d().DBGrid1->setFocus();
  QTest::keyClick(d().DBGrid1->View(), Qt::Key_Return);
  // Pressing Save would be noticed: this design has no field in its primary index, so it would
  // bring up a message.
  EXPECT_TRUE(dialogs_.opened.empty());
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(d().ModalResult(), mrNone);
}

TEST_F(DesignerTest, ColumnsSetTheirHints) {
  Add({"Name", "String", "20"});
  const std::vector<std::string> hints{
      "Field name - enter a field name up to 25 characters", "Field type - select a field type from the pull down menu",
      "Field size - enter a field size for string fields only",
      "Required field - select true if this field must contain data"};
  // Column 0 comes last, so that selecting it is a real move back from column 3.
  for (int column : {1, 2, 3, 0}) {
    d().DBGrid1->SetSelectedIndex(column);
    EXPECT_EQ(d().DBGrid1->statusTip().toStdString(), hints[static_cast<std::size_t>(column)]);
  }
}

TEST_F(DesignerTest, TheSeventySixthFieldIsRefused) {
  for (int i = 0; i < 75; ++i) Add({"F" + std::to_string(i), "Integer"});
  // The limit is checked when a record is begun, not when it is posted, so the user does not fill
  // in a field that cannot be kept.
  EXPECT_THROW(tb().Append(), EDesignException);
  EXPECT_EQ(tb().RecordCount(), 75);
  tb().Last();
  // FieldNo counts from 0, so the last of 75 fields has number 74.
  EXPECT_EQ(F("FieldNo")->AsInteger(), 74);
}

TEST_F(DesignerTest, MovesAfterADeleteReachBothEnds) {
  for (const char* name : {"A", "B", "C", "D"}) Add({name, "Integer"});
  tb().First();
  tb().Next();  // B
  dialogs_.Answer(mrOk);
  d().DelFldBtnClick();
  EXPECT_EQ(Message(0), "Delete the field B?");
  // The numbers close up after the deletion: C moves from 2 to 1 and D from 3 to 2. A gap would
  // make the moves below change places with a number that no record has.
  EXPECT_EQ(Order(), (std::vector<std::string>{"A:0", "C:1", "D:2"}));
  EXPECT_EQ(d().FieldNames(), (std::vector<std::string>{"A", "C", "D"}));
  tb().Last();
  // D goes from 2 to 1 and then to 0; the third click finds it at the top and changes nothing.
  d().FldUpBtnClick();
  d().FldUpBtnClick();
  d().FldUpBtnClick();  // already first: nothing
  // The cursor stays with the moved record, which lets repeated clicks move the same field. This
  // is checked before Order(), since that walks the cursor to the end.
  EXPECT_EQ(F("FieldName")->AsString(), "D");
  EXPECT_EQ(Order(), (std::vector<std::string>{"D:0", "A:1", "C:2"}));
  EXPECT_EQ(d().FieldNames(), (std::vector<std::string>{"D", "A", "C"}));
  // The first record is D by now, so the clicks carry it back down from 0 to 2.
  tb().First();
  d().FldDownBtnClick();
  d().FldDownBtnClick();
  d().FldDownBtnClick();  // already last: nothing
  EXPECT_EQ(F("FieldName")->AsString(), "D");
  EXPECT_EQ(Order(), (std::vector<std::string>{"A:0", "C:1", "D:2"}));
}

// ---- the index page ----

TEST_F(DesignerTest, IncludingOneByOneReversesAndAllGivesFieldOrder) {
  for (const char* name : {"A", "B", "C"}) Add({name, "Integer"});
  Add({"Notes", "Memo"});
  ToIndexPage();
  EXPECT_EQ(Items(d().FieldListBox), (std::vector<std::string>{"A", "B", "C"}));  // no memo
  // A newly included field goes to the top of the index list: A, then B A, then C B A.
  Include("A");
  Include("B");
  Include("C");
  EXPECT_EQ(Items(d().IndexListBox), (std::vector<std::string>{"C", "B", "A"}));
  // The field list is empty now, so there is nothing left to include.
  EXPECT_FALSE(d().shr1Btn->isEnabled());
  // Taking all fields out and putting them all in again restores the order of the design, whatever
  // order the single clicks had made.
  d().shlAllBtnClick();
  d().shrAllBtnClick();
  EXPECT_EQ(Items(d().IndexListBox), (std::vector<std::string>{"A", "B", "C"}));
  // Row 2 is C. The selection moves with the entry, so the next click on the down button returns C
  // to the end.
  d().IndexListBox->setCurrentRow(2);
  d().ShUpBtnClick();
  EXPECT_EQ(Items(d().IndexListBox), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(d().IndexListBox->currentRow(), 1);
  d().ShDnBtnClick();
  EXPECT_EQ(Items(d().IndexListBox), (std::vector<std::string>{"A", "B", "C"}));
  // C is selected in the last row and can only go up.
  EXPECT_FALSE(d().ShDnBtn->isEnabled());
  EXPECT_TRUE(d().ShUpBtn->isEnabled());
  // Takes out the selected entry, C, which then appears in the field list again.
  d().shl1BtnClick();
  EXPECT_EQ(Items(d().IndexListBox), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Items(d().FieldListBox), (std::vector<std::string>{"C"}));
}

TEST_F(DesignerTest, ElevenKeyFieldsAreRefused) {
  for (int i = 0; i < 11; ++i) Add({"K" + std::to_string(i), "Integer"});
  ToIndexPage();
  // The whole set of eleven is refused at once. The fields stay in the field list, where the loop
  // below finds them again one by one.
  EXPECT_THROW(d().shrAllBtnClick(), EDesignException);
  for (int i = 0; i < 10; ++i) Include("K" + std::to_string(i));
  // The exception is caught by hand, because its text is checked as well as its type.
  try {
    Include("K10");
    FAIL() << "the eleventh field was included";
  } catch (const EDesignException& e) {
    EXPECT_STREQ(e.what(), "Maximum fields per index is 10");
  }
  // The refused field has not been added to the entry, which still holds ten.
  EXPECT_EQ(d().IndexEntries()[0].Fields.size(), 10u);
}

TEST_F(DesignerTest, PagesCannotBeLeftWithoutAFieldOrWithAnEmptyIndex) {
  EXPECT_FALSE(d().SelectPage(1));
  EXPECT_EQ(Message(0), "The table must contain at least one field before setting indexes");
  EXPECT_EQ(d().CurrentPage(), 0);
  Add({"A", "Integer"});
  ToIndexPage();
  // The page is refused both ways: the index page needs a field in the design, and leaving it
  // needs a field in the index.
  EXPECT_FALSE(d().SelectPage(0));  // the primary index is still empty
  EXPECT_EQ(Message(1), "The index PrimaryKey must contain at least one field.");
  Include("A");
  EXPECT_TRUE(d().SelectPage(0));
  // The tab bar goes through the same veto.
  d().PageControl1->setCurrentIndex(1);
  // Empties the primary index, so that leaving the page has to be refused once more.
  d().shlAllBtnClick();
  // setCurrentIndex returns nothing, so the refusal shows in the tab going back to 1. The
  // designer's own page number must agree with it.
  d().PageControl1->setCurrentIndex(0);
  EXPECT_EQ(d().PageControl1->currentIndex(), 1);
  EXPECT_EQ(d().CurrentPage(), 1);
}

TEST_F(DesignerTest, IndexEntriesAreAddedRenamedAndDeletedByTheirRules) {
  for (const char* name : {"A", "B"}) Add({name, "Integer"});
  ToIndexPage();
  // The current index must be valid before another can be added, so a message comes up and no name
  // is asked for; no answer is queued here.
  d().AddIndexBtnClick();  // the primary index is empty
  // rfind from position 0 finds the text only at the start of the message, so this checks how the
  // message begins.
  EXPECT_EQ(Message(0).rfind("The current index is invalid", 0), 0u);
  Include("A");
  dialogs_.inputAnswers.push_back("ByB");
  d().AddIndexBtnClick();
  EXPECT_EQ(dialogs_.inputs.back().caption, "New Index Creation");
  EXPECT_EQ(dialogs_.inputs.back().prompt, "Enter an index name (up to 25 letters)");
  // The new index becomes the current one, so the next Include() puts its field there and not into
  // the primary index.
  EXPECT_EQ(d().IndexComboBox->currentText().toStdString(), "ByB");
  EXPECT_TRUE(d().DelIndexBtn->isEnabled());
  Include("B");
  // Index names are compared without regard to case, so "byb" collides with "ByB".
  dialogs_.inputAnswers.push_back("byb");
  EXPECT_THROW(d().AddIndexBtnClick(), EDesignException);
  dialogs_.inputAnswers.push_back("Second");
  d().EditIndexBtnClick();
  // Renaming changes the entry in its place; position 0 stays with the primary index.
  EXPECT_EQ(d().IndexEntries()[1].Name, "Second");
  dialogs_.Answer(mrNo);
  d().DelIndexBtnClick();
  EXPECT_EQ(d().IndexEntries().size(), 2u);
  dialogs_.Answer(mrYes);
  d().DelIndexBtnClick();
  EXPECT_EQ(Message(dialogs_.shown.size() - 1), "Delete the index Second ?");
  EXPECT_EQ(d().IndexEntries().size(), 1u);
  // With the secondary index gone, the selection goes back to the primary one, which the next
  // click then fails to delete.
  EXPECT_EQ(d().IndexComboBox->currentIndex(), 0);
  d().DelIndexBtnClick();
  EXPECT_EQ(Message(dialogs_.shown.size() - 1), "The primary index cannot be deleted.");
}

TEST_F(DesignerTest, GridRenamesAndDeletesReachTheIndexes) {
  for (const char* name : {"A", "B", "C"}) Add({name, "Integer"});
  ToIndexPage();
  Include("A");
  // Makes two secondary indexes that both hold B. The field list offers B again for the second
  // one, because the fields are shown as free or used for the current index alone.
  for (const char* index : {"OnB", "OnBC"}) {
    dialogs_.inputAnswers.push_back(index);
    d().AddIndexBtnClick();
    Include("B");
  }
  // OnBC is still the current index, and a new field goes to the top, so its fields are now C and
  // B in this order.
  Include("C");
  ASSERT_TRUE(d().SelectPage(0));
  tb().First();
  tb().Next();  // B
  // The name is changed through the record, as the grid does it; posting the record carries the
  // new name into the indexes.
  tb().Edit();
  F("FieldName")->SetAsString("Bee");
  tb().Post();
  EXPECT_EQ(d().IndexEntries()[1].Fields, (std::vector<std::string>{"Bee"}));
  // The renamed field keeps its place behind C. The order of the fields is part of the index, so a
  // rename must not change it.
  EXPECT_EQ(d().IndexEntries()[2].Fields, (std::vector<std::string>{"C", "Bee"}));
  dialogs_.Answer(mrOk);
  d().DelFldBtnClick();  // Bee: OnB is left empty and goes, OnBC keeps C
  ASSERT_EQ(d().IndexEntries().size(), 2u);
  EXPECT_EQ(d().IndexEntries()[1].Name, "OnBC");
  EXPECT_EQ(d().IndexEntries()[1].Fields, (std::vector<std::string>{"C"}));
  tb().First();  // A: the primary index keeps its emptied entry
  dialogs_.Answer(mrOk);
  d().DelFldBtnClick();
  ASSERT_EQ(d().IndexEntries().size(), 2u);
  // Without the empty first entry, OnBC would move up to position 0 and become the primary index.
  EXPECT_TRUE(d().IndexEntries()[0].Fields.empty());
}

TEST_F(DesignerTest, IndexEntryRenamesFollowTheirTable) {
  struct Case {
    const char* name;
    std::string oldName, newName;
    std::vector<TIndexEntry> before, after;
  };
  // An empty new name stands for a deleted field. The first entry is the primary index by its
  // position, not by its name, and stays even when empty. In the second row S loses its one field
  // and goes, while T keeps B.
  const std::vector<Case> cases{
      {"rename everywhere", "A", "Z", {{"P", {"A", "B"}}, {"S", {"B", "A"}}}, {{"P", {"Z", "B"}}, {"S", {"B", "Z"}}}},
      {"emptied secondary goes", "A", "", {{"P", {"B"}}, {"S", {"A"}}, {"T", {"A", "B"}}},
       {{"P", {"B"}}, {"T", {"B"}}}},
      {"emptied primary stays", "A", "", {{"P", {"A"}}, {"S", {"A"}}}, {{"P", {}}}},
      {"other names untouched", "Q", "", {{"P", {"A"}}}, {{"P", {"A"}}}},
  };
  for (const Case& c : cases) {
    // The function changes the list it is given, so it gets a copy and the row stays as written.
    std::vector<TIndexEntry> entries = c.before;
    RenameFieldInEntries(entries, c.oldName, c.newName);
    // The sizes must agree before the loop, which uses the same position in both lists.
    ASSERT_EQ(entries.size(), c.after.size()) << c.name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].Name, c.after[i].Name) << c.name;
      EXPECT_EQ(entries[i].Fields, c.after[i].Fields) << c.name;
    }
  }
}

// ---- saving, loading and closing ----

// A design with every type, limits, defaults and three indexes, saved by the designer.
class SavedDesignTest : public DesignerTest {
 protected:
  // Holds one field for each of the eleven types in the pick list. Tests refer to rows by
  // position, such as 2 for Count and 4 for Price, so a new row belongs at the end.
  std::vector<FieldRow> Design() {
    return {{"Id", "AutoInc"},
            {"Name", "String", "30", true, "none"},
            {"Count", "Integer", "", false, "5", "0", "100"},
            {"Ratio", "Float", "", false, "", "-1.5", "2.25"},
            {"Price", "Currency", "", false, "1.5", "0.5", "99"},
            {"Paid", "Boolean", "", false, "True"},
            {"Stamp", "DateTime"},
            {"Blob", "Untyped blob"},
            {"Pic", "Graphic"},
            {"Notes", "Memo"},
            {"Styled", "Rich Memo"}};
  }
  // Enters the design, gives it three indexes and saves it through the Save button, with the file
  // dialog answered beforehand. The designer still holds the saved design afterwards, so a test
  // loads what it needs next.
  std::string SaveDesign(const std::string& name) {
    for (const FieldRow& row : Design()) Add(row);
    EXPECT_TRUE(d().SelectPage(1));
    Include("Id");
    dialogs_.inputAnswers.push_back("ByName");
    d().AddIndexBtnClick();
    // Count is included before Name, because the later field goes on top: the index is then Name,
    // Count.
    Include("Count");
    Include("Name");
    dialogs_.inputAnswers.push_back("ByStamp");
    d().AddIndexBtnClick();
    Include("Stamp");
    const std::string path = PathOf(name);
    dialogs_.AnswerOpen(path);
    d().OKBtnClick();
    return path;
  }
};

TEST_F(SavedDesignTest, SaveAndLoadDesignGiveTheSameDesign) {
  const std::string path = SaveDesign("every.svi");
  EXPECT_EQ(d().ModalResult(), mrOk);
  EXPECT_EQ(d().GetTableName(), path);
  EXPECT_EQ(dialogs_.opened.back().Filter, "Sandrovel files (*.svi)|*.svi");
  EXPECT_EQ(dialogs_.opened.back().DefaultExt, "svi");
  ASSERT_TRUE(fs::exists(path));

  // Loads into the same scratch table, so the saved design has to be replaced there and not added
  // to.
  d().LoadDesign(path, false);
  EXPECT_EQ(d().windowTitle().toStdString(), "Structure of table every.svi");
  // A table loaded for its structure cannot be saved from here; restructuring or borrowing makes
  // that possible.
  EXPECT_FALSE(d().CanSave());
  // The expectation starts from what was entered, and the lines below change the values that come
  // back in another form.
  std::vector<FieldRow> expected = Design();
  expected[2].minValue = "";       // a limit of 0 counts as none
  expected[4].minValue = "0.50";   // currency limits come back with two decimals
  expected[4].maxValue = "99.00";
  const std::vector<FieldRow> rows = Rows();
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].type, expected[i].type);
    EXPECT_EQ(rows[i].size, expected[i].size);
    EXPECT_EQ(rows[i].required, expected[i].required);
    EXPECT_EQ(rows[i].defaultValue, expected[i].defaultValue);
    EXPECT_EQ(rows[i].minValue, expected[i].minValue);
    EXPECT_EQ(rows[i].maxValue, expected[i].maxValue);
  }
  const std::vector<TIndexEntry>& entries = d().IndexEntries();
  ASSERT_EQ(entries.size(), 3u);
  // A loaded primary index is shown as "Primary Key", with a blank, while a new design calls it
  // "PrimaryKey".
  EXPECT_EQ(entries[0].Name, "Primary Key");
  EXPECT_EQ(entries[0].Fields, (std::vector<std::string>{"Id"}));
  EXPECT_EQ(entries[1].Name, "ByName");
  EXPECT_EQ(entries[1].Fields, (std::vector<std::string>{"Name", "Count"}));
  EXPECT_EQ(entries[2].Name, "ByStamp");
  // Loading fills the scratch table record by record, but this must not count as a change by the
  // user, or closing would ask to save.
  EXPECT_FALSE(d().Changed());
}

// A loaded design shows currency limits with two decimals and float limits in the
// general format, a limit exactly halfway between two shown values rounded away from
// zero.
TEST_F(DesignerTest, LoadedLimitsRoundHalvesAwayFromZero) {
  const std::string path = PathOf("limits.svi");
  // The table is written by the test helper and not by the designer, so the limits reach the file
  // with all their digits.
  sv_test::TableDesign design;
  design.Field("Id", 'I')
      .Field("Cost", 'C', 0, false, "", "0.125", "11.625")
      .Field("Refund", 'C', 0, false, "", "-1.005", "-0.125")
      .Field("Rate", 'F', 0, false, "", "1000000000000.125", "2.5")
      .Field("Debt", 'F', 0, false, "", "-100000000000000.5", "-0.5")
      .Index("", {0});
  // The helper returns an error text, which is empty when the table was made.
  ASSERT_EQ(sv_test::CreateTable(path, design), "");
  d().LoadDesign(path, false);
  const struct {
    const char* name;
    const char* minValue;
    const char* maxValue;
  } expected[] = {
      {"Id", "", ""},
      {"Cost", "0.13", "11.63"},
      {"Refund", "-1.00", "-0.13"},  // -1.005 is stored as -1.00499999999999989...
      {"Rate", "1000000000000.13", "2.5"},
      {"Debt", "-100000000000001", "-0.5"},
  };
  const std::vector<FieldRow> rows = Rows();
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].minValue, expected[i].minValue);
    EXPECT_EQ(rows[i].maxValue, expected[i].maxValue);
  }
  // The limit edits of the window show the row's texts.
  tb().First();
  // Steps past Id, which has no limits, to Cost.
  tb().Next();
  EXPECT_EQ(d().DBEdit2->text().toStdString(), "0.13");
  EXPECT_EQ(d().DBEdit3->text().toStdString(), "11.63");
}

TEST_F(SavedDesignTest, ViewModeDisablesEditingButKeepsBrowsing) {
  const std::string path = SaveDesign("every.svi");
  // The second argument asks for view mode, in which the same window shows the structure and
  // refuses changes.
  d().LoadDesign(path, true);
  EXPECT_EQ(d().Mode(), TDesignerMode::View);
  EXPECT_EQ(d().OKBtn->text().toStdString(), "Done");
  EXPECT_EQ(d().StatusBar1->PanelText(0), "View mode");
  // The scratch table itself is read-only, so typing into the grid is stopped as well as the
  // buttons.
  EXPECT_TRUE(tb().ReadOnly());
  ASSERT_TRUE(d().SelectPage(1));
  for (QPushButton* b : {d().AddIndexBtn, d().DelIndexBtn, d().EditIndexBtn, d().shr1Btn, d().shl1Btn,
                         d().shrAllBtn, d().shlAllBtn, d().ShUpBtn, d().ShDnBtn, d().AddFldBtn, d().DelFldBtn,
                         d().FldUpBtn, d().FldDownBtn, d().BorrowBtn}) {
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  }
  // Position 1 is ByName. Its fields must still appear when it is chosen, although no button may
  // change them.
  d().IndexComboBox->setCurrentIndex(1);
  d().IndexComboBoxChange();
  EXPECT_EQ(Items(d().IndexListBox), (std::vector<std::string>{"Name", "Count"}));
  d().OKBtnClick();  // Done: nothing asked
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(d().ModalResult(), mrOk);
  // The next new design is editable again.
  d().LoadDesign("", false);
  // The read-only state belongs to the scratch table, which is used again, so loading a new design
  // has to take it back.
  EXPECT_FALSE(tb().ReadOnly());
  EXPECT_TRUE(d().AddFldBtn->isEnabled());
}

TEST_F(SavedDesignTest, RestructureModeOffersRestructureInsteadOfSave) {
  const std::string path = SaveDesign("every.svi");
  TSandrovel source;
  source.SetTableName(path);
  source.Open();
  d().LoadDesign(path, false);
  // The mode is set after the load, because a loaded design cannot be saved; this call is what
  // permits it again.
  d().SetRestructureMode(&source);
  EXPECT_EQ(d().Mode(), TDesignerMode::Restructure);
  EXPECT_EQ(d().OKBtn->text().toStdString(), "Restructure");
  EXPECT_FALSE(d().BorrowBtn->isEnabled());
  EXPECT_TRUE(d().AddFldBtn->isEnabled());
  // The designer keeps the address of the table and no copy, so the table must live as long as the
  // designer uses it.
  EXPECT_EQ(d().SourceTable(), &source);
  EXPECT_TRUE(d().CanSave());
  // The last record is the field Styled. Renaming it makes the design a changed one, without which
  // closing would ask nothing.
  tb().Last();
  tb().Edit();
  F("FieldName")->SetAsString("Styles");
  tb().Post();
  dialogs_.Answer(mrNo);
  // With the answer No the window may close and the table is left as it was.
  EXPECT_TRUE(d().TryClose(mrCancel));
  EXPECT_EQ(Message(0), "Restructure this table?");
  EXPECT_TRUE(dialogs_.opened.size() == 1);  // only the save of the design above
}

TEST_F(SavedDesignTest, ABorrowedDesignIsANewDesignToSave) {
  const std::string path = SaveDesign("every.svi");
  d().LoadDesign("", false);
  dialogs_.CancelOpen();
  d().BorrowBtnClick();
  EXPECT_TRUE(d().Changed());  // even with the dialog cancelled
  dialogs_.AnswerOpen(path);
  d().BorrowBtnClick();
  // A design can be borrowed from two kinds of table, while saving offers just the first of them.
  EXPECT_EQ(dialogs_.opened.back().Filter, "Sandrovel files (*.svi)|*.svi|Paradox files (*.db)|*.db");
  EXPECT_EQ(Rows().size(), Design().size());
  EXPECT_EQ(d().Mode(), TDesignerMode::Design);
  // This is the difference from LoadDesign() with the same path: the fields are taken over, but
  // the design stays a new one and gets its own file.
  EXPECT_TRUE(d().CanSave());
  EXPECT_TRUE(d().Changed());
  dialogs_.AnswerOpen(PathOf("copy.svi"));
  d().OKBtnClick();
  EXPECT_EQ(d().GetTableName(), PathOf("copy.svi"));
  TSandrovel copy;
  copy.SetTableName(PathOf("copy.svi"));
  copy.Open();
  EXPECT_EQ(copy.FieldCount(), static_cast<int>(Design().size()));
  // The primary index counts too: Id, ByName and ByStamp make three.
  EXPECT_EQ(copy.getIndexCount(), 3);
}

TEST_F(SavedDesignTest, ReplacingATableRemovesTheOldFileSetFirst) {
  const std::string path = SaveDesign("every.svi");
  // This file belongs to the large table and not to the small one made below, so it shows whether
  // the old set was removed.
  ASSERT_TRUE(fs::exists(PathOf("every.mc1")));
  d().LoadDesign("", false);
  Add({"Only", "Integer"});
  ASSERT_TRUE(d().SelectPage(1));
  Include("Only");
  // No: nothing changes.
  dialogs_.Answer(mrNo);
  EXPECT_FALSE(d().CreateNewTable(path));
  EXPECT_NE(Message(0).find(" already exists - do you want to replace the existing table?\r\n(Warning: all existing "
                            "data will be lost)"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(PathOf("every.mc1")));
  // Open elsewhere: the user is told and nothing is created.
  {
    // Holds the table open for the second attempt. The block ends before the third one, because
    // the open table would still stand in its way.
    TSandrovel open;
    open.SetTableName(path);
    open.Open();
    dialogs_.Answer(mrYes);
    EXPECT_FALSE(d().CreateNewTable(path));
    // Message 0 is the question of the first attempt, message 1 the same question again, and
    // message 2 the report that the table is in use.
    EXPECT_EQ(Message(2), "The table " + path + " is in use and cannot be replaced");
  }
  // Yes: the old set is gone, the new one stands alone.
  dialogs_.Answer(mrYes);
  EXPECT_TRUE(d().CreateNewTable(path));
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    // Collects all files with the name of the table, whatever their extension, so a file left from
    // the old set would show up in the comparison.
    if (entry.path().stem() == "every") files.insert(entry.path().extension().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{".svi", ".svd", ".ma1", ".ma2"}));
  TSandrovel table;
  table.SetTableName(path);
  table.Open();
  EXPECT_EQ(table.FieldCount(), 1);
}

TEST_F(DesignerTest, ADamagedTableIsReplacedByItsFileNames) {
  const std::string path = PathOf("broken.svi");
  // The memo field gives the table a .blb file beside its definition, which the replacing has to
  // remove too.
  MakeTable(path, {{"A", ftInteger, 0}, {"B", ftMemo, 0}});
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");  // the definition is cut to nothing useful
    // With this text as its definition the table cannot be opened, so its files cannot be learned
    // from it and have to be found by their names.
    std::fputs("junk", f);
    std::fclose(f);
  }
  Add({"Only", "Integer"});
  ASSERT_TRUE(d().SelectPage(1));
  Include("Only");
  dialogs_.Answer(mrYes);
  EXPECT_TRUE(d().CreateNewTable(path));
  // The new table has no memo field. A .blb file found here would be the old one.
  EXPECT_FALSE(fs::exists(PathOf("broken.blb")));
  TSandrovel table;
  table.SetTableName(path);
  table.Open();
  EXPECT_EQ(table.FieldCount(), 1);
}

TEST_F(DesignerTest, AnEmptySecondaryIndexStopsTheSaveWithItsMessage) {
  Add({"A", "Integer"});
  dialogs_.AnswerOpen(PathOf("t.svi"));
  // The index without a field is the primary one in this case; the same message speaks of every
  // index of the table.
  d().OKBtnClick();  // the primary index has no field
  EXPECT_EQ(Message(0), "Error on index: Primary key. Each table requires at least one index and each index must "
                        "contain at least one field");
  EXPECT_FALSE(fs::exists(PathOf("t.svi")));
  EXPECT_EQ(d().ModalResult(), mrNone);  // still open
}

TEST_F(DesignerTest, CloseQueryFlows) {
  Add({"A", "Integer"});
  ASSERT_TRUE(d().SelectPage(1));
  Include("A");
  // Cancel: the window stays.
  dialogs_.Answer(mrCancel);
  // The argument is the result with which the window would close; false means that it stays open.
  EXPECT_FALSE(d().TryClose(mrCancel));
  EXPECT_EQ(Message(0), "Save this table structure?");
  // Yes, then the file dialog cancelled: nothing saved, the design stays.
  dialogs_.Answer(mrYes);
  dialogs_.CancelOpen();
  EXPECT_FALSE(d().TryClose(mrCancel));
  // The design still counts as changed, so the next attempt to close asks again and the work is
  // not lost.
  EXPECT_TRUE(d().Changed());
  // Yes with a file: saved and closed.
  dialogs_.Answer(mrYes);
  dialogs_.AnswerOpen(PathOf("kept.svi"));
  EXPECT_TRUE(d().TryClose(mrCancel));
  // The name of the saved table is what a caller opens after the designer has closed.
  EXPECT_EQ(d().GetTableName(), PathOf("kept.svi"));
  EXPECT_TRUE(fs::exists(PathOf("kept.svi")));
  // No: closed, nothing to open.
  d().LoadDesign("", false);
  Add({"B", "Integer"});
  dialogs_.Answer(mrNo);
  EXPECT_TRUE(d().TryClose(mrCancel));
  // After No the name is empty, which tells a caller that there is no table to open.
  EXPECT_EQ(d().GetTableName(), "");
  // Unchanged: closes without a question.
  d().LoadDesign("", false);
  // Earlier steps have already shown dialogs, so the count is compared and not the list with an
  // empty one.
  const std::size_t asked = dialogs_.shown.size();
  d().CancelBtnClick();
  EXPECT_EQ(d().ModalResult(), mrCancel);
  EXPECT_EQ(dialogs_.shown.size(), asked);
  EXPECT_EQ(dialogs_.unanswered, 0);
}

TEST_F(DesignerTest, AFailedSaveFromOkLeavesTheWindowUsable) {
  Add({"A", "AutoInc"});
  Add({"B", "AutoInc"});  // the structure refuses a second auto-increment field
  ASSERT_TRUE(d().SelectPage(1));
  Include("A");
  dialogs_.AnswerOpen(PathOf("t.svi"));
  // Called directly, the handler lets the error of the save out as an exception.
  EXPECT_THROW(d().OKBtnClick(), std::exception);
  dialogs_.Answer(mrNo);
  // The design still counts as changed, so one question comes up, and No closes the window. The
  // failed save must not leave anything behind that swallows this first attempt.
  EXPECT_TRUE(d().TryClose(mrCancel));  // the first Cancel closes
}

// The grid refuses a name it already holds in another case, but a blank in front gets
// past it and is trimmed when the design is saved: a table of "Name" and "name" could
// never be opened, so the save is refused before any file is written or replaced.
TEST_F(DesignerTest, NamesThatDifferOnlyInCaseAreRefusedBeforeAnyFileIsWritten) {
  // Runs once with no file of that name and once with a table in the way, since the two take
  // different paths to the refusal.
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    const std::string path = PathOf("twins.svi");
    // One field and one record make the old table easy to tell from a replaced one, which would
    // have two fields and no record.
    if (existing) MakeTable(path, {{"Id", ftInteger, 0}}, {{"7"}});
    d().LoadDesign("", false);
    Add({"Name", "Integer"});
    // With its blank in front the name differs from "Name", so the grid's check lets it through.
    Add({" name", "Integer"});
    ToIndexPage();
    Include("Name");
    // Removes what the previous round has shown, so that the messages below belong to this save.
    dialogs_.shown.clear();
    dialogs_.AnswerOpen(path);
    dialogs_.Answer(mrYes);  // replace the existing table (not asked: the design is refused first)
    dialogs_.Answer(mrOk);
    // The button is pressed here instead of calling its handler, so the error is expected as a
    // message on the screen and not as an exception.
    d().OKBtn->click();
    std::vector<std::string> messages;
    for (const auto& shown : dialogs_.shown) messages.push_back(shown.text);
    const std::string refusal = "Duplicate field name 'name'";
    // With a table in the way two dialogs appear: the question whether to replace it, answered
    // Yes, and then the refusal. Without one the refusal stands alone.
    if (existing) {
      ASSERT_EQ(messages.size(), 2u);
      EXPECT_NE(messages[0].find(" already exists"), std::string::npos);
      EXPECT_EQ(messages[1], refusal);
      TSandrovel kept;
      kept.SetTableName(path);
      kept.Open();
      EXPECT_EQ(kept.FieldCount(), 1);
      // The record is still there although the answer was Yes, so the design was checked before
      // the old table was touched.
      EXPECT_EQ(kept.RecordCount(), 1);
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{refusal});
      EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(d().ModalResult(), mrNone);  // still open with the design
    EXPECT_EQ(d().GetTableName(), "");
    // The round without a table shows one dialog and leaves an answer in the queue, which the next
    // round would otherwise take for its own question.
    dialogs_.answers.clear();
  }
}

TEST_F(DesignerTest, ATableThatCannotBeLoadedEndsQuietlyWithNoName) {
  d().LoadDesign(PathOf("missing.svi"), true);
  // The empty name is the one sign of the failure, since no message is shown; a caller has to look
  // at it.
  EXPECT_EQ(d().GetTableName(), "");
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_TRUE(tb().IsEmpty());
  // The mode and its button text are set as asked even though there is nothing to show.
  EXPECT_EQ(d().Mode(), TDesignerMode::View);
  EXPECT_EQ(d().OKBtn->text().toStdString(), "Done");
}

TEST_F(DesignerTest, WithoutItsScratchTableTheDesignerReportsAndStaysUnusable) {
  const fs::path empty = dir_ / "empty";
  fs::create_directory(empty);
  // The constructor reports the missing scratch table in a dialog and throws nothing, so the
  // object exists and its methods can still be called.
  TTableDesigner lost(empty.string() + "/");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_NE(Message(0).find("__flds._sv"), std::string::npos) << Message(0);
  lost.LoadDesign("", false);  // does nothing
  // The call above must not try to work on a table that was not opened.
  EXPECT_FALSE(lost.FieldTb->Active());
}

// ---- the designer in the program ----

TEST_F(DesignerTest, ADesignedTableOpensInATableWindowWithItsFieldsAndIndexes) {
  TMainForm& main = Main();
  // The callback stands in for the user while the form is shown, and its return value is the
  // form's result. It is set before the menu command that opens the form.
  dialogs_.AnswerForm([&](TModalForm& form) {
    // The cast to a reference throws if some other form is shown, so a wrong form cannot pass
    // unnoticed.
    auto& designer = dynamic_cast<TTableDesigner&>(form);
    designer.show();
    Add({"CustNo", "Integer"});
    Add({"Company", "String", "30", true});
    Add({"Joined", "DateTime"});
    Add({"Notes", "Memo"});
    SaveShot(&designer, "TableDesigner_fields");
    EXPECT_TRUE(designer.SelectPage(1));
    Include("CustNo");
    dialogs_.inputAnswers.push_back("ByCompany");
    designer.AddIndexBtnClick();
    // Joined is included first and Company after it, which puts Company on top and gives the index
    // Company, Joined.
    Include("Joined");
    Include("Company");
    designer.IndexListBox->setCurrentRow(0);
    designer.IndexListBoxClick();
    SaveShot(&designer, "TableDesigner_indexes");
    // While the designer is shown, hints belong to its own status bar; after it has closed they
    // must go to the main window again, which is checked below.
    Application().SetHint("A hint while designing");
    EXPECT_EQ(designer.StatusBar1->PanelText(1), "A hint while designing");
    dialogs_.AnswerOpen(PathOf("designed.svi"));
    designer.OKBtnClick();
    return designer.ModalResult();
  });
  // Shows the designer, runs the callback above and then opens the saved table in a window of its
  // own.
  main.FileNewItemClick();
  Application().SetHint("The main window's hint again");
  EXPECT_EQ(main.StatusText(spHint), "The main window's hint again");
  ASSERT_EQ(main.TableWindows().size(), 1u);
  TMDIChild& child = *main.TableWindows().back();
  std::vector<std::string> fields;
  for (int i = 0; i < child.Sndvl->FieldCount(); ++i) fields.push_back(child.Sndvl->Fields()[i]->FieldName());
  EXPECT_EQ(fields, (std::vector<std::string>{"CustNo", "Company", "Joined", "Notes"}));
  EXPECT_TRUE(child.Sndvl->FieldByName("Company")->Required());
  TStringList names;
  child.Sndvl->ListIndexNames(names);
  // The list holds the primary index and ByCompany.
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names[1], "ByCompany");
  child.Sndvl->SetIndexName("ByCompany");
  // The fields are given as one text in which a semicolon follows each name, the last one
  // included.
  EXPECT_EQ(child.Sndvl->getIndexFields(), "Company;Joined;");
  Pump();
  SaveShot(&main, "TableDesigner_result");

  // View design of the open table: the same fields, nothing editable.
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& designer = dynamic_cast<TTableDesigner&>(form);
    EXPECT_EQ(designer.Mode(), TDesignerMode::View);
    // Rows() reads through the fixture's designer, which is also the one shown here. Moving
    // through the records is still possible in view mode.
    EXPECT_EQ(Rows().size(), 4u);
    designer.OKBtnClick();
    return designer.ModalResult();
  });
  child.ViewDesignItemClick();
  // Both menu commands showed the designer as a form: the first to create the table, the second to
  // view it.
  EXPECT_EQ(dialogs_.forms, (std::vector<std::string>{"TableDesigner", "TableDesigner"}));
  // Looking at the design of an open table must not open the table a second time.
  EXPECT_EQ(main.TableWindows().size(), 1u);
}

}  // namespace
