// Export to a text file and import of that file into an empty copy of the table: what
// the delimited format carries back unchanged, and, apart, what the text formats cannot
// carry.
#include <gtest/gtest.h>

#include "ConvertTestSupport.h"
#include "app/convert/DataImport.h"
#include "app/convert/ExportLines.h"
#include "app/convert/FieldMapping.h"
#include "platform/db/Field.h"

namespace convert_test {
namespace {

using Table = std::vector<std::vector<std::string>>;

const std::vector<TestField> kFields = {{"Id", 'I'}, {"Text", 'S', 40}, {"Ratio", 'F'}, {"Born", 'D'}, {"Flag", 'B'}};

class RoundTrip : public ConvertTest {
 protected:
  // Exports `from` to a file in format (with the header line), imports the file into
  // `to` and returns the import's result.
  TImportResult ExportThenImport(TDataSet& from, TDataSet& to, const TExportFormat& format) {
    std::vector<std::string> lines = WriteExportLines(from, format, -1);
    lines.insert(lines.begin(), BuildHeaderLine(from, format));
    const std::string path = dir_ / "trip.txt";
    SaveTextLines(path, lines);

    TTextImportFormat in;
    in.FileName = path;
    in.Fixed = format.Fixed;
    in.Delimiter = format.Delimiter;
    in.Qualifier = format.Qualifier;
    in.DateOrder = format.DateOrder;
    for (int i = 0; i < from.FieldCount(); ++i) in.Widths.Cells.push_back(std::to_string(from.Fields()[i]->DisplayWidth() + 6));
    const std::vector<std::string> read = LoadTextLines(path);
    const TMappingModel model = FillTextMapping(ImportFieldLabels(LabelValues(read, in)), to);
    RecordingProgress progress;
    return ImportFromText(read, in, BuildMapList(model, false), to, progress);
  }
};

TEST_F(RoundTrip, DelimitedWithQualifierGivesBackEveryRecord) {
  TSandrovel& original = MakeTable("original", kFields);
  AddRow(original, {"1", "plain", "1.25", "1/2/1850", "True"});
  AddRow(original, {"2", "comma, semicolon; tab-free", "-0.5", "12/31/1899", "False"});
  AddRow(original, {"3", "say \"hi\" and 'bye'", "1000000", "2/29/2000", "True"});
  AddRow(original, {"4", "caf\xE9 \xFC" "ber na\xEFve \x80", "0.001", "7/4/2123", "False"});
  AddRow(original, {"5", "", "", "", ""});
  AddRow(original, {"-6", " lead and trail ", "3", "1/1/0100", "True"});
  AddRow(original, {"7", "with a time", "2.5", "3/4/2001 13:45:10", "False"});
  AddRow(original, {"8", "before 1900 with a time", "-2.5", "1/2/1850 6:30:00", "True"});
  struct Case {
    const char* name;
    char delimiter;
    char qualifier;
    const char* order;
  };
  int copyNo = 0;
  for (const Case& c : {Case{"CommaDoubleQuote", ',', '"', "MDY"}, Case{"SemicolonSingleQuote", ';', '\'', "DMY"},
                        Case{"TabDoubleQuote", '\t', '"', "YMD"}, Case{"BarDoubleQuote", '|', '"', "YDM"}}) {
    TSandrovel& copy = MakeTable("copy" + std::to_string(copyNo++), kFields);
    TExportFormat format;
    format.Delimiter = c.delimiter;
    format.Qualifier = c.qualifier;
    format.DateOrder = c.order;
    const TImportResult result = ExportThenImport(original, copy, format);
    EXPECT_EQ(result.Errors, 0) << c.name;
    EXPECT_EQ(Rows(copy), Rows(original)) << c.name;
  }
}

// What the text formats lose: each case exports one value and shows what comes back.
TEST_F(RoundTrip, KnownLossesOfTheTextFormats) {
  struct Case {
    const char* name;
    bool fixed;
    char qualifier;
    TestField field;
    std::string value;     // as stored ("" for null)
    std::string imported;  // as it comes back
    int records;           // records the import makes of the one exported
  };
  const std::vector<Case> cases = {
      {"NullMoneyComesBackAsZero", false, '"', {"Amount", 'C'}, "", "0", 1},
      {"FixedWidthFloatKeepsDisplayWidthMinusFourDecimals", true, kNoQualifier, {"Ratio", 'F'}, "1.23456789", "1.234568", 1},
      {"NullFloatInFixedWidthComesBackAsZero", true, kNoQualifier, {"Ratio", 'F'}, "", "0", 1},
      {"FixedWidthDropsLeadingBlanks", true, kNoQualifier, {"Text", 'S', 10}, "  x", "x", 1},
      {"UnqualifiedStringsDropLeadingBlanks", false, kNoQualifier, {"Text", 'S', 10}, "  x", "x", 1},
      {"LineBreakInsideAValueSplitsTheRecord", false, '"', {"Text", 'S', 10}, "a\r\nb", "a", 2},
      {"TabInsideAnUnqualifiedValueEndsIt", false, kNoQualifier, {"Text", 'S', 10}, "a\tb", "a", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::vector<TestField> fields = {{"Id", 'I'}, c.field};
    TSandrovel& from = MakeTable("from" + std::to_string(n), fields);
    TSandrovel& to = MakeTable("to" + std::to_string(n), fields);
    ++n;
    AddRow(from, {"1", c.value});
    TExportFormat format;
    format.Fixed = c.fixed;
    format.Qualifier = c.qualifier;
    ExportThenImport(from, to, format);
    const Table rows = Rows(to);
    ASSERT_EQ(static_cast<int>(rows.size()), c.records) << c.name;
    // The record with Id 1 (a record made of a broken line has no Id and comes first).
    EXPECT_EQ(rows.back()[1], c.imported) << c.name;
  }
}

}  // namespace
}  // namespace convert_test
