// The merge assistant headless: its pages worked through their controls, the dialog
// service scripted and a scripted Word 97 server answering the merge. Screenshots of
// the five pages go to the build folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "MergeTestSupport.h"
#include "docout/WPDatFile.h"
#include "docout/cvMrgDlg.h"
#include "docout/cvPrgFrm.h"
#include "platform/core/Application.h"
#include "platform/gui/ScriptedDialogService.h"
#include "platform/machine/MachineFolder.h"

using namespace merge_test;
using namespace ole_test;
using Lines = std::vector<std::string>;

namespace {

// Puts a zero byte after each character, which gives little-endian UTF-16 for plain ASCII: "ID"
// becomes 49 00 44 00. Characters above 0x7F would not be converted properly, so pass ASCII.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A Word 97 document whose merge reads the data source `source`.
std::string Word97Document(const std::string& source) {
  // The 33 filler bytes put the 16-bit text at an odd offset, so a reader that steps through the
  // file two bytes at a time from the start would miss it. The two zero bytes are one 16-bit
  // terminator, and the trailing z's show that the name has to end there and not at the end of the
  // file.
  return std::string(33, '\x01') + Utf16("SELECT * from") + Utf16(" " + source) + std::string(2, '\0') +
         std::string(30, 'z');
}
// A Word 95 document and a WordPerfect form naming their data sources.
std::string Word95Document(const std::string& source) {
  // The marker and the letters after it stay separate literals because a hex escape takes in as
  // many hex digits as follow: joined up, \x3B would swallow "abcdef". Eight bytes lie between the
  // marker and the name, and a single zero byte ends the name, which is 8-bit here.
  return std::string(40, 'x') + std::string("\xFF\x95\x80\x13\x3B", 5) + "abcdefgh" + source + std::string(1, '\0');
}
std::string WordPerfectForm(const std::string& sourceWithoutExt) {
  // The extension is appended here, so callers pass the bare path: "c:\data\club" is stored as
  // "c:\data\club.DAT". As in the Word 97 builder, the odd filler length leaves the 16-bit text
  // unaligned.
  return std::string(17, '\x02') + Utf16(sourceWithoutExt) + Utf16(".DAT") + std::string(4, '\0');
}

// The file that the Windows path `windowsPath` names on the machine's drives.
std::string OnMachine(const std::string& windowsPath) { return Machine().HostPath(windowsPath).string(); }

// Copies the list into a plain vector so that a whole list can be compared in one EXPECT_EQ, with
// the contents printed on a mismatch.
std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  return items;
}

std::string Text(const QLabel* label) { return label->text().toStdString(); }

std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

// Pending events are handled first so that outstanding layout and paint work is done before the
// widget is grabbed. A failed save is reported with the file name, but the test goes on.
void SaveShot(QWidget* widget, const std::string& name) {
  QApplication::processEvents();
  const std::string file = std::string(SV_SHOT_DIR) + "/" + name + ".png";
  EXPECT_TRUE(widget->grab().save(QString::fromStdString(file))) << file;
}

// The assistant on the people table, a Word 97 letter beside it.
class MergeDlgTest : public ::testing::Test {
 protected:
  // The letter names people.TXT beside it, but that file is not created here. Tests that need an
  // existing source write it themselves, with the header they want, before they move to the fields
  // page.
  MergeDlgTest() {
    people.ds.SetName("People");
    WriteBytes(dir / "letter.doc", Word97Document(dir / "people.TXT"));
    dlg.SetDataSet(&people.ds);
  }

  // Pages count from 0: word processor, document, fields, options, finish.
  int Page() const { return dlg.PageControl1->currentIndex(); }
  // Returns the texts of all messages shown since the test began, oldest first, so a check on the
  // latest one uses back().
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs.shown) texts.push_back(shown.text);
    return texts;
  }
  // From the first page to the fields page with Word 97 and document `doc` of type
  // `docType`.
  void ToFieldsPage(int docType, const std::string& doc) {
    // The kind of document is chosen before the name is typed because a click in RG2 empties
    // DocEdit. Arrival is not checked here: a rejected document leaves the dialog on page 1, so
    // callers that depend on the fields page assert Page() themselves.
    dlg.RG1->Button(wtWord97)->click();
    dlg.NextBtn->click();
    dlg.RG2->Button(docType)->click();
    dlg.DocEdit->setText(QString::fromStdString(doc));
    dlg.NextBtn->click();
  }

  // The order of these members matters. The pump takes the log of word and so must follow it, and
  // dlg comes last so that it is destroyed first, while the dataset, the dialog service and the
  // server it worked with still exist.
  Installed<Word97Server> word;
  RecordMessagePump pump{word->Log()};
  ScriptedDialogService dialogs;
  TempDir dir;
  People people{3};
  TwprDlg dlg;
};

}  // namespace

// A Word extension keeps Word 95 or Word 97 if one is already set and otherwise selects Word 97.
// The other names tried here, the empty one included, select WordPerfect. The case of the
// extension does not matter, and in "dir.doc/letter" the dot belongs to the folder, so that name
// has no extension.
TEST(MergeDlgComponentTest, DocNameChoosesTheWordProcessorByExtension) {
  const struct {
    TWprType before;
    const char* name;
    TWprType after;
  } cases[] = {
      {wtUnknown, "letter.dot", wtWord97},      {wtWordPerfect, "letter.DOT", wtWord97},
      {wtWord95, "letter.dot", wtWord95},       {wtWord97, "letter.doc", wtWord97},
      {wtWord95, "C:\\x\\letter.Doc", wtWord95}, {wtUnknown, "letter", wtWordPerfect},
      {wtWord97, "letter.frm", wtWordPerfect},  {wtWord95, "", wtWordPerfect},
      {wtUnknown, "dir.doc/letter", wtWordPerfect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMergeDlg merge;
    // Set before the name, because SetDocName takes the current word processor into account:
    // "letter.dot" gives Word 97 from wtUnknown but leaves Word 95 alone.
    merge.WordProcessor = c.before;
    merge.SetDocName(c.name);
    EXPECT_EQ(merge.WordProcessor, c.after);
    EXPECT_EQ(merge.DocName(), c.name);
  }
  TMergeDlg merge;
  // The version text is read-only in effect: setting it is accepted and ignored.
  merge.SetAbout("2.00");
  EXPECT_EQ(merge.About(), "1.00");
}

TEST_F(MergeDlgTest, UnknownBlocksNextAndTheFirstPageFollowsTheChoice) {
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Merge Assistant");
  EXPECT_EQ(dlg.size(), QSize(426, 323));
  EXPECT_FALSE(dlg.PriorBtn->isEnabled());
  SaveShot(&dlg, "merge_assistant_1_word_processor");
  // Nothing has been chosen yet, so the first page must refuse to go on and explain why.
  dlg.NextBtn->click();
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(Messages(), Lines{"You need to specify a word processor before proceeding.\n\r(Press the 'find' button "
                              "for the merge assistant to try and find one for you)"});
  EXPECT_EQ(dialogs.shown[0].type, mtInformation);

  // wtUnknown must stay the last case. It leaves the find button enabled for the step after the
  // loop, and Qt ignores click() on a disabled button.
  const struct {
    TWprType item;
    const char* hint;
    bool findEnabled;
  } cases[] = {{wtWord95, "Merge to Word 95", false},
               {wtWordPerfect, "Merge to WordPerfect", false},
               {wtWord97, "Merge to Word 97", false},
               {wtUnknown, "No word processor selected", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    dlg.RG1->Button(c.item)->click();
    EXPECT_EQ(dlg.FWprType, c.item);
    EXPECT_EQ(dlg.FindWPRBtn->isEnabled(), c.findEnabled);
    EXPECT_EQ(dlg.StatusBar1->toolTip().toStdString(), c.hint);
  }

  // Finding the word processor selects the one installed here.
  Installed<PerfectScriptServer> perfect;
  // Queues the reply to the "Located WordPerfect" message before the click that raises it. The
  // fixture has a Word 97 server installed too, so this also settles that WordPerfect is preferred
  // when both are present.
  dialogs.Answer(mrOk);
  dlg.FindWPRBtn->click();
  EXPECT_EQ(dlg.RG1->ItemIndex(), wtWordPerfect);
  EXPECT_EQ(dlg.FWprType, wtWordPerfect);
  EXPECT_EQ(Messages().back(), "Located WordPerfect");
  EXPECT_FALSE(dlg.FindWPRBtn->isEnabled());
  dlg.NextBtn->click();
  EXPECT_EQ(Page(), 1);
  EXPECT_TRUE(dlg.PriorBtn->isEnabled());
}

TEST_F(MergeDlgTest, TheDocumentPageEnablesItsControlsAndNeedsAnExistingFile) {
  dlg.RG1->Button(wtWord97)->click();
  dlg.NextBtn->click();
  SaveShot(&dlg, "merge_assistant_2_document");
  const struct {
    int item;
    bool enabled;
  } cases[] = {{dtNew, false}, {dtTemplate, true}, {dtOld, true}};
  // The text is put in before the click so that the empty field afterwards proves that choosing a
  // kind clears it, whether or not the kind takes a document name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    dlg.DocEdit->setText("x.doc");
    dlg.RG2->Button(c.item)->click();
    EXPECT_EQ(dlg.DocEdit->isEnabled(), c.enabled);
    EXPECT_EQ(dlg.DocSelectBtn->isEnabled(), c.enabled);
    EXPECT_TRUE(dlg.DocEdit->text().isEmpty());
  }

  // The browse filter follows the word processor and the kind of document.
  const struct {
    TWprType wp;
    int doc;
    const char* filter;
  } filters[] = {{wtWord97, dtOld, "word file (*.doc)|*.doc"},
                 {wtWord97, dtTemplate, "word template (*.dot)|*.dot"},
                 {wtWordPerfect, dtOld, "WP form file (*.frm)|*.frm"},
                 {wtWordPerfect, dtTemplate, "word perfect template (*.wpt)|*.wpt"}};
  // FWprType is set directly to save a trip back to the first page, which works because the filter
  // is worked out when the browse button is clicked. The scripted answer is the same file each
  // time: its extension need not match the filter, and it need not exist to land in DocEdit.
  for (const auto& f : filters) {
    dlg.FWprType = f.wp;
    dlg.RG2->Button(f.doc)->click();
    dialogs.AnswerOpen(dir / "chosen.doc");
    dlg.DocSelectBtn->click();
    EXPECT_EQ(dialogs.opened.back().Filter, f.filter);
    EXPECT_EQ(dlg.DocEdit->text().toStdString(), dir / "chosen.doc");
  }
  // The loop ends on WordPerfect, so Word 97 is put back for the checks below.
  dlg.FWprType = wtWord97;

  for (int item : {dtOld, dtTemplate}) {
    dlg.RG2->Button(item)->click();
    // Typed after the click on the kind, which would otherwise have cleared it.
    dlg.DocEdit->setText(QString::fromStdString(dir / "missing.doc"));
    dlg.NextBtn->click();
    EXPECT_EQ(Page(), 1);
    EXPECT_EQ(Messages().back(), "The document or template specified cannot be found");
    EXPECT_EQ(dialogs.shown.back().type, mtError);
  }
}

TEST_F(MergeDlgTest, PagesFollowNextAndPriorWithTheirCaptions) {
  // An existing document: every page in turn.
  WriteBytes(dir / "people.TXT", "ID,City\r\n");
  // The header of people.TXT, "ID,City", fills the selected list, which is shown sorted: City,
  // then ID.
  ToFieldsPage(dtOld, dir / "letter.doc");
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Merge Assistant [letter.doc]");
  EXPECT_EQ(dlg.SourceNameEdit->text().toStdString(), dir / "people.TXT");
  EXPECT_EQ(Items(dlg.SelLB), (Lines{"City", "ID"}));
  EXPECT_EQ(dlg.StatusPanels[1]->text().toStdString(), "letter.doc");
  SaveShot(&dlg, "merge_assistant_3_fields");
  dialogs.Answer(mrOk);  // "First Name" left out of the new source
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 3);
  EXPECT_EQ(dlg.NextBtn->text().toStdString(), "&Next >");
  EXPECT_EQ(dlg.StatusPanels[2]->text().toStdString(), "people.TXT");
  SaveShot(&dlg, "merge_assistant_4_options");
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(dlg.NextBtn->text().toStdString(), "&Finish");
  // The labels and status panels show bare file names without their folder, while SourceNameEdit
  // keeps the full path.
  EXPECT_EQ(Text(dlg.DocNameLabel), "MergeDocument: letter.doc");
  EXPECT_EQ(Text(dlg.SourceNameLabel), "Merge Data Source: people.TXT");
  EXPECT_EQ(Text(dlg.RecCountLabel), "Records inserted into data source: 3");
  EXPECT_EQ(Text(dlg.ResultLabel), "Merge assistant is ready to complete your merge - press 'Finish' to continue");
  // The word processor is already connected on arrival at the last page, before Finish is pressed.
  EXPECT_TRUE(dlg.FMerge->GetConnected());
  SaveShot(&dlg, "merge_assistant_5_finish");
  // With an existing document the way back passes through the options page: 4 to 3, 2, 1, 0. The
  // Next button must lose its "Finish" caption at the first step.
  for (int expected : {3, 2, 1, 0}) {
    dlg.PriorBtn->click();
    EXPECT_EQ(Page(), expected);
    EXPECT_EQ(dlg.NextBtn->text().toStdString(), "&Next >");
  }
  EXPECT_FALSE(dlg.PriorBtn->isEnabled());
  EXPECT_EQ(dialogs.unanswered, 0);
}

// The options page is index 3, so Next goes from 2 straight to 4 and Prior from 4 straight back to
// 2.
TEST_F(MergeDlgTest, ABlankDocumentSkipsTheOptionsPageBothWays) {
  ToFieldsPage(dtNew, "");
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Merge Assistant [New document]");
  EXPECT_EQ(dlg.StatusPanels[1]->text().toStdString(), "(no name)");
  // A blank document names no data source, so the test supplies one, together with the fields,
  // before Next can leave the page.
  dlg.SourceNameEdit->setText(QString::fromStdString(dir / "new.TXT"));
  dlg.ShrAllBtn->click();
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(Text(dlg.DocNameLabel), "MergeDocument: new document");
  EXPECT_EQ(Text(dlg.SourceNameLabel), "Merge Data Source: new.TXT");
  dlg.PriorBtn->click();
  EXPECT_EQ(Page(), 2);
}

TEST_F(MergeDlgTest, FieldListsMoveEntriesAndEnableTheirButtons) {
  ToFieldsPage(dtNew, "");
  // Display names of the fields that are not blobs, sorted.
  EXPECT_EQ(Items(dlg.AvLB), (Lines{"Amount", "City", "First Name", "ID"}));
  EXPECT_EQ(dlg.DataSetCB->currentText().toStdString(), "People");
  // Packs the enabled state of the four buttons into one string in the order >, >>, <, <<, so that
  // a single comparison checks them all. "0100" means that only >> can be pressed.
  const auto buttons = [&] {
    return std::string(dlg.Shr1Btn->isEnabled() ? "1" : "0") + (dlg.ShrAllBtn->isEnabled() ? "1" : "0") +
           (dlg.Shl1Btn->isEnabled() ? "1" : "0") + (dlg.ShlAllBtn->isEnabled() ? "1" : "0");
  };
  EXPECT_EQ(buttons(), "0100");  // nothing selected; > 1, >> 1, < 0, << 0

  // Row numbers refer to the sorted list: 0 Amount, 1 City, 2 First Name, 3 ID.
  dlg.AvLB->setCurrentRow(1);  // City
  EXPECT_EQ(buttons(), "1100");
  // Moving right copies the entry: City stays in the available list and turns grey. The copy also
  // becomes the current entry of the source list, which is what enables the < button.
  dlg.Shr1Btn->click();
  EXPECT_EQ(Items(dlg.SelLB), Lines{"City"});
  EXPECT_EQ(dlg.SelLB->currentRow(), 0);
  EXPECT_EQ(buttons(), "0111");  // City is in the source already
  const QColor grey(0x80, 0x80, 0x80);
  EXPECT_EQ(dlg.AvLB->item(1)->foreground().color(), grey);
  EXPECT_NE(dlg.AvLB->item(0)->foreground().color(), grey);

  // A double click adds a field only once.
  dlg.AvLB->setCurrentRow(3);
  // The signal is emitted directly, so no mouse events or visible window are needed. The second
  // one finds ID already in the source list and must change nothing.
  emit dlg.AvLB->itemDoubleClicked(dlg.AvLB->item(3));
  emit dlg.AvLB->itemDoubleClicked(dlg.AvLB->item(3));
  EXPECT_EQ(Items(dlg.SelLB), (Lines{"City", "ID"}));

  // Removing selects the entry now at its place, or the last.
  dlg.SelLB->setCurrentRow(0);
  // City is removed from row 0, ID moves up into that row and becomes current. Removing ID as well
  // empties the list, which disables both left buttons, while > is enabled again because the
  // current available entry, ID, is no longer in the source.
  dlg.Shl1Btn->click();
  EXPECT_EQ(Items(dlg.SelLB), Lines{"ID"});
  EXPECT_EQ(dlg.SelLB->currentRow(), 0);
  emit dlg.SelLB->itemDoubleClicked(dlg.SelLB->item(0));
  EXPECT_TRUE(Items(dlg.SelLB).empty());
  EXPECT_EQ(buttons(), "1100");

  dlg.ShrAllBtn->click();
  EXPECT_EQ(Items(dlg.SelLB), Items(dlg.AvLB));
  dlg.ShlAllBtn->click();
  EXPECT_TRUE(Items(dlg.SelLB).empty());

  // A source entry the dataset lacks is red while the source is to be rewritten, grey
  // otherwise; it cannot be moved back.
  dlg.SelLB->addItem("Fax");
  // An entry added straight to the widget bypasses the dialog's own handlers, so the colours and
  // buttons have to be updated by an explicit call. Unticking RefreshCB further down recolours the
  // list by itself.
  dlg.SelLB->setCurrentRow(0);
  dlg.UpdateFieldButtons();
  EXPECT_EQ(dlg.SelLB->item(0)->foreground().color(), QColor(255, 0, 0));
  EXPECT_FALSE(dlg.Shl1Btn->isEnabled());
  dlg.RefreshCB->setChecked(false);
  EXPECT_EQ(dlg.SelLB->item(0)->foreground().color(), grey);
}

// The cases build on one another, so their order matters. The field list is still empty from the
// first case when the second clears the source name, yet the message is about the source: that
// check comes before the one on the fields.
TEST_F(MergeDlgTest, LeavingTheFieldsPageChecksTheSourceAndItsFields) {
  WriteBytes(dir / "people.TXT", "ID,\"First Name\",Fax\r\n");
  ToFieldsPage(dtOld, dir / "letter.doc");
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(Items(dlg.SelLB), (Lines{"Fax", "First Name", "ID"}));
  const struct {
    const char* what;
    std::function<void()> set;
    std::string error;
  } cases[] = {
      {"no fields", [&] { dlg.ShlAllBtn->click(); }, "No fields have been specified for the merge source file."},
      {"no source", [&] { dlg.SourceNameEdit->clear(); }, "No source file for this merge has been specified."},
      {"fields the dataset lacks",
       [&] {
         // ID is a field of the dataset and so is missing from the message. Fax and Zip are not,
         // and they are listed together, joined by " ; ".
         dlg.SourceNameEdit->setText(QString::fromStdString(dir / "other.TXT"));
         dlg.SelLB->addItem("Fax");
         dlg.SelLB->addItem("Zip");
         dlg.SelLB->addItem("ID");
         dlg.UpdateFieldButtons();
       },
       "Fax ; Zip is/are not valid field/s for the selected dataset."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    dlg.NextBtn->click();
    EXPECT_EQ(Page(), 2);
    EXPECT_EQ(Messages().back(), c.error);
  }
  // Fields of the existing source left out: a warning each, then on.
  dlg.ShlAllBtn->click();
  // Row 3 is ID, now the one field chosen. The letter's own source also had First Name and Fax,
  // hence two warnings and two queued answers, although the source name typed by now is other.TXT.
  dlg.AvLB->setCurrentRow(3);  // ID
  dlg.Shr1Btn->click();
  dialogs.Answer(mrOk);
  dialogs.Answer(mrOk);
  // Remembers how many messages came earlier, so that the errors from the cases above are not
  // counted as warnings.
  const std::size_t before = dialogs.shown.size();
  dlg.NextBtn->click();
  EXPECT_EQ(Page(), 3);
  ASSERT_EQ(dialogs.shown.size(), before + 2);
  const Lines messages = Messages();
  // Each warning is searched for among the new messages, so the test does not depend on the order
  // in which they appear.
  for (const char* name : {"First Name", "Fax"})
    EXPECT_NE(std::find(messages.begin() + before, messages.end(),
                        "Warning. The field " + std::string(name) +
                            " in the existing data source has been omitted from the new data source. This could "
                            "cause the merge to fail"),
              messages.end());
  EXPECT_EQ(dialogs.shown.back().type, mtWarning);
  EXPECT_EQ(dialogs.shown.back().type, mtWarning);
}

TEST_F(MergeDlgTest, OptionsFollowTheDestinationAndTheRangeTakesNoLetters) {
  WriteBytes(dir / "people.TXT", "ID\r\n");
  ToFieldsPage(dtOld, dir / "letter.doc");
  // ID is the whole header of the old source and is still selected, so no field is left out and no
  // warning needs an answer.
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 3);
  // Keep running follows the destination: off and locked for data only, on and free to change for
  // printing, on and locked for preview. Preview is last, so it is the destination in force for
  // the merge options checked below.
  const struct {
    int dest;
    bool shown, keepRunning, keepEnabled;
  } cases[] = {{umoDataOnly, false, false, false}, {umoPrint, true, true, true}, {umoPreview, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest);
    dlg.DestRG->Button(c.dest)->click();
    // The dialog itself is not shown in this test, so isVisible() would be false for every
    // control. isHidden() tells whether the control was explicitly hidden.
    EXPECT_EQ(!dlg.MergeOptionsGB->isHidden(), c.shown);
    EXPECT_EQ(!dlg.ReportStyleLabel->isHidden(), c.shown);
    EXPECT_EQ(!dlg.PageBreakCB->isHidden(), c.shown);
    EXPECT_EQ(dlg.KeepRunningCB->isChecked(), c.keepRunning);
    EXPECT_EQ(dlg.KeepRunningCB->isEnabled(), c.keepEnabled);
  }

  // Digits and the hyphen get through, letters are dropped. In "3q4567" the q is dropped and the
  // field is full after four characters, so the 7 is lost as well.
  QTest::keyClicks(dlg.FromEdit, "a1Z-x2");
  EXPECT_EQ(dlg.FromEdit->text().toStdString(), "1-2");
  dlg.FromEdit->clear();
  QTest::keyClicks(dlg.FromEdit, "2");
  QTest::keyClicks(dlg.ToEdit, "3q4567");
  EXPECT_EQ(dlg.ToEdit->text().toStdString(), "3456");
  dlg.ToEdit->setText("3");
  EXPECT_TRUE(dlg.MergeAllRB->isChecked());
  // The focus event is sent by hand because a window that is not shown cannot take the keyboard
  // focus. Entering a range field is what switches from all records to the selected range.
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(dlg.ToEdit, &focus);
  EXPECT_TRUE(dlg.MergeSelectedRB->isChecked());

  dlg.PageBreakCB->setChecked(true);
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(dlg.FMerge->MergeStartRecord, 2);
  EXPECT_EQ(dlg.FMerge->MergeEndRecord, 3);
  // Each option has its own origin: keep running from the preview destination, no page break from
  // the box just ticked, the record restriction from the selected range. Blank line suppression
  // was not touched, so it is on by default.
  EXPECT_TRUE(dlg.FMerge->MergeOptions() ==
              (TWprMergeOptions{moKeepRunning, moNoPageBreak, moSuppressBlankLines, moRestrictRecords}));
  EXPECT_EQ(dlg.FMerge->SourceType(), stRefreshed);
  // The range 2 to 3 limits the merge and not the file: all three records are still written to the
  // source.
  EXPECT_EQ(ReadBytes(dir / "people.TXT"), "ID\r\n1\r\n2\r\n3\r\n");

  // A range that is no number stops on the options page.
  dlg.PriorBtn->click();
  // The hyphen is a permitted key, so a user could type "1-2". It is rejected on Next, when the
  // text has to become a number.
  dlg.FromEdit->setText("1-2");
  dlg.NextBtn->click();
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(dialogs.shown.back().type, mtError);
}

TEST_F(MergeDlgTest, ASourceTheDocumentDoesNotNameIsTheOneTheUserGives) {
  WriteBytes(dir / "nosource.doc", "no merge here");
  // Queued for the warning that appears on the way to the fields page. The warning does not stop
  // the user from getting there.
  dialogs.Answer(mrOk);
  ToFieldsPage(dtOld, dir / "nosource.doc");
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(Messages().back(), "Merge assistant was unable to determine a data source file for this merge document");
  EXPECT_FALSE(dlg.RefreshCB->isChecked());
  dlg.SourceNameEdit->setText(QString::fromStdString(dir / "mine.TXT"));
  EXPECT_TRUE(dlg.RefreshCB->isChecked());  // a file that does not exist is to be written
  dlg.ShrAllBtn->click();
  dlg.NextBtn->click();
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(dlg.FMerge->SourceName(), dir / "mine.TXT");
  EXPECT_EQ(ReadBytes(dir / "mine.TXT").substr(0, 26), "Amount,City,\"First Name\",I");
}

// The folder "missing" is not created, so opening the file for writing fails. A new document has
// no options page, so the source is written on leaving the fields page; that is where the dialog
// stays, with no connection made to the word processor.
TEST_F(MergeDlgTest, ASourceThatCannotBeWrittenStopsOnItsPage) {
  ToFieldsPage(dtNew, "");
  const std::string source = dir / "missing/new.TXT";
  dlg.SourceNameEdit->setText(QString::fromStdString(source));
  dlg.ShrAllBtn->click();
  dlg.NextBtn->click();
  EXPECT_EQ(Page(), 2);
  EXPECT_EQ(Messages().back(), "Unable to write the merge data source " + source);
  EXPECT_FALSE(dlg.FMerge->GetConnected());
}

// The progress window while the source is written: shown above 100 records only, and
// its Cancel stops the writing at the next progress call.
TEST(MergeDlgProgressTest, ShownAboveAHundredRecordsAndCancelStopsTheWriting) {
  // 100 and 101 sit on either side of the limit. A cancelled run still reaches the record label,
  // which then reads -1 instead of a count.
  const struct {
    int records;
    bool cancel;
    bool shown;
    std::string count;
  } cases[] = {{100, false, false, "100"}, {101, false, true, "101"}, {101, true, true, "-1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + (c.cancel ? " cancelled" : ""));
    Installed<Word97Server> word;
    ScriptedDialogService dialogs;
    TempDir dir;
    People people(c.records);
    TwprDlg dlg;
    dlg.SetDataSet(&people.ds);
    bool shown = false;
    int calls = 0;
    // The hook belongs to the application, not to this test. The replacement refers to locals of
    // this loop pass, so the old hook must be restored before the pass ends. The checks before
    // that point are EXPECTs, which do not return early and skip the restore.
    const auto previous = Application().OnProcessMessages;
    // The user presses Cancel while the records are being written.
    Application().OnProcessMessages = [&] {
      auto* progress = dlg.findChild<TProgressForm*>();
      // The hook may run when the progress window does not exist or is not yet visible, and such
      // calls do not count.
      if (progress == nullptr || !progress->isVisible()) return;
      if (!shown) SaveShot(progress, "merge_progress");
      shown = true;
      EXPECT_EQ(progress->windowTitle().toStdString(), "Data source progress....");
      // Cancel is pressed on the second call that sees the window, by which time it has been up
      // for at least one earlier call. The counter advances in the cancelling case alone because
      // && stops at a false left side.
      if (c.cancel && ++calls == 2) progress->BitBtn1->click();
    };
    dlg.RG1->Button(wtWord97)->click();
    dlg.NextBtn->click();
    dlg.RG2->Button(dtNew)->click();
    dlg.NextBtn->click();
    dlg.SourceNameEdit->setText(QString::fromStdString(dir / "s.TXT"));
    dlg.ShrAllBtn->click();
    dlg.NextBtn->click();
    Application().OnProcessMessages = previous;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Text(dlg.RecCountLabel), "Records inserted into data source: " + c.count);
    EXPECT_EQ(dlg.findChild<TProgressForm*>(), nullptr);
  }
}

TEST_F(MergeDlgTest, FinishMergesAndExecuteTakesBackTheChoices) {
  TMergeDlg merge;
  merge.DataSet = &people.ds;
  merge.SetDocName(dir / "letter.doc");
  EXPECT_EQ(merge.WordProcessor, wtWord97);
  WriteBytes(dir / "people.TXT", "ID\r\n");
  // The handler stands in for the user while Execute has the form open. The form must already hold
  // the component's word processor and document; four clicks on Next lead from page 0 to page 4,
  // and the fifth is Finish. The cast throws if some other form is opened.
  dialogs.AnswerForm([&](TModalForm& form) {
    auto& d = dynamic_cast<TwprDlg&>(form);
    EXPECT_EQ(d.RG1->ItemIndex(), wtWord97);
    EXPECT_EQ(d.DocEdit->text().toStdString(), dir / "letter.doc");
    d.NextBtn->click();
    d.NextBtn->click();
    d.NextBtn->click();
    d.NextBtn->click();
    EXPECT_EQ(d.NextBtn->text().toStdString(), "&Finish");
    d.NextBtn->click();
    return mrOk;
  });
  merge.Execute();
  EXPECT_EQ(dialogs.forms, Lines{"wprDlg"});
  EXPECT_EQ(merge.DataSet, &people.ds);
  EXPECT_EQ(merge.DataSetName, "");
  EXPECT_EQ(merge.DocName(), dir / "letter.doc");
  // The server's log is the proof that Finish really ran the merge and did not merely close the
  // form.
  const Lines calls = word->Log().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Word.ActiveDocument.MailMerge.Execute()"), calls.end());

  // A cancelled assistant leaves the component as it was.
  merge.DataSet = nullptr;
  // The component's dataset was set to null just before, so a cancelled run that still copied the
  // form's state back would show up as a changed pointer.
  dialogs.AnswerForm([](TModalForm& form) {
    dynamic_cast<TwprDlg&>(form).BitBtn4->click();
    return mrCancel;
  });
  merge.Execute();
  EXPECT_EQ(merge.DataSet, nullptr);
}

TEST_F(MergeDlgTest, DataSetsComeFromTheEventOrElseFromTheComponent) {
  People other(1);
  other.ds.SetName("Other");
  other.ds.FindField("City")->SetDisplayLabel("Town");
  std::vector<std::string> asked;
  // The assistant repeats this call until more is set to false. A call that yields no dataset adds
  // no entry but does not end the round, so three calls give two entries. When the name is left
  // empty, as in the third call, the dataset's own name is used.
  dlg.FOnNeedDataSet = [&](TWprDocType docType, const std::string& docName, std::string& name, TDataSet*& dataSet,
                           bool& more) {
    asked.push_back(std::to_string(docType) + " " + docName + (more ? " more" : ""));
    if (asked.size() == 1) {
      dataSet = &people.ds;
      name = "Customers";
    } else if (asked.size() == 2) {
      dataSet = nullptr;  // nothing this time
    } else {
      dataSet = &other.ds;
      more = false;
    }
  };
  ToFieldsPage(dtNew, "");
  ASSERT_EQ(Page(), 2);
  // The two spaces surround the document name, which is empty for a new document.
  EXPECT_EQ(asked, (Lines{"1  more", "1  more", "1  more"}));
  ASSERT_EQ(dlg.DataSetCB->count(), 2);
  EXPECT_EQ(dlg.DataSetCB->itemText(0).toStdString(), "Customers");
  EXPECT_EQ(dlg.DataSetCB->itemText(1).toStdString(), "Other");
  EXPECT_EQ(dlg.FDataSet, &people.ds);
  // Choosing another entry switches the dataset and refills the available fields. City is labelled
  // Town in this one, so it sorts last.
  dlg.DataSetCB->setCurrentIndex(1);
  EXPECT_EQ(dlg.FDataSet, &other.ds);
  EXPECT_EQ(Items(dlg.AvLB), (Lines{"Amount", "First Name", "ID", "Town"}));

  // The chosen set's display names become its field names for the merge.
  dlg.ShrAllBtn->click();
  dlg.SourceNameEdit->setText(QString::fromStdString(dir / "o.TXT"));
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 4);
  // The order is that of the sorted display names, translated one by one: First Name becomes Name
  // and Town becomes City.
  EXPECT_EQ(Items(dlg.FMerge->Fields()), (Lines{"Amount", "Name", "ID", "City"}));
  EXPECT_EQ(dlg.FMerge->DataSet(), &other.ds);

  // Without the event the component's dataset is the one entry, under its name.
  TwprDlg plain;
  plain.SetDataSet(&other.ds);
  // The name set on the dialog takes precedence over the dataset's own name, "Other".
  plain.FDataSetName = "Given";
  plain.FillDataSets();
  ASSERT_EQ(plain.DataSetCB->count(), 1);
  EXPECT_EQ(plain.DataSetCB->itemText(0).toStdString(), "Given");
}

TEST_F(MergeDlgTest, ANewWordPerfectDocumentIsLeftToTheUsersMergeDialog) {
  Installed<PerfectScriptServer> perfect;
  // ToFieldsPage would choose Word 97, so the steps are written out here.
  dlg.RG1->Button(wtWordPerfect)->click();
  dlg.NextBtn->click();
  dlg.RG2->Button(dtNew)->click();
  dlg.NextBtn->click();
  dlg.SourceNameEdit->setText(QString::fromStdString(dir / "club.DAT"));
  dlg.ShrAllBtn->click();
  dlg.NextBtn->click();
  // If a page refused to go on, the last message shown is printed with the failure, since it
  // normally states the reason.
  ASSERT_EQ(Page(), 4) << (Messages().empty() ? "" : Messages().back());
  EXPECT_EQ(Text(dlg.DocNameLabel), "MergeDocument: new document");
  EXPECT_EQ(Text(dlg.SourceNameLabel), "Merge Data Source: club.DAT");
  EXPECT_EQ(Text(dlg.ResultLabel),
            "To create a new merge form in WordPerfect you must do this manually and then select the data source. "
            "Merge assistant will open the WP merge dialog for you now.");
  EXPECT_EQ(dlg.StatusBar1->toolTip().toStdString(), "Merge to WordPerfect");
}

// Documents that name their data source with a drive, worked through the assistant: the
// source is found on the machine's drives and its fields listed, the source's name shown
// as the document has it; a drive the machine does not map finds nothing and warns.
TEST(MergeDlgDriveTest, TheDocumentPageFindsASourceNamedWithADrive) {
  TemporaryMachineFolder machine;
  machine->MapDrive('D', "drive_d");
  TempDir dir;
  std::filesystem::create_directories(OnMachine("C:\\data"));
  std::filesystem::create_directories(OnMachine("D:\\merge"));
  // The letter case of the folders and files differs on purpose from that in the documents, for
  // example C:\DATA\People.TXT against data/people.TXT, so the lookup has to ignore case.
  WriteBytes(OnMachine("C:\\data") + "/people.TXT", "ID,\"First Name\"\r\n");
  WriteBytes(OnMachine("D:\\merge") + "/Club.TXT", "Member,Fee\r\n");
  // Lies in the document's own folder, for the case with a bare name: "beside.TXT" is looked up
  // there and shown with its full path.
  WriteBytes(dir / "beside.TXT", "City\r\n");
  {
    TWPDatFile file;
    // Written through the real file class, so the WordPerfect case reads its field names from a
    // genuine data file and not from text. It is closed before the assistant opens it.
    file.CreateDatFile(OnMachine("C:\\data") + "/club.DAT", 2);
    file.WriteFieldNames("Member;Fee", 2);
    file.Close();
  }
  const std::string warning = "Merge assistant was unable to determine a data source file for this merge document";
  const struct {
    const char* what;
    TWprType type;
    std::string document;
    std::string source;  // SourceNameEdit afterwards
    Lines fields;        // SelLB afterwards
    bool warned;
  } cases[] = {
      {"Word 95, drive C:", wtWord95, Word95Document("C:\\DATA\\People.TXT"), "C:\\DATA\\People.TXT",
       {"First Name", "ID"}, false},
      {"Word 95, a drive the machine lacks", wtWord95, Word95Document("Q:\\data\\people.TXT"), "", {}, true},
      {"Word 97, drive D:", wtWord97, Word97Document("D:\\merge\\club.TXT"), "D:\\merge\\club.TXT",
       {"Fee", "Member"}, false},
      {"Word 97, a bare name", wtWord97, Word97Document("beside.TXT"), dir / "beside.TXT", {"City"}, false},
      {"Word 97, a drive the machine lacks", wtWord97, Word97Document("Q:\\people.TXT"), "", {}, true},
      {"WordPerfect, drive C:", wtWordPerfect, WordPerfectForm("c:\\data\\club"), "c:\\data\\club.DAT",
       {"Fee", "Member"}, false},
      {"WordPerfect, a drive the machine lacks", wtWordPerfect, WordPerfectForm("Q:\\club"), "", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh service for each case, so that the messages counted below belong to that case alone.
    ScriptedDialogService dialogs;
    People people(3);
    people.ds.SetName("People");
    TwprDlg dlg;
    dlg.SetDataSet(&people.ds);
    const std::string doc = dir / (c.type == wtWordPerfect ? "form.frm" : "letter.doc");
    WriteBytes(doc, c.document);
    dlg.RG1->Button(c.type)->click();
    dlg.NextBtn->click();
    dlg.DocEdit->setText(QString::fromStdString(doc));
    // An answer is queued just for the cases that must warn. The others must show no message at
    // all, which is checked at the end of the pass.
    if (c.warned) dialogs.Answer(mrOk);
    dlg.NextBtn->click();
    ASSERT_EQ(dlg.PageControl1->currentIndex(), 2);
    EXPECT_EQ(dlg.SourceNameEdit->text().toStdString(), c.source);
    EXPECT_EQ(Items(dlg.SelLB), c.fields);
    // A source that was found is marked for rewriting. Without one there is no file to refresh,
    // and the box stays clear.
    EXPECT_EQ(dlg.RefreshCB->isChecked(), !c.warned);
    if (c.warned) {
      ASSERT_EQ(dialogs.shown.size(), 1u);
      EXPECT_EQ(dialogs.shown[0].text, warning);
    } else {
      EXPECT_TRUE(dialogs.shown.empty());
    }
    if (c.type == wtWordPerfect && !c.warned) SaveShot(&dlg, "merge_assistant_3_fields_drive_source");
  }
}

// The whole merge of a Word 97 letter whose source lies on drive C:: the refreshed source
// is written there, and the word processor is told the document's own name for it.
TEST_F(MergeDlgTest, ASourceNamedWithADriveIsRewrittenThereAndMerged) {
  TemporaryMachineFolder machine;
  std::filesystem::create_directories(OnMachine("C:\\Data"));
  const std::string host = OnMachine("C:\\Data") + "/people.TXT";
  WriteBytes(host, "ID,\"First Name\"\r\n");
  WriteBytes(dir / "letter.doc", Word97Document("C:\\data\\people.TXT"));
  ToFieldsPage(dtOld, dir / "letter.doc");
  ASSERT_EQ(Page(), 2);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(dlg.SourceNameEdit->text().toStdString(), "C:\\data\\people.TXT");
  // Both fields of the old source are still selected, so the page is left without a warning.
  dlg.NextBtn->click();
  dlg.NextBtn->click();
  ASSERT_EQ(Page(), 4);
  EXPECT_EQ(Text(dlg.SourceNameLabel), "Merge Data Source: people.TXT");
  EXPECT_EQ(Text(dlg.RecCountLabel), "Records inserted into data source: 3");
  // The columns now follow the sorted field list, so First Name comes before ID although the old
  // header had them the other way round. Text values are quoted and numbers are not.
  EXPECT_EQ(ReadBytes(host), "\"First Name\",ID\r\n\"Name 1\",1\r\n\"Name 2\",2\r\n\"Name 3\",3\r\n");
  dlg.NextBtn->click();  // Finish
  const Lines calls = word->Log().Calls();
  // The path passed on is the one with the drive letter, as the document has it, and not the host
  // path that the file was written to.
  for (const char* call : {"Word.ActiveDocument.MailMerge.OpenDataSource(&\"C:\\data\\people.TXT\")",
                           "Word.ActiveDocument.MailMerge.Execute()"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  // No second source was written beside the letter.
  EXPECT_EQ(dir.Entries(), Lines{"letter.doc"});
  EXPECT_EQ(dialogs.unanswered, 0);
}
