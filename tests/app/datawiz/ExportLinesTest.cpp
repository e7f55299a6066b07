// Export lines of a small table: delimited and fixed width, with and without a
// qualifier, null money and floats, blob fields in the middle and at the end, and what
// an export pass leaves behind (date format, position, controls) also when it fails.
#include <gtest/gtest.h>

#include "ConvertTestSupport.h"
#include "app/convert/ExportLines.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Field.h"

namespace convert_test {
namespace {

// Each test builds a small in-memory table, hands it with a format from Format() to
// BuildHeaderLine and WriteExportLines, and compares whole lines byte by byte. The goods table
// made in SetUp is shared by the golden-line and clean-up tests; the others make their own. One
// record has its values filled in and the other has nulls, a double quote in the name and a date
// before 1900, so the golden lines show both kinds side by side.
class ExportLines : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    table_ = &MakeTable("goods", {{"Name", 'S', 8}, {"Qty", 'I'}, {"Price", 'F'}, {"Cost", 'C'},
                                  {"When", 'D'}, {"Memo", 'M'}, {"Ok", 'B'}},
                        {{"", {0}}});
    AddRow(*table_, {"Ann", "3", "1.5", "12.5", "12/25/1999", "", "True"});
    AddRow(*table_, {"O\"Neil", "", "", "", "1/2/1850", "", "False"});
  }
  static TExportFormat Format(bool fixed, char delimiter, char qualifier, std::string order = "MDY") {
    TExportFormat f;
    f.Fixed = fixed;
    f.Delimiter = delimiter;
    f.Qualifier = qualifier;
    f.DateOrder = std::move(order);
    return f;
  }
  TSandrovel* table_ = nullptr;
};

// The slots of the fixed-width lines: display width + 6 (Name 8, Qty 11, Price 10,
// Cost 10, When 18, Ok 5; the memo takes no slot), 115 positions in all.
std::string Pad(std::string text, std::size_t width = 115) {
  // Positions 0 to 113 are the header slots 14+17+16+16+24+16+11, and one more makes 115. In the
  // header the memo's name takes 16 of these, so Ok starts at 103, while in the data lines True
  // starts at 87, under the memo's name. A text longer than width would be cut by resize.
  text.resize(width, ' ');
  return text;
}

TEST_F(ExportLines, WritesTheGoldenLines) {
  struct Case {
    const char* name;
    TExportFormat format;
    std::string header;
    std::vector<std::string> lines;
  };
  // Null money is written as $0.00 in both forms, and delimited money keeps a trailing blank. A
  // null float is empty when delimited but 0.000000 in fixed width. Only strings and names get the
  // qualifier. A qualifier inside a string is doubled when delimited ("O""Neil") and left single
  // in fixed width. The delimited data lines have six values under seven names, because the memo
  // writes neither text nor delimiter.
  const std::vector<Case> cases = {
      {"DelimitedPlain", Format(false, ';', kNoQualifier), "Name;Qty;Price;Cost;When;Memo;Ok",
       {"Ann;3;1.5;$12.50 ;12/25/1999;True", "O\"Neil;;;$0.00 ;1/2/1850;False"}},
      {"DelimitedQualified", Format(false, ',', '"'), "\"Name\",\"Qty\",\"Price\",\"Cost\",\"When\",\"Memo\",\"Ok\"",
       {"\"Ann\",3,1.5,$12.50 ,12/25/1999,True", "\"O\"\"Neil\",,,$0.00 ,1/2/1850,False"}},
      {"DelimitedDayFirst", Format(false, '|', '\'', "DMY"), "'Name'|'Qty'|'Price'|'Cost'|'When'|'Memo'|'Ok'",
       {"'Ann'|3|1.5|$12.50 |25/12/1999|True", "'O\"Neil'|||$0.00 |2/1/1850|False"}},
      {"FixedPlain", Format(true, ',', kNoQualifier),
       Pad("Name          Qty              Price           Cost            When                    Memo            Ok"),
       {Pad("Ann           3                1.500000        $12.50          12/25/1999              True"),
        Pad("O\"Neil                         0.000000        $0.00           1/2/1850                False")}},
      {"FixedQualified", Format(true, ',', '"'),
       Pad("\"Name\"         \"Qty\"             \"Price\"          \"Cost\"           \"When\"                   \"Memo\"           \"Ok\""),
       {Pad("\"Ann\"          3                1.500000        $12.50          12/25/1999              True"),
        Pad("\"O\"Neil\"                        0.000000        $0.00           1/2/1850                False")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildHeaderLine(*table_, c.format), c.header) << c.name;
    EXPECT_EQ(WriteExportLines(*table_, c.format, -1), c.lines) << c.name;
    // A count of -1 exports every record, while 1 stops after the first line.
    EXPECT_EQ(WriteExportLines(*table_, c.format, 1), std::vector<std::string>{c.lines[0]}) << c.name;
  }
}

TEST_F(ExportLines, BlobAtTheEndLeavesTheDelimiterAfterTheLastValue) {
  TSandrovel& notes = MakeTable("notes", {{"Id", 'I'}, {"Notes", 'M'}});
  AddRow(notes, {"7"});
  // The memo itself writes nothing, but the delimiter after 7 stays, because Id is not the last
  // field.
  EXPECT_EQ(WriteExportLines(notes, Format(false, ';', kNoQualifier), -1), std::vector<std::string>{"7;"});
  EXPECT_EQ(BuildHeaderLine(notes, Format(false, ';', kNoQualifier)), "Id;Notes");
}

TEST_F(ExportLines, EmptyTableGivesNoLines) {
  TSandrovel& empty = MakeTable("empty", {{"Id", 'I'}});
  EXPECT_TRUE(WriteExportLines(empty, Format(false, ',', '"'), -1).empty());
  EXPECT_EQ(BuildHeaderLine(empty, Format(false, ',', '"')), "\"Id\"");
}

TEST_F(ExportLines, FixedTextLongerThanTheLineGrowsIt) {
  TSandrovel& wide = MakeTable("wide", {{"Ratio", 'F'}});
  wide.Fields()[0]->SetDisplayWidth(1);  // slot of 7 positions, line of 8
  AddRow(wide, {"123456789.25"});
  // The nine digits overrun both the slot and the line, so the line grows to ten positions, digits
  // plus one blank, instead of cutting the number. The fraction .25 is lost at this display width.
  EXPECT_EQ(WriteExportLines(wide, Format(true, ',', kNoQualifier), -1),
            std::vector<std::string>{"123456789 "});
}

TEST_F(ExportLines, RestoresDateFormatPositionAndControlsAlsoAfterAFailure) {
  GlobalFormatSettings().DateSeparator = '.';
  GlobalFormatSettings().ShortDateFormat = "dd.mm.yy";
  // Moves off the first record, so that the result also shows that the export starts at the first
  // record and then comes back.
  table_->Last();
  const std::string before = table_->Fields()[0]->AsString();
  EXPECT_EQ(WriteExportLines(*table_, Format(false, ',', kNoQualifier, "DMY"), -1)[0],
            "Ann,3,1.5,$12.50 ,25.12.1999,True");
  EXPECT_EQ(GlobalFormatSettings().ShortDateFormat, "dd.mm.yy");
  EXPECT_EQ(table_->Fields()[0]->AsString(), before);
  EXPECT_FALSE(table_->ControlsDisabled());

  // Qty is the second field, so the failure comes in the middle of a line, after the export has
  // begun. Name keeps no handler and can still be read for the position check.
  table_->Fields()[1]->OnGetText = [](TField*, std::string&, bool) { throw EConvertError("unreadable"); };
  EXPECT_THROW(WriteExportLines(*table_, Format(false, ',', kNoQualifier, "YMD"), -1), EConvertError);
  EXPECT_EQ(GlobalFormatSettings().ShortDateFormat, "dd.mm.yy");
  EXPECT_EQ(table_->Fields()[0]->AsString(), before);
  EXPECT_FALSE(table_->ControlsDisabled());
}

}  // namespace
}  // namespace convert_test
