// Restructuring an open table through the designer and the conversion guide: records
// survive the usual design changes, a cancelled guide or a failed replacement step
// keeps the old table, a leftover temporary set is removed first, lost records and
// values that cannot be converted are asked about, a temporary table that cannot be
// made is reported with its file and reason, and the table window's entry frees its
// bookmarks. Also the designer's Paradox design loader on a table written by pxlib.
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestSupport.h"
#include "ParadoxFixture.h"
#include "app/table/Childwin.h"
#include "app/main/Main.h"
#include "app/designer/Restructure.h"
#include "app/designer/TbDesigner.h"
#include "app/designer/Warning.h"
#include "app/convert/datawiz.h"
#include "app/table/control.h"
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
    tools_.Designer = designer_.get();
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

// A run killed while it wrote the temporary definition leaves a set the engine cannot
// read, so cannot delete: the next restructure removes it by its names.
TEST_F(RestructureTest, ALeftoverWithAnUnreadableDefinitionIsRemovedByItsNames) {
  const fs::path temp = RestructureTempPath(source_);
  std::ofstream(temp, std::ios::binary) << "cut short";
  std::ofstream(fs::path(temp).replace_extension(".svd"), std::ios::binary) << "stale";
  AddField("Note", "String", "10");
  AnswerGuide(true);
  EXPECT_TRUE(d().RestructureTable()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(Records({"Id", "Name", "City", "Score", "Note"}),
            (std::vector<std::string>{"1|Ann|Oslo|1.5|", "2|Bob|Oslo|2.5|", "3|Cy|Rome|3.5|"}));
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

// The copy's writes wait in memory for its close. A close that cannot write them ends the
// restructure as not done, although the copy run itself reported every record copied:
// the old table stays whole and the unfinished copy goes. (The engine library has its
// own file layer, out of a test double's reach: the process's file size limit makes the
// copy's writes fail, from the end of the copy run until the restructure is over.)
TEST_F(RestructureTest, ACopyWhoseWritesFailAtItsCloseKeepsTheOldTable) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  AddField("Note", "String", "10");
  dialogs_.AnswerForm([this, &before](TModalForm& form) {
    auto& guide = dynamic_cast<TDataConvertForm&>(form);
    guide.findChild<QPushButton*>(QStringLiteral("NextBtn"))->click();
    dialogs_.Answer(mrOk);
    guide.findChild<QPushButton*>(QStringLiteral("FinishBtn"))->click();
    rlimit small = before;
    small.rlim_cur = 64;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    return guide.ModalResult();
  });
  const bool done = d().RestructureTable();
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(done);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Restructure complete\n\rErrors detected = 0\n\rRecords inserted = 3",
                                                  "Unable to complete restructure.\r\nRestructure aborted"}));
  ASSERT_TRUE(table_.Active());
  EXPECT_EQ(table_.FieldCount(), 4);
  EXPECT_EQ(Records({"Id", "Name", "City", "Score"}), kOriginal);
  EXPECT_FALSE(TempSetExists());
  EXPECT_FALSE(BackupSetExists());
  EXPECT_TRUE(d().Changed());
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
  tools_.Designer = designer_.get();
  ASSERT_EQ(TableDesigner, designer_.get());
  table_.Close();
  Main().OpenTableWindow(source_);
  Pump();
  TMDIChild& w = *Main().TableWindows().back();
  w.Sndvl->First();
  TStringList bookmarks;
  bookmarks.AddObject("first", new TBookmarkObject(w.Sndvl->GetBookmark()));
  w.SetBookmarks(bookmarks);
  std::size_t bookmarksWhenShown = 99;
  dialogs_.AnswerForm([&](TModalForm& form) {
    bookmarksWhenShown = static_cast<std::size_t>(w.Bookmarks().Count());
    EXPECT_EQ(&form, designer_.get());
    return mrCancel;
  });
  w.RestructureItemClick();
  EXPECT_EQ(bookmarksWhenShown, 0u);
  EXPECT_EQ(d().Mode(), TDesignerMode::Restructure);
  EXPECT_EQ(d().SourceTable(), w.Sndvl.get());
}

// ---- through the table window's Restructure command ----

// The table shown in a table window (the fixture's own dataset closed first).
TMDIChild& OpenInWindow(RestructureTest& t, TMainForm& main, const std::string& path) {
  t.table_.Close();
  main.OpenTableWindow(path);
  return *main.TableWindows().back();
}

// Name becomes an Integer field and the user maps it onto itself on the guide's mapping
// page (shown red): none of its texts converts. The table is replaced only when the user
// says so; No keeps the old table as it was and the designer open.
TEST_F(RestructureTest, ValuesThatCannotBeConvertedAreAskedAboutBeforeTheTableIsReplaced) {
  struct Case {
    TModalResult answer;
    std::vector<std::string> messages;
    TFieldType nameType;
    std::vector<std::string> names;  // "(null)" for a null value
  };
  const std::string complete = "Restructure complete\n\rErrors detected = 3\n\rRecords inserted = 3";
  const std::string question =
      "3 values could not be converted to the new field types and would be left empty.\r\nReplace the table "
      "anyway?";
  const Case cases[] = {
      {mrNo, {complete, question, "Unable to complete restructure.\r\nRestructure aborted"}, ftString,
       {"Ann", "Bob", "Cy"}},
      {mrYes, {complete, question}, ftInteger, {"(null)", "(null)", "(null)"}},
  };
  ASSERT_EQ(TableDesigner, designer_.get());
  TMDIChild& w = OpenInWindow(*this, Main(), source_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dialogs_.shown.clear();
    bool closedByOk = false;
    dialogs_.AnswerForm([&](TModalForm& form) {
      auto& designer = dynamic_cast<TTableDesigner&>(form);
      GoToField("Name");
      tb().Edit();
      tb().FieldByName("FieldType")->SetAsString("Integer");
      tb().Post();
      dialogs_.AnswerForm([&](TModalForm& guideForm) {
        auto& guide = dynamic_cast<TDataConvertForm&>(guideForm);
        auto* map = guide.findChild<QTableWidget*>(QStringLiteral("SG1"));
        for (int row = 0; row < map->rowCount(); ++row) {
          if (map->item(row, 1)->text() == QStringLiteral("Name")) map->setCurrentCell(row, 0);
        }
        EXPECT_EQ(map->item(map->currentRow(), 0)->text().toStdString(), "no field");
        guide.findChild<QComboBox*>(QStringLiteral("CB1"))->setCurrentText(QStringLiteral("Name"));
        EXPECT_EQ(map->item(map->currentRow(), 0)->text().toStdString(), "Name");
        guide.findChild<QPushButton*>(QStringLiteral("NextBtn"))->click();
        dialogs_.Answer(mrOk);
        dialogs_.Answer(c.answer);
        dialogs_.Answer(mrOk);
        guide.findChild<QPushButton*>(QStringLiteral("FinishBtn"))->click();
        return guide.ModalResult();
      });
      designer.OKBtn->click();
      closedByOk = designer.ModalResult() == mrOk;
      // Left open: the user cancels it without restructuring.
      return closedByOk ? mrOk : mrCancel;
    });
    w.RestructureItemClick();
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(closedByOk, c.answer == mrYes);
    ASSERT_TRUE(w.Sndvl->Active());
    EXPECT_EQ(w.Sndvl->FieldByName("Name")->DataType(), c.nameType);
    std::vector<std::string> names;
    for (w.Sndvl->First(); !w.Sndvl->Eof(); w.Sndvl->Next()) {
      TField* name = w.Sndvl->FieldByName("Name");
      names.push_back(name->IsNull() ? "(null)" : name->AsString());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_FALSE(TempSetExists());
    if (c.answer == mrNo && dialogs_.shown.size() > 1) {
      SaveMessageShot(dialogs_.shown[1], "quellant_restructure_unconverted_question");
    }
  }
}

// A temporary table the engine cannot make is told in the restructure's own words, with
// the file and the reason, and nothing of it is left; the table and the designer stay.
TEST_F(RestructureTest, ATemporaryTableThatCannotBeMadeIsToldWithTheFileAndTheReason) {
  struct Case {
    const char* taken;  // the name of the temporary set a folder takes
  };
  const Case cases[] = {{"__@@tmp.svd"}, {"__@@tmp.ma1"}};
  ASSERT_EQ(TableDesigner, designer_.get());
  TMDIChild& w = OpenInWindow(*this, Main(), source_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    const fs::path taken = dir_ / c.taken;
    fs::create_directory(taken);
    dialogs_.shown.clear();
    dialogs_.AnswerForm([&](TModalForm& form) {
      auto& designer = dynamic_cast<TTableDesigner&>(form);
      AddField("Note", "String", "10");
      dialogs_.Answer(mrOk);
      designer.OKBtn->click();
      EXPECT_EQ(designer.ModalResult(), mrNone);  // the designer stays open
      EXPECT_TRUE(designer.Changed());
      return mrCancel;
    });
    w.RestructureItemClick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Unable to create temporary file for restructure.\r\nOpen " + taken.string() +
                                 ": Is a directory\r\nRestructure aborted");
    EXPECT_EQ(dialogs_.shown[0].type, mtError);
    EXPECT_TRUE(dialogs_.forms.size() >= 1 && dialogs_.forms.back() == "TableDesigner");  // no guide
    EXPECT_FALSE(TempSetExists());
    EXPECT_TRUE(fs::is_directory(taken));
    ASSERT_TRUE(w.Sndvl->Active());
    EXPECT_EQ(w.Sndvl->FieldCount(), 4);
    EXPECT_EQ(w.Sndvl->RecordCount(), 3);
    if (c.taken == cases[0].taken) SaveMessageShot(dialogs_.shown[0], "quellant_restructure_no_temporary_table");
    fs::remove(taken);
  }
}

// A folder the user cannot write to: the temporary table's definition cannot be made.
// (The superuser may write anywhere, so this only runs for other users.)
TEST_F(RestructureTest, ATemporaryTableInAFolderThatCannotBeWrittenIsToldWithTheReason) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write to any folder";
  ASSERT_EQ(TableDesigner, designer_.get());
  TMDIChild& w = OpenInWindow(*this, Main(), source_);
  fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  dialogs_.AnswerForm([&](TModalForm& form) {
    auto& designer = dynamic_cast<TTableDesigner&>(form);
    AddField("Note", "String", "10");
    dialogs_.Answer(mrOk);
    designer.OKBtn->click();
    return mrCancel;
  });
  w.RestructureItemClick();
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to create temporary file for restructure.\r\nOpen " +
                                                 RestructureTempPath(source_) +
                                                 ": Permission denied\r\nRestructure aborted"});
  EXPECT_EQ(w.Sndvl->FieldCount(), 4);
  EXPECT_EQ(w.Sndvl->RecordCount(), 3);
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
