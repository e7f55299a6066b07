// The main window's two Print Special commands on real tables: the mail merge of a demo
// table through the assistant into a scripted Word 97 server, and the RTF document of
// the active table window handed to the shell, and the number texts both of them write.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "AppTestSupport.h"
#include "MergeTestSupport.h"
#include "app/table/Childwin.h"
#include "component/Sandrovel.h"
#include "docout/cvMrgDlg.h"
#include "platform/db/Field.h"
#include "tools/DemoTables.h"

using namespace merge_test;
using namespace ole_test;
using Lines = std::vector<std::string>;

namespace {

// A Word 97 document whose merge reads the data source `source`.
std::string Word97Document(const std::string& source) {
  std::string text = std::string(33, '\x01');
  for (char c : "SELECT * from " + source) text += std::string{c, '\0'};
  return text + std::string(2, '\0') + std::string(30, 'z');
}

class PrintSpecialTest : public AppWindowTest {
 protected:
  int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
  // Answers the next merge assistant: Word 97, the existing letter `doc`, every field of
  // the table, the default options, Finish; atFields runs on the fields page and
  // atFinish on the last page before Finish is pressed.
  void AnswerMergeAssistant(const std::string& doc, std::function<void(TwprDlg&)> atFields = {},
                            std::function<void(TwprDlg&)> atFinish = {}) {
    dialogs_.AnswerForm([doc, atFields, atFinish](TModalForm& form) {
      auto& d = dynamic_cast<TwprDlg&>(form);
      d.RG1->Button(wtWord97)->click();
      d.NextBtn->click();
      d.DocEdit->setText(QString::fromStdString(doc));
      d.NextBtn->click();
      if (atFields) atFields(d);
      d.ShrAllBtn->click();
      d.NextBtn->click();
      d.NextBtn->click();
      if (atFinish) atFinish(d);
      d.NextBtn->click();  // Finish
      return mrOk;
    });
  }
};

}  // namespace

TEST_F(PrintSpecialTest, MailMergeOfADemoTableWritesItsSourceAndMergesEveryRecord) {
  MakeDemoTables(dir_.string());
  Installed<Word97Server> word;
  TMainForm& main = Main();
  main.OpenTableWindow(PathOf("customer.svi"));
  TMDIChild* child = main.ActiveChild();
  ASSERT_NE(child, nullptr);
  // A letter whose data source holds two of the table's fields so far.
  const std::string source = PathOf("customers.TXT");
  WriteBytes(source, "CustNo,Company\r\n");
  WriteBytes(PathOf("letter.doc"), Word97Document(source));
  AnswerMergeAssistant(
      PathOf("letter.doc"), [&](TwprDlg& d) { EXPECT_EQ(d.SourceNameEdit->text().toStdString(), source); },
      [](TwprDlg& d) { SaveShot(&d, "merge_assistant_demo_table_finish"); });
  main.MailMergeItem->trigger();
  EXPECT_EQ(dialogs_.forms, Lines{"wprDlg"});
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  ASSERT_NE(main.MergeDlg1, nullptr);
  EXPECT_EQ(main.MergeDlg1->DataSet, child->Sndvl.get());

  // A header line and one line per record, the fields in the lists' sorted order.
  const std::string written = ReadBytes(source);
  EXPECT_EQ(LineCount(written), child->Sndvl->RecordCount() + 1);
  EXPECT_EQ(written.substr(0, written.find("\r\n")), "Addr1,City,Company,Contact,Country,CustNo,LastInvoiceDate,Phone");
  const Lines calls = word->Log().Calls();
  const auto has = [&calls](const std::string& line) { return std::find(calls.begin(), calls.end(), line) != calls.end(); };
  EXPECT_TRUE(has("Word.ActiveDocument.MailMerge.OpenDataSource(&\"" + source + "\")"));
  EXPECT_TRUE(has("Word.ActiveDocument.MailMerge.Execute()"));
  for (const std::string& line : calls) EXPECT_EQ(line.find("FirstRecord"), std::string::npos) << line;
}

TEST_F(PrintSpecialTest, PrintViaWordProcessorWritesTheActiveGridAndKeepsTheRecord) {
  const std::string table = MakeSampleTable("sample.svi");
  CallLog log;
  RecordingShell shell(log, dir_.string() + "/");
  TMainForm& main = Main();
  main.OpenTableWindow(table);
  TMDIChild* child = main.ActiveChild();
  ASSERT_NE(child, nullptr);
  child->Sndvl->First();
  child->Sndvl->Next();
  ASSERT_EQ(child->Sndvl->FieldByName("CustNo")->AsString(), "1002");

  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });  // page setup cancelled
  main.PrintRTFItem->trigger();
  EXPECT_EQ(dialogs_.forms, Lines{"PageSetupDialog"});
  EXPECT_TRUE(Messages().empty());
  const std::string file = PathOf("$quellant.rtf");
  const std::string rtf = ReadBytes(file);
  EXPECT_NE(rtf.find("{\\info{\\title " + file + "}}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\plain \\b\\f2 Sndvl \\par}}"), std::string::npos);
  for (const char* cell : {"1001", "Aster Tools", "Turku"})
    EXPECT_NE(rtf.find(std::string("{\\plain \\f1 ") + cell + "}\\cell"), std::string::npos) << cell;
  EXPECT_EQ(log.Calls(), Lines{"shell ShellExecute(0, \"open\", \"" + file + "\", \"\", \"\", 1)"});
  EXPECT_EQ(child->Sndvl->FieldByName("CustNo")->AsString(), "1002");

  // The file cannot be saved: the message, nothing launched, the record kept.
  log.Clear();
  std::filesystem::create_directory(PathOf("$quellant.rtf.d"));
  RecordingShell missing(log, PathOf("gone") + "/");
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });
  dialogs_.Answer(mrOk);
  main.PrintRTFItem->trigger();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Not able to create a table output file " + PathOf("gone") +
                               "/$quellant.rtf. Check the file is not already opened by a word processor");
  EXPECT_TRUE(log.Calls().empty());
  EXPECT_EQ(child->Sndvl->FieldByName("CustNo")->AsString(), "1002");
}

// Float and currency values whose 16th significant digit is an exact half reach the RTF
// document and the merge data source rounded away from zero at the 15th, as the grid
// shows them.
TEST_F(PrintSpecialTest, TheRTFDocumentAndTheMergeSourceRoundHalvesAwayFromZero) {
  const std::vector<Lines>& shown = kHalvesShown;
  TMainForm& main = Main();
  main.OpenTableWindow(MakeHalvesTable());
  ASSERT_NE(main.ActiveChild(), nullptr);

  CallLog log;
  RecordingShell shell(log, dir_.string() + "/");
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });  // page setup cancelled
  main.PrintRTFItem->trigger();
  const std::string rtf = ReadBytes(PathOf("$quellant.rtf"));
  for (const Lines& row : shown)
    for (const std::string& value : row)
      EXPECT_NE(rtf.find("{\\plain \\f1 " + value + "}\\cell"), std::string::npos) << value;

  Installed<Word97Server> word;
  const std::string source = PathOf("halves.TXT");
  WriteBytes(source, "Id\r\n");
  WriteBytes(PathOf("letter.doc"), Word97Document(source));
  AnswerMergeAssistant(PathOf("letter.doc"));
  main.MailMergeItem->trigger();
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  std::string expected = "Cost,Id,Price\r\n";
  for (int r = 0; r < 4; ++r) expected += shown[r][1] + "," + std::to_string(r + 1) + "," + shown[r][0] + "\r\n";
  EXPECT_EQ(ReadBytes(source), expected);
}
