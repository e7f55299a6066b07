// Restructuring an open table through the designer and the conversion guide: records
// survive the usual design changes, a cancelled guide or a failed replacement step
// keeps the old table, a leftover temporary set is removed first, lost records are
// asked about, and the table window's entry frees its bookmarks. Also the designer's
// Paradox design loader on a table written by pxlib.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestSupport.h"
#include "ParadoxFixture.h"
#include "app/Childwin.h"
#include "app/Main.h"
#include "app/Restructure.h"
#include "app/TbDesigner.h"
#include "app/Warning.h"
#include "app/datawiz.h"
#include "app/control.h"
#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "platform/db/Field.h"
#include "tests/support/TableDesign.h"
#include "tools/DemoTables.h"

namespace fs = std::filesystem;

namespace {

class RestructureTest : public AppWindowTest {
 public:
  void SetUp() override {
    AppWindowTest::SetUp();
    MakeScratchTable(dir_.string());
    designer_ = std::make_unique<TTableDesigner>(dir_.string() + "/");
    source_ = PathOf("people.svi");
    MakeTable(source_, {{"Id", ftInteger, 0}, {"Name", ftString, 20}, {"City", ftString, 20}, {"Score", ftFloat, 0}},
              {{"1", "Ann", "Oslo", "1.5"}, {"2", "Bob", "Oslo", "2.5"}, {"3", "Cy", "Rome", "3.5"}});
    table_.SetTableName(source_);
    table_.Open();
    designer_->LoadDesign(source_, false);
    designer_->SetRestructureMode(&table_);
  }
  void TearDown() override {
    designer_.reset();
    table_.Close();
    AppWindowTest::TearDown();
  }
  TTableDesigner& d() { return *designer_; }
  TSandrovel& tb() { return *d().FieldTb; }

  // Answers the next guide by walking to its last page and pressing Finish (the
  // completion message answered with OK, then `next` queued for the question that may
  // follow), or by cancelling it.
  void AnswerGuide(bool finish, TModalResult next = mrNone) {
    dialogs_.AnswerForm([this, finish, next](TModalForm& form) {
      auto& guide = dynamic_cast<TDataConvertForm&>(form);
      caption_ = guide.windowTitle().toStdString();
      if (!finish) {
        SaveShot(&guide, "DataConvertForm_restructure");
        guide.CancelClick();
        return guide.ModalResult();
      }
      guide.findChild<QPushButton*>(QStringLiteral("NextBtn"))->click();
      dialogs_.Answer(mrOk);
      if (next != mrNone) dialogs_.Answer(next);
      guide.findChild<QPushButton*>(QStringLiteral("FinishBtn"))->click();
      return guide.ModalResult();
    });
  }
  // Goes to the design row of field name.
  void GoToField(const std::string& name) {
    for (tb().First(); !tb().Eof(); tb().Next()) {
      if (tb().FieldByName("FieldName")->AsString() == name) return;
    }
    FAIL() << name;
  }
  void AddField(const std::string& name, const std::string& type, const std::string& size = "") {
    tb().Append();
    tb().FieldByName("FieldName")->SetAsString(name);
    tb().FieldByName("FieldType")->SetAsString(type);
    if (!size.empty()) tb().FieldByName("FieldSize")->SetAsString(size);
    tb().Post();
  }
  // The records of the table now under source_ as "Id|Name|..." lines, fields by name.
  std::vector<std::string> Records(const std::vector<std::string>& fields) {
    std::vector<std::string> lines;
    for (table_.First(); !table_.Eof(); table_.Next()) {
      std::string line;
      for (const std::string& f : fields) line += (line.empty() ? "" : "|") + table_.FieldByName(f)->AsString();
      lines.push_back(line);
    }
    return lines;
  }
  bool TempSetExists() const { return fs::exists(RestructureTempPath(source_)); }
  bool BackupSetExists() const { return fs::exists(RestructureBackupPath(source_)); }

  std::unique_ptr<TTableDesigner> designer_;
  std::string source_;
  TSandrovel table_;
  std::string caption_;
};

// A table whose Amount is a real (R) field, made through the engine's own creation call,
// with one record.
void MakeRealTable(const std::string& path) {
  sv_test::TableDesign design;
  design.Field("Id", 'I').Field("Amount", 'R').Index("", {1});
  sv_test::CreateTable(path, design);
  TSandrovel table;
  table.SetTableName(path);
  table.Open();
  table.Append();
  table.FieldByName("Id")->SetAsInteger(1);
  table.FieldByName("Amount")->SetAsFloat(2.25);
  table.Post();
}

// The engine's type letters of an open table's fields, in order.
std::string Letters(TSandrovel& table) {
  std::string letters;
  for (int i = 0; i < table.FieldCount(); ++i) {
    std::int32_t offset = 0, size = 0;
    char letter = '?';
    DLL_FieldInfo(table.EngineHandle(), i, &offset, &size, &letter);
    letters += letter;
  }
  return letters;
}

const std::vector<std::string> kOriginal = {"1|Ann|Oslo|1.5", "2|Bob|Oslo|2.5", "3|Cy|Rome|3.5"};

// Each design change keeps every record with its values in the fields that stay.
TEST_F(RestructureTest, RecordsSurviveTheUsualDesignChanges) {
  struct Case {
    const char* what;
    std::function<void(RestructureTest&)> change;
    std::vector<std::string> fields;
    std::vector<std::string> expected;
  };
  // The changes build on one another: each starts from the table the one before left.
  const std::vector<Case> cases = {
      {"add a field", [](RestructureTest& t) { t.AddField("Note", "String", "10"); },
       {"Id", "Name", "City", "Score", "Note"},
       {"1|Ann|Oslo|1.5|", "2|Bob|Oslo|2.5|", "3|Cy|Rome|3.5|"}},
      {"drop a field",
       [](RestructureTest& t) {
         t.GoToField("City");
         t.tb().Delete();
       },
       {"Id", "Name", "Score", "Note"},
       {"1|Ann|1.5|", "2|Bob|2.5|", "3|Cy|3.5|"}},
      {"change a size",
       [](RestructureTest& t) {
         t.GoToField("Name");
         t.tb().Edit();
         t.tb().FieldByName("FieldSize")->SetAsString("2");
         t.tb().Post();
       },
       {"Id", "Name", "Score", "Note"},
       {"1|An|1.5|", "2|Bo|2.5|", "3|Cy|3.5|"}},
      {"add an index", [](RestructureTest& t) { t.d().AddIndexEntry("ByName", {"Name"}); },
       {"Id", "Name", "Score", "Note"},
       {"1|An|1.5|", "2|Bo|2.5|", "3|Cy|3.5|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d().LoadDesign(source_, false);
    d().SetRestructureMode(&table_);
    c.change(*this);
    AnswerGuide(true);
    EXPECT_TRUE(d().RestructureTable()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(caption_, "Restrucure of table people.svi");
    ASSERT_TRUE(table_.Active());
    EXPECT_EQ(table_.FieldCount(), static_cast<int>(c.fields.size()));
    EXPECT_EQ(Records(c.fields), c.expected);
    EXPECT_FALSE(TempSetExists());
    EXPECT_FALSE(BackupSetExists());
    EXPECT_FALSE(d().Changed());
  }
  // The last change's index is on the table.
  table_.SetIndexName("ByName");
  table_.Last();
  EXPECT_EQ(table_.FieldByName("Name")->AsString(), "Cy");
}

TEST_F(RestructureTest, ACancelledGuideKeepsTheOldTableAndLeavesTheTemporarySet) {
  AddField("Note", "String", "10");
  AnswerGuide(false);
  EXPECT_FALSE(d().RestructureTable());
  EXPECT_EQ(Messages().back(), "Unable to complete restructure.\r\nRestructure aborted");
  EXPECT_EQ(table_.FieldCount(), 4);
  EXPECT_EQ(Records({"Id", "Name", "City", "Score"}), kOriginal);
  EXPECT_TRUE(TempSetExists());  // removed by the next restructure
  EXPECT_TRUE(d().Changed());    // the designer stays open with the design
}

TEST_F(RestructureTest, ALeftoverTemporarySetIsRemovedFirstAndTheTempLiesBesideTheTable) {
  EXPECT_EQ(fs::path(RestructureTempPath(source_)).parent_path(), fs::path(source_).parent_path());
  MakeTable(RestructureTempPath(source_), {{"Other", ftInteger, 0}}, {{"7"}});
  AddField("Note", "String", "10");
  AnswerGuide(true);
  EXPECT_TRUE(d().RestructureTable()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Records({"Id", "Name", "Note"}), (std::vector<std::string>{"1|Ann|", "2|Bob|", "3|Cy|"}));
  EXPECT_FALSE(TempSetExists());
}

TEST_F(RestructureTest, ALeftoverThatCannotBeRemovedStopsBeforeAnythingIsMade) {
  MakeTable(RestructureTempPath(source_), {{"Other", ftInteger, 0}});
  d().FileOps = [](TTableFileOp, const std::string&, const std::string&) { return -1; };
  EXPECT_FALSE(d().RestructureTable());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to create temporary file for restructure.\r\nRestructure aborted"});
  EXPECT_TRUE(dialogs_.forms.empty());
}

// A failure at any step of the replacement leaves the original records under the
// table's name and no temporary or backup set behind.
TEST_F(RestructureTest, AFailedReplacementStepKeepsTheOriginalRecords) {
  struct Case {
    const char* what;
    TTableFileOp op;
    std::string first;  // "source", "temp" or "backup": the set the failing call names
  };
  const Case cases[] = {
      {"renaming the table to the backup", tfRename, "source"},
      {"renaming the new set into place", tfRename, "temp"},
      {"deleting the backup", tfDelete, "backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string failing = c.first == "source" ? source_
                                : c.first == "temp" ? RestructureTempPath(source_)
                                                    : RestructureBackupPath(source_);
    d().FileOps = [&](TTableFileOp op, const std::string& path, const std::string& second) {
      if (op == c.op && path == failing) return -1;
      return TableFileOperation(op, path, second);
    };
    d().LoadDesign(source_, false);
    d().SetRestructureMode(&table_);
    AddField("Note", "String", "10");
    dialogs_.shown.clear();
    AnswerGuide(true);
    EXPECT_FALSE(d().RestructureTable());
    EXPECT_EQ(Messages().back(), "Unable to complete restructure.\r\nRestructure aborted");
    ASSERT_TRUE(table_.Active());
    EXPECT_EQ(table_.FieldCount(), 4);
    EXPECT_EQ(Records({"Id", "Name", "City", "Score"}), kOriginal);
    EXPECT_FALSE(TempSetExists());
    EXPECT_FALSE(BackupSetExists());
  }
}

// A new key on City cannot take both Oslo records: one is lost, and the user decides.
TEST_F(RestructureTest, LostRecordsAreAskedAboutAndNoKeepsTheOldTable) {
  struct Case {
    TModalResult answer;
    bool done;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {mrNo, false, {"Ann|Oslo", "Bob|Oslo", "Cy|Rome"}},
      {mrYes, true, {"Ann|Oslo", "Cy|Rome"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.done);
    d().LoadDesign(source_, false);
    d().SetRestructureMode(&table_);
    GoToField("Id");
    tb().Delete();
    // The primary entry, emptied by the drop, becomes the City key.
    ASSERT_TRUE(d().SelectPage(1));
    d().IndexComboBox->setCurrentIndex(0);
    d().IndexComboBoxChange();
    for (int i = 0; i < d().FieldListBox->count(); ++i) {
      if (d().FieldListBox->item(i)->text() == QStringLiteral("City")) d().FieldListBox->setCurrentRow(i);
    }
    d().shr1BtnClick();
    ASSERT_EQ(d().IndexEntries()[0].Fields, std::vector<std::string>{"City"});
    ASSERT_TRUE(d().SelectPage(0));
    dialogs_.shown.clear();
    AnswerGuide(true, c.answer);
    EXPECT_EQ(d().RestructureTable(), c.done);
    const auto messages = Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[1], "1 record could not be copied to the restructured table.\r\nReplace the table anyway?");
    EXPECT_EQ(Records({"Name", "City"}), c.expected);
    EXPECT_FALSE(TempSetExists());
  }
}

TEST_F(RestructureTest, TheEntryFreesTheWindowsBookmarksFirst) {
  designer_.reset();
  designer_ = std::make_unique<TTableDesigner>(dir_.string() + "/");
  ASSERT_EQ(TableDesigner, designer_.get());
  table_.Close();
  Main().OpenTableWindow(source_);
  Pump();
  TMDIChild& w = *Main().TableWindows().back();
  w.Sndvl->First();
  w.BookmarkList->AddObject("first", new TBookmarkObject(w.Sndvl->GetBookmark()));
  std::size_t bookmarksWhenShown = 99;
  dialogs_.AnswerForm([&](TModalForm& form) {
    bookmarksWhenShown = static_cast<std::size_t>(w.BookmarkList->Count());
    EXPECT_EQ(&form, designer_.get());
    return mrCancel;
  });
  w.RestructureItemClick();
  EXPECT_EQ(bookmarksWhenShown, 0u);
  EXPECT_EQ(d().Mode(), TDesignerMode::Restructure);
  EXPECT_EQ(d().SourceTable(), w.Sndvl.get());
}

// A real field reaches the designer as Float and the restructured table stores it as F.
TEST_F(RestructureTest, RealFieldsBecomeFloatFields) {
  table_.Close();
  source_ = PathOf("real.svi");
  MakeRealTable(source_);
  table_.SetTableName(source_);
  table_.Open();
  d().LoadDesign(source_, false);
  d().SetRestructureMode(&table_);
  ASSERT_EQ(Letters(table_), "IR");
  GoToField("Amount");
  EXPECT_EQ(tb().FieldByName("FieldType")->AsString(), "Float");
  AddField("Note", "String", "10");
  AnswerGuide(true);
  ASSERT_TRUE(d().RestructureTable()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Records({"Id", "Amount"}), std::vector<std::string>{"1|2.25"});
  EXPECT_EQ(Letters(table_), "IFS");
}

// ---- the Paradox design loader ----

TEST_F(RestructureTest, AParadoxDesignLoadsWithWarningsAndItsKeyWithoutTheSmallint) {
  const std::string px = WritePeopleTable(PathOf("px"));
  std::vector<std::string> listed;
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& list = dynamic_cast<TBDEWarningForm&>(form);
    for (int i = 0; i < list.LB1->count(); ++i) listed.push_back(list.LB1->item(i)->text().toStdString());
    SaveShot(&list, "BDEWarningForm_paradox");
    return mrOk;
  });
  d().LoadDesign("", false);
  dialogs_.AnswerOpen(px);
  d().BorrowBtnClick();
  EXPECT_EQ(listed, (std::vector<std::string>{"Warning - field Id is not a valid Sandrovel field type",
                                              "Warning - field Id excluded from index "}));
  std::vector<std::string> rows;
  for (tb().First(); !tb().Eof(); tb().Next()) {
    rows.push_back(tb().FieldByName("FieldName")->AsString() + ":" + tb().FieldByName("FieldType")->AsString());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Name:String", "Born:DateTime", "Notes:Memo", "Amount:Float"}));
  ASSERT_EQ(d().IndexEntries().size(), 2u);
  EXPECT_EQ(d().IndexEntries()[0].Fields, std::vector<std::string>{"Name"});
  EXPECT_EQ(d().IndexEntries()[1].Name, "Born");
  EXPECT_TRUE(d().Changed());
  EXPECT_TRUE(d().CanSave());
}

TEST_F(RestructureTest, AParadoxTableWithoutUsableIndexesGetsTheEmptyPrimaryKey) {
  const std::string px = WritePeopleTable(PathOf("px"), false);
  // Without the key in its header the table has no index at all.
  {
    std::fstream file(px, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0x23);
    file.put('\0');
  }
  std::vector<std::string> listed;
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& list = dynamic_cast<TBDEWarningForm&>(form);
    for (int i = 0; i < list.LB1->count(); ++i) listed.push_back(list.LB1->item(i)->text().toStdString());
    return mrOk;
  });
  d().LoadDesign(px, false);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back(), "This table does not contain any indexes");
  ASSERT_EQ(d().IndexEntries().size(), 1u);
  EXPECT_EQ(d().IndexEntries()[0].Name, "PrimaryKey");
  EXPECT_TRUE(d().IndexEntries()[0].Fields.empty());
}

// A damaged ".DB" ends the load quietly and gives the cursor back.
TEST_F(RestructureTest, AFileTheParadoxLoaderRefusesEndsTheLoadWithTheNormalCursor) {
  std::ofstream(PathOf("junk.db"), std::ios::binary) << std::string(300, 'x');
  d().LoadDesign(PathOf("junk.db"), false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(d().GetTableName(), "");
  EXPECT_TRUE(dialogs_.forms.empty());
}

}  // namespace
