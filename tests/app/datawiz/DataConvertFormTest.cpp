// The conversion guide's window, headless: the page sequence and button enabling of each
// mode, the format choices, the width grid, the mapping page with its mismatch marks, the
// Finish of each mode with the scripted dialogs answering, and screenshots of the pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <filesystem>

#include "ConvertTestSupport.h"
#include "app/convert/datawiz.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/ScriptedDialogService.h"

namespace convert_test {
namespace {

// Drives the conversion guide through its child widgets, found by object name, and compares pages,
// button states, status texts, grid cells, written files and inserted records with fixed
// expectations. Each fixture opens its tables first; a test then sets a guide up for text import,
// table import or export, and clicks through it. Answers for dialogs are queued in dialogs_ before
// the click on Finish that needs them, since the click returns with the work done. This text holds
// a header line and five records, some with values that do not convert.
const char* const kPeopleText =
    "Id,Name,Born,Amount\r\n"
    "1,Ann,12/25/1999,\"$1,234.50\"\r\n"
    "2,Bob,12/25,7\r\n"
    "3,Cy,1/2/2000,abc\r\n"
    "4,Dee,1/1/2000,1\r\n"
    "5,Eve,3/4/1850,2\r\n";

// people_ points into tables_, so it is valid only until the base TearDown. The fixture's helpers
// are static and take the guide as an argument, because a test may hold more than one.
class ConvertForm : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    people_ = &MakeTable("people", {{"Id", 'I'}, {"Name", 'S', 10}, {"Born", 'D'}, {"Amount", 'C'}});
  }

  // A missing widget or one of another type is reported by name, but null is still returned and
  // the callers here dereference it, so a renamed widget ends in a crash just after that message.
  template <typename W>
  static W* Find(const TDataConvertForm& form, const char* name) {
    W* widget = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static std::string Status(const TDataConvertForm& form) {
    return QStringToAnsi(Find<QStatusBar>(form, "StatusBar1")->currentMessage());
  }
  // Prior, Next and Finish enabled, as "PNF" letters ("-" for disabled).
  static std::string Buttons(const TDataConvertForm& form) {
    std::string s;
    s += Find<QPushButton>(form, "PriorBtn")->isEnabled() ? 'P' : '-';
    s += Find<QPushButton>(form, "NextBtn")->isEnabled() ? 'N' : '-';
    s += Find<QPushButton>(form, "FinishBtn")->isEnabled() ? 'F' : '-';
    return s;
  }
  // Takes the column before the row, the reverse of QTableWidget::item. A cell without an item
  // reads as "", so expecting "" does not tell an empty cell from an absent one.
  static std::string Cell(const TDataConvertForm& form, const char* grid, int column, int row) {
    const QTableWidgetItem* item = Find<QTableWidget>(form, grid)->item(row, column);
    return item == nullptr ? std::string() : QStringToAnsi(item->text());
  }
  // Clicks a button as the user would (a disabled button does nothing).
  static void Click(TDataConvertForm& form, const char* button) { Find<QPushButton>(form, button)->click(); }
  // The window is shown and its events are processed before the grab, so that layout and painting
  // are up to date. SV_SHOT_DIR must be a string literal, because it is joined to the "/" at
  // compile time, and its folder must exist or the save fails the test.
  static void Shot(TDataConvertForm& form, const char* name) {
    form.show();
    QApplication::processEvents();
    const QString path = QStringLiteral(SV_SHOT_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png");
    EXPECT_TRUE(form.grab().save(path)) << path.toStdString();
  }

  TSandrovel* people_ = nullptr;
  ScriptedDialogService dialogs_;
};

// One move through the guide and what must hold after it. An empty action clicks nothing and
// checks the page as it stands.
struct Step {
  const char* action;  // "next" or "prior"
  TConvertPage page;
  const char* buttons;
  const char* status;
};

// This is a free function, so the fixture's protected helpers come in as function pointers. The
// expectations do not stop the walk: one wrong page usually makes the later steps fail too, and
// the first message is the one to read.
void Walk(TDataConvertForm& form, const std::vector<Step>& steps,
          std::string (*buttons)(const TDataConvertForm&), std::string (*status)(const TDataConvertForm&)) {
  for (const Step& s : steps) {
    if (std::string(s.action) == "next") form.findChild<QPushButton*>("NextBtn")->click();
    if (std::string(s.action) == "prior") form.findChild<QPushButton*>("PriorBtn")->click();
    EXPECT_EQ(form.Page(), s.page) << s.action << " to " << s.page;
    EXPECT_EQ(buttons(form), s.buttons) << s.action << " to " << s.page;
    EXPECT_EQ(status(form), s.status) << s.action << " to " << s.page;
  }
}

// The page order without fixed widths is text, delimiter, mapping, output. Finish is enabled on
// the output page alone, where Next is disabled.
TEST_F(ConvertForm, TextImportWalksItsPagesInEachFormat) {
  TDataConvertForm form;
  form.SetupTextImport(WriteFile("people.txt", kPeopleText), *people_, "people.txt", "people.svi");
  EXPECT_EQ(form.windowTitle().toStdString(), "Data Import from people.txt to people.svi");
  Walk(form,
       {{"", cpTextPage, "-N-", "Data Import assistant"},
        {"next", cpStrDelimiterPage, "PN-", "Formatting information used to process the import text data"},
        {"prior", cpTextPage, "-N-", "Data Import assistant"},
        {"next", cpStrDelimiterPage, "PN-", "Formatting information used to process the import text data"},
        {"next", cpMappingPage, "PN-", "Map import data fields from the pull down list to the target table's fields"},
        {"next", cpOutputPage, "P-F", "Sample processed data using the current import settings"},
        {"prior", cpMappingPage, "PN-", "Map import data fields from the pull down list to the target table's fields"}},
       Buttons, Status);
  // Fixed width passes the width page both ways; once it is left, the delimiter box stays
  // disabled for the rest of the run.
  form.findChild<QWidget*>("RG1")->findChildren<QRadioButton*>()[1]->setChecked(true);
  // The guide stands on the mapping page, and with fixed width now chosen the way back is
  // delimiter page, width page, text page, hence three clicks.
  for (int i = 0; i < 3; ++i) Click(form, "PriorBtn");
  ASSERT_EQ(form.Page(), cpTextPage);
  Walk(form,
       {{"next", cpFixedWPage, "PN-", "Field width separating fields in the import text"},
        {"next", cpStrDelimiterPage, "PN-", "Formatting information used to process the import text data"},
        {"prior", cpFixedWPage, "PN-", "Field width separating fields in the import text"}},
       Buttons, Status);
  EXPECT_FALSE(Find<QComboBox>(form, "FldDelimCB")->isEnabled());
  EXPECT_FALSE(Find<QLabel>(form, "Label2")->isEnabled());
  // The format is switched back while the width page is showing. Prior then reaches the text page,
  // and Next goes straight to the delimiter page.
  form.findChild<QWidget*>("RG1")->findChildren<QRadioButton*>()[0]->setChecked(true);
  Click(form, "PriorBtn");
  Click(form, "NextBtn");
  EXPECT_EQ(form.Page(), cpStrDelimiterPage);
  EXPECT_FALSE(Find<QComboBox>(form, "FldDelimCB")->isEnabled());
}

// Export has no mapping page, so the delimiter page leads directly to the output page. Status
// texts are compared exactly, including case: the first page reads "Data export assistant" after
// setup and "Data Export assistant" when reached by Prior.
TEST_F(ConvertForm, ExportWalksTextFormatAndOutputPages) {
  AddRow(*people_, {"1", "Ann", "12/25/1999", "3"});
  TDataConvertForm form;
  form.SetupExport(*people_, "people.svi");
  EXPECT_EQ(form.windowTitle().toStdString(), "Data Export from people.svi");
  Walk(form,
       {{"", cpTextPage, "-N-", "Data export assistant"},
        {"next", cpStrDelimiterPage, "PN-", "Formatting information used to prepare the export data"},
        {"next", cpOutputPage, "P-F", "Sample output data using the current export settings"},
        {"prior", cpStrDelimiterPage, "PN-", "Formatting information used to prepare the export data"},
        {"prior", cpTextPage, "-N-", "Data Export assistant"}},
       Buttons, Status);
  // The delimiter box follows the format on every Next.
  auto* fixed = form.findChild<QWidget*>("RG1")->findChildren<QRadioButton*>()[1];
  // The radio buttons of RG1 are taken by position: 0 is delimited and 1 is fixed width.
  fixed->setChecked(true);
  Click(form, "NextBtn");
  EXPECT_FALSE(Find<QComboBox>(form, "FldDelimCB")->isEnabled());
  Click(form, "PriorBtn");
  form.findChild<QWidget*>("RG1")->findChildren<QRadioButton*>()[0]->setChecked(true);
  Click(form, "NextBtn");
  EXPECT_TRUE(Find<QComboBox>(form, "FldDelimCB")->isEnabled());
  // Semicolon and no qualifier until one is picked; a typed delimiter is used as typed.
  EXPECT_EQ(form.FieldDelimiter(), ';');
  // A zero character means that no qualifier is used.
  EXPECT_EQ(form.StringQualifier(), '\0');
  Find<QComboBox>(form, "FldDelimCB")->setEditText(QStringLiteral("|"));
  Click(form, "NextBtn");
  // Export shows each output line whole in column 0 of OutputSG, while text import spreads the
  // values over columns. The amount 3 is written as "$3.00 " with a trailing blank, which belongs
  // to the format.
  EXPECT_EQ(Cell(form, "OutputSG", 0, 0), "1|Ann|12/25/1999|$3.00 ");
  EXPECT_EQ(Cell(form, "OutputSG", 0, 1), "");
  // An emptied delimiter box falls back to a comma, not to the semicolon the export started with.
  Find<QComboBox>(form, "FldDelimCB")->setEditText(QString());
  EXPECT_EQ(form.FieldDelimiter(), ',');
  // Items of this box are picked by position: 1 is the single quote and 2 is none. Item 0 is the
  // double quote, which the ExportFinish tests use.
  Find<QComboBox>(form, "StrDelimCB")->setCurrentIndex(1);
  EXPECT_EQ(form.StringQualifier(), '\'');
  Find<QComboBox>(form, "StrDelimCB")->setCurrentIndex(2);
  EXPECT_EQ(form.StringQualifier(), '\0');
}

// Goes through a whole text import. The header line is not taken as data: the mapping page shows
// Ann as the sample value, and the preview starts with her record.
TEST_F(ConvertForm, TextImportFinishesWithItsCountsAndScreenshots) {
  TDataConvertForm form;
  form.SetupTextImport(WriteFile("people.txt", kPeopleText), *people_, "people.txt", "people.svi");
  Shot(form, "datawiz_text_1_format");
  Click(form, "NextBtn");
  Shot(form, "datawiz_text_2_settings");
  Click(form, "NextBtn");
  EXPECT_EQ(Cell(form, "SG1", 0, 1), "Field 2 {Ann}");
  EXPECT_EQ(Cell(form, "SG1", 1, 1), "Name");
  Shot(form, "datawiz_text_3_mapping");
  Click(form, "NextBtn");
  // The source value is "$1,234.50" in quotes: the qualifier keeps its comma from splitting the
  // field, and the conversion drops the currency sign and the thousands separator, leaving 1234.5.
  EXPECT_EQ(Cell(form, "OutputSG", 3, 0), "1234.5");
  // Bob's date is 12/25, which has no year, so the preview leaves the cell empty.
  EXPECT_EQ(Cell(form, "OutputSG", 2, 1), "");
  EXPECT_EQ(Cell(form, "OutputSG", 1, 3), "Dee");
  Shot(form, "datawiz_text_4_output");
  // The answer has to be queued before the click, because Finish runs the import and shows its
  // closing message inside that call.
  dialogs_.Answer(mrOk);
  Click(form, "FinishBtn");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  // A value that fails to convert is counted but does not drop its record: the five data lines
  // give two errors and still five inserted records. The line breaks in the message are compared
  // character by character.
  EXPECT_EQ(dialogs_.shown[0].text, "Data import complete\r\nErrors detected = 2\n\rRecords inserted = 5");
  EXPECT_EQ(dialogs_.shown[0].type, mtInformation);
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(people_->RecordCount(), 5);
  EXPECT_EQ(Status(form), "Importing data ...100%");
  EXPECT_FALSE(Find<QStatusBar>(form, "StatusBar1")->font().bold());
}

TEST_F(ConvertForm, WidthGridCutsTheSampleLineAndRefusesBadWidths) {
  TDataConvertForm form;
  form.SetupTextImport(WriteFile("fixed.txt", "Id Name      \r\n7  Kim       Extra\r\n"), *people_, "fixed.txt",
                       "people.svi");
  // Every width starts at 40: the sample line is one value.
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 0), "7  Kim       Extra");
  // The button puts the spin box's width into the grid's rows and cuts the sample again. With 3,
  // the line splits into "7  ", "Kim" and so on, and the trailing blanks are removed for display.
  Find<QSpinBox>(form, "SpinEdit1")->setValue(3);
  Click(form, "WidthBtn");
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 0), "7");
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 1), "Kim");
  EXPECT_EQ(Cell(form, "FixedWidthSG", 1, 1), "3");
  form.findChild<QWidget*>("RG1")->findChildren<QRadioButton*>()[1]->setChecked(true);
  Click(form, "NextBtn");
  Shot(form, "datawiz_text_fixed_widths");
  auto* grid = Find<QTableWidget>(form, "FixedWidthSG");
  // Column 1 holds the widths and column 0 the piece of the sample line each width cuts. A width
  // of zero keeps the guide on this page, and the message ends up in sunk_.
  grid->item(1, 1)->setText(QStringLiteral("0"));
  Click(form, "NextBtn");
  EXPECT_EQ(form.Page(), cpFixedWPage);
  // This must stop the test when it fails, since back() on an empty container is undefined.
  ASSERT_FALSE(sunk_.empty());
  EXPECT_EQ(sunk_.back(), "'0' is not a valid field width");
  // The widths are now 3, 10 and 3. Characters 1 to 3 give "7", characters 4 to 13 give "Kim" with
  // its padding removed, and characters 14 to 16 give "Ext", the start of "Extra".
  grid->item(1, 1)->setText(QStringLiteral("10"));
  Click(form, "NextBtn");
  EXPECT_EQ(form.Page(), cpStrDelimiterPage);
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 1), "Kim");
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 2), "Ext");
}

TEST_F(ConvertForm, WidthCellsRefuseLettersAndRecutWhenAnotherCellIsSelected) {
  TDataConvertForm form;
  form.SetupTextImport(WriteFile("fixed.txt", "x\r\nabcdef\r\n"), *people_, "fixed.txt", "people.svi");
  auto* grid = Find<QTableWidget>(form, "FixedWidthSG");
  // The sample pieces are read-only; the widths beside them are what the user edits.
  EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
  QStyleOptionViewItem option;
  // Asks the column's delegate for an editor directly, so no cell has to be in edit mode. The
  // unique_ptr is declared after the form and so deletes the editor first, which also takes it off
  // its parent's list of children and avoids a second delete.
  std::unique_ptr<QWidget> editor(grid->itemDelegateForColumn(1)->createEditor(grid->viewport(), option,
                                                                                grid->model()->index(0, 1)));
  auto* line = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(line, nullptr);
  QString typed = QStringLiteral("1a");
  // The validator takes the cursor position by reference, so it needs a variable.
  int pos = 2;
  EXPECT_EQ(line->validator()->validate(typed, pos), QValidator::Invalid);
  typed = QStringLiteral("12");
  EXPECT_EQ(line->validator()->validate(typed, pos), QValidator::Acceptable);
  // A new width takes effect when the user moves to another cell.
  grid->item(0, 1)->setText(QStringLiteral("2"));
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 0), "abcdef");
  // Setting the text alone did not cut the sample again; changing the current cell does. Width 2
  // gives "ab", and the next row, still at its wide starting width, takes the remaining "cdef".
  grid->setCurrentCell(0, 0);
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 0), "ab");
  EXPECT_EQ(Cell(form, "FixedWidthSG", 0, 1), "cdef");
}

// The extension is in upper case here, so recognising a csv file must not depend on its case. A
// txt file leaves both boxes enabled and starts with a comma and a double quote, unlike an export,
// which starts with a semicolon and no qualifier.
TEST_F(ConvertForm, CsvFilesFixTheDelimiterAndQualifier) {
  TDataConvertForm form;
  form.SetupTextImport(WriteFile("people.CSV", kPeopleText), *people_, "people.CSV", "people.svi");
  EXPECT_FALSE(Find<QComboBox>(form, "FldDelimCB")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(form, "StrDelimCB")->isEnabled());
  TDataConvertForm txt;
  txt.SetupTextImport(WriteFile("people.txt", kPeopleText), *people_, "people.txt", "people.svi");
  EXPECT_TRUE(Find<QComboBox>(txt, "FldDelimCB")->isEnabled());
  EXPECT_EQ(txt.FieldDelimiter(), ',');
  EXPECT_EQ(txt.StringQualifier(), '"');
}

TEST_F(ConvertForm, SourceSampleShowsUnreadableValuesAndEmptyTables) {
  {
    TDataConvertForm form;
    form.SetupExport(*people_, "people.svi");
    auto* grid = Find<QTableWidget>(form, "InputSG");
    // An empty table: the header and one empty row.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Name");
    EXPECT_EQ(Cell(form, "InputSG", 1, 0), "");
  }
  // Seven records are more than the sample shows. Born and Amount get no text and stay null.
  for (int i = 0; i < 7; ++i) AddRow(*people_, {IntToStr(i), "n" + IntToStr(i)});
  // The handler replaces the field's text with an exception and is set after the records are in.
  // It stays on the field, so the second guide meets it when it fills its sample.
  people_->Fields()[1]->OnGetText = [](TField*, std::string&, bool) { throw EConvertError("unreadable"); };
  TDataConvertForm form;
  form.SetupExport(*people_, "people.svi");
  // Five records at most, and the failing field's cells say so.
  EXPECT_EQ(Find<QTableWidget>(form, "InputSG")->rowCount(), 5);
  // Id has no such handler and still shows its value, so one failing field does not spoil its
  // whole record.
  EXPECT_EQ(Cell(form, "InputSG", 0, 4), "4");
  EXPECT_EQ(Cell(form, "InputSG", 1, 2), "Unable to convert");
}

// Adds a source table that differs from people on purpose in two fields: Name is 30 characters
// instead of 10, and Born is text instead of a date. Id and Amount match.
class TableConvertForm : public ConvertForm {
 protected:
  void SetUp() override {
    ConvertForm::SetUp();
    source_ = &MakeTable("source", {{"Id", 'I'}, {"Name", 'S', 30}, {"Born", 'S', 12}, {"Amount", 'C'}});
    AddRow(*source_, {"1", "Ann", "x", "2"});
    AddRow(*source_, {"2", "Bob", "y", "3"});
  }
  TSandrovel* source_ = nullptr;
};

// A table import starts on the mapping page, so Prior is disabled there and the next page is
// already the output page.
TEST_F(TableConvertForm, MapsByNameMarksMismatchesAndImports) {
  TDataConvertForm form;
  form.SetupTableImport(*source_, *people_, "source.svi", "people.svi");
  Walk(form, {{"", cpMappingPage, "-N-", "Map import data fields from the pull down list to the target table's fields"}},
       Buttons, Status);
  EXPECT_EQ(Find<QLabel>(form, "ImportLabel")->text().toStdString(), "Import data from source.svi");
  auto* sg1 = Find<QTableWidget>(form, "SG1");
  EXPECT_EQ(sg1->horizontalHeaderItem(0)->text().toStdString(), "source.svi");
  // Name is longer in the source, Born has no source of its type: both red and bold.
  std::vector<std::string> red;
  // Rows of SG1 follow the target's fields, and column 0 names the source field mapped to each, so
  // the marked texts come out in target order.
  for (int r = 0; r < sg1->rowCount(); ++r) {
    const QTableWidgetItem* cell = sg1->item(r, 0);
    if (cell->foreground().color() == QColor(Qt::red) && cell->font().bold()) red.push_back(cell->text().toStdString());
  }
  EXPECT_EQ(red, (std::vector<std::string>{"Name", "no field"}));
  Shot(form, "datawiz_table_mapping");
  // Choosing a source for the current row rewrites its cell.
  sg1->setCurrentCell(2, 0);
  Find<QComboBox>(form, "CB1")->setCurrentIndex(3);
  EXPECT_EQ(Cell(form, "SG1", 0, 2), "Born");
  // Moving to another row must set the box to that row's source without changing the mapping.
  sg1->setCurrentCell(1, 0);
  EXPECT_EQ(Find<QComboBox>(form, "CB1")->currentText().toStdString(), "Name");
  Walk(form, {{"next", cpOutputPage, "P-F", "Sample processed data using the current import settings"}}, Buttons,
       Status);
  EXPECT_EQ(Cell(form, "OutputSG", 1, 1), "Bob");
  EXPECT_EQ(Cell(form, "OutputSG", 2, 0), "");  // a string into a date-time: no value in the preview
  dialogs_.Answer(mrOk);
  Click(form, "FinishBtn");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  // The texts "x" and "y" now mapped to Born are no dates, which accounts for one error in each
  // record, and both records are inserted all the same.
  EXPECT_EQ(dialogs_.shown[0].text, "Data import complete\n\rErrors detected = 2\n\rRecords inserted = 2");
  EXPECT_EQ(people_->RecordCount(), 2);
}

// Money and fixed floats that lie exactly halfway between two written values are
// rounded away from zero, in the sample the guide shows and in the file it writes.
TEST_F(ConvertForm, ExportRoundsHalvesAwayFromZero) {
  // The values are sums of powers of two, so a double holds them exactly and the halves are true
  // ties. At six decimals 0.0078125 lies between 0.007812 and 0.007813 and must give 0.007813;
  // 0.125 must give 0.13. Rounding to the even digit would give 0.007812 and 0.12.
  TSandrovel& halves = MakeTable("halves", {{"Name", 'S', 6}, {"Price", 'F'}, {"Cost", 'C'}});
  AddRow(halves, {"a", "0.0078125", "0.125"});
  AddRow(halves, {"b", "-0.0078125", "11.625"});
  AddRow(halves, {"c", "2.5", "-0.125"});
  AddRow(halves, {"d", "-2.5", "-0.5"});
  // Fixed width: slots of display width + 6 (Name 12, Price 16, Cost 16) and one blank.
  const auto fixed = [](const std::string& name, const std::string& price, const std::string& cost) {
    // The length is 12 + 16 + 16 + 1 = 45, so Price starts at 12 and Cost at 28. Each replacement
    // overwrites as many characters as it inserts, which keeps the length.
    std::string line(45, ' ');
    line.replace(0, name.size(), name);
    line.replace(12, price.size(), price);
    line.replace(28, cost.size(), cost);
    return line;
  };
  // The two formats treat plain floats differently: delimited lines write the digits needed, as in
  // 2.5, while fixed width writes six decimals and a blank, as in "2.500000 ". Money has two
  // decimals in both.
  const struct {
    int format;  // the item of RG1
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"a;0.0078125;$0.13 ", "b;-0.0078125;$11.63 ", "c;2.5;$-0.13 ", "d;-2.5;$-0.50 "}},
      {1,
       {fixed("a", "0.007813 ", "$0.13 "), fixed("b", "-0.007813 ", "$11.63 "), fixed("c", "2.500000 ", "$-0.13 "),
        fixed("d", "-2.500000 ", "$-0.50 ")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TDataConvertForm form;
    form.SetupExport(halves, "halves.svi");
    form.findChild<QWidget*>("RG1")->findChildren<QRadioButton*>()[c.format]->setChecked(true);
    // Two clicks reach the output page in both formats, because an export does not pass the width
    // page even with fixed width chosen.
    Click(form, "NextBtn");
    Click(form, "NextBtn");
    ASSERT_EQ(form.Page(), cpOutputPage);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Cell(form, "OutputSG", 0, r), c.lines[r]) << r;
    // Each format gets a file of its own, so the second pass does not meet an existing file and
    // its question about replacing it.
    const std::string path = dir_ / ("halves" + std::to_string(c.format) + ".txt");
    dialogs_.AnswerOpen(path);
    dialogs_.Answer(mrOk);
    Click(form, "FinishBtn");
    std::string expected;
    // The last line ends in "\r\n" too.
    for (const std::string& line : c.lines) expected += line + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);
  }
}

// Brings an export of one record to its output page, with a header line and double quotes chosen,
// so each test has only to queue its answers and click Finish.
class ExportFinish : public ConvertForm {
 protected:
  void SetUp() override {
    ConvertForm::SetUp();
    // The record has to be in the table before the setup and the clicks that build the samples
    // from it.
    AddRow(*people_, {"1", "Ann", "12/25/1999", "3"});
    form_.SetupExport(*people_, "people.svi");
    Click(form_, "NextBtn");
    // These choices are made on the delimiter page, before the Next that prepares the output.
    Find<QCheckBox>(form_, "FirstRowCB")->setChecked(true);
    Find<QComboBox>(form_, "StrDelimCB")->setCurrentIndex(0);
    Click(form_, "NextBtn");
    path_ = dir_ / "out.txt";
  }
  // The guide goes before the tables it was given.
  void TearDown() override {
    // form_ refers to the object deleted here and must not be used afterwards.
    owned_.reset();
    ConvertForm::TearDown();
  }
  // Must stay declared before form_: members are initialised in order of declaration, and form_ is
  // bound to what this pointer owns.
  std::unique_ptr<TDataConvertForm> owned_ = std::make_unique<TDataConvertForm>();
  TDataConvertForm& form_ = *owned_;
  std::string path_;
};

TEST_F(ExportFinish, WritesTheFileWithItsHeaderLine) {
  Shot(form_, "datawiz_export_output");
  dialogs_.AnswerOpen(path_);
  dialogs_.Answer(mrOk);
  Click(form_, "FinishBtn");
  ASSERT_EQ(dialogs_.opened.size(), 1u);
  EXPECT_EQ(dialogs_.opened[0].Title, "Save as export text file");
  EXPECT_EQ(dialogs_.opened[0].Filter, "Text files (*.txt)|*.txt");
  // The qualifier surrounds the header names and the text value, but not the number, the date or
  // the money. The separator is the export's starting semicolon, and the blank after $3.00 reaches
  // the file.
  EXPECT_EQ(ReadFile(path_), "\"Id\";\"Name\";\"Born\";\"Amount\"\r\n1;\"Ann\";12/25/1999;$3.00 \r\n");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, "Export of data complete");
  EXPECT_EQ(form_.ModalResult(), mrOk);
}

TEST_F(ExportFinish, ReplaceAnsweredNoKeepsTheGuideOpenAndWritesNothing) {
  // The file must exist before Finish, since that is what brings up the question. The question
  // names the file without its folder.
  WriteFile("out.txt", "keep me");
  dialogs_.AnswerOpen(path_);
  dialogs_.Answer(mrNo);
  Click(form_, "FinishBtn");
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, "out.txt already exists - do you want to replace the existing file?");
  EXPECT_EQ(dialogs_.shown[0].type, mtWarning);
  EXPECT_EQ(ReadFile(path_), "keep me");
  // mrNone means that the guide was not closed, so the user can press Finish again.
  EXPECT_EQ(form_.ModalResult(), mrNone);
  EXPECT_EQ(form_.Page(), cpOutputPage);
  // The keep-open mark lasts for one close query only.
  EXPECT_TRUE(form_.CloseQuery());
  // Answered Yes the next time, the file is replaced.
  dialogs_.AnswerOpen(path_);
  dialogs_.Answer(mrYes);
  // Two answers are needed this time, in the order they are asked for: Yes to the question, then
  // OK to the closing message.
  dialogs_.Answer(mrOk);
  Click(form_, "FinishBtn");
  EXPECT_NE(ReadFile(path_), "keep me");
  EXPECT_EQ(form_.ModalResult(), mrOk);
}

// Unlike a No to the question about replacing, cancelling the save dialog ends the guide with
// mrOk, and no message is shown.
TEST_F(ExportFinish, CancelledSaveDialogWritesNothingAndCloses) {
  dialogs_.CancelOpen();
  Click(form_, "FinishBtn");
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(form_.ModalResult(), mrOk);
}

}  // namespace
}  // namespace convert_test
