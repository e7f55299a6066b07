// The import runs and their previews: text lines and table records into a target table,
// the field mapping that feeds them, error counting (values that do not convert and
// records the table refuses), the completion texts and the progress texts.
#include <gtest/gtest.h>

#include "ConvertTestSupport.h"
#include "app/convert/DataImport.h"
#include "app/convert/FieldMapping.h"
#include "platform/core/Stream.h"
#include "platform/core/SysUtils.h"
#include "platform/db/Field.h"

namespace convert_test {
namespace {

using Table = std::vector<std::vector<std::string>>;

// The records are chosen so that each failure is counted apart. Bob and Cy each lose one value but
// are still stored, record 4 is lost whole, and Ann and Eve import without error. Ann's amount has
// a comma inside qualifiers, and Eve's name has doubled qualifiers, a date before 1900 with a
// time, and an empty last value.
const std::vector<std::string> kPeople = {
    "Id,Name,Born,Amount",
    "1,Ann,12/25/1999,\"$1,234.50\"",
    "2,Bob,12/25,7",          // a date without its year
    "3,Cy,1/2/2000,abc",      // money that is no number
    "4,,1/1/2000,1",          // no name: the table refuses the record
    "5,\"Eve \"\"E\"\"\",1/2/1850 6:00,",
};

// The text tests follow the path of a real run: LabelValues cuts a sample line, ImportFieldLabels
// turns it into labels, FillTextMapping pairs these with the target fields, BuildMapList reduces
// the pairs to numbers, and ImportFromText or PreviewTextImport uses them. Tests that only care
// about the run fill a TFieldMap by hand. SetUp gives the target a required Name, so a record
// without one is refused.
class ImportRun : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    target_ = &MakeTable("people", {{"Id", 'I'}, TestField("Name", 'S', 10, true), {"Born", 'D'}, {"Amount", 'C'}});
    format_.FileName = "people.txt";
    format_.Delimiter = ',';
    format_.Qualifier = '"';
  }
  TSandrovel* target_ = nullptr;
  TTextImportFormat format_;
  RecordingProgress progress_;
};

TEST_F(ImportRun, TextCountsValueAndRecordFailuresAndReportsThem) {
  const TMappingModel model = FillTextMapping(ImportFieldLabels(LabelValues(kPeople, format_)), *target_);
  const TImportResult result = ImportFromText(kPeople, format_, BuildMapList(model, false), *target_, progress_);
  // Bob's date, Cy's money and the refused record 4 make three. Errors therefore mixes values and
  // records, and Errors plus Inserted is not the number of lines: here 3 + 4 against five data
  // lines.
  EXPECT_EQ(result.Errors, 3);
  EXPECT_EQ(result.Inserted, 4);
  EXPECT_EQ(TextImportCompleteText(result), "Data import complete\r\nErrors detected = 3\n\rRecords inserted = 4");
  // A value that does not convert leaves its own field empty and the rest of the record is still
  // stored, so Bob keeps his amount of 7.
  EXPECT_EQ(Rows(*target_), (Table{{"1", "Ann", "12/25/1999", "1234.5"},
                                  {"2", "Bob", "", "7"},
                                  {"3", "Cy", "1/2/2000", ""},
                                  {"5", "Eve \"E\"", "1/2/1850 6:00:00", ""}}));
  EXPECT_EQ(progress_.begins, 1);
  EXPECT_EQ(progress_.ends, 1);
  EXPECT_EQ(progress_.texts.front(), "Importing data ...0%");
  EXPECT_EQ(progress_.texts.back(), "Importing data ...100%");
  EXPECT_FALSE(target_->ControlsDisabled());
}

TEST_F(ImportRun, FirstRowAsDataImportsTheHeaderLineToo) {
  format_.FirstRowIsData = true;
  TFieldMap map;
  // The position in Values is the target field and the number is the value in the line, counted
  // from 0. Born and Amount have no entry and stay empty.
  map.Values = {0, 1};
  const std::vector<std::string> lines = {"10,Zed", "11,Yan"};
  EXPECT_EQ(ImportFromText(lines, format_, map, *target_, progress_).Inserted, 2);
  format_.FirstRowIsData = false;
  EXPECT_EQ(ImportFromText({"Id,Name", "12,Xu"}, format_, map, *target_, progress_).Inserted, 1);
}

TEST_F(ImportRun, ProgressMovesByWholePercentsToTheEnd) {
  std::vector<std::string> lines = {"Id,Name"};
  for (int i = 0; i < 1500; ++i) lines.push_back(IntToStr(i) + ",n" + IntToStr(i));
  TFieldMap map;
  map.Values = {0, 1};
  EXPECT_EQ(ImportFromText(lines, format_, map, *target_, progress_).Inserted, 1500);
  // With 1500 records, 15 fall on each percent, so 101 texts mean that one is sent only when the
  // percentage changes, from 0 to 100. ASSERT stops the test here if the number is wrong, since
  // the loop below indexes up to 100.
  ASSERT_EQ(progress_.texts.size(), 101u);
  for (int percent = 0; percent <= 100; ++percent) {
    EXPECT_EQ(progress_.texts[static_cast<std::size_t>(percent)], "Importing data ..." + IntToStr(percent) + "%");
  }
}

TEST_F(ImportRun, TextFilesSplitAtCrLfOrCrLfAndKeepTheirBytes) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR followed by LF is one break, but LF followed by CR is two, hence two empty lines. A break
  // at the very end adds no further line. The last case passes its length of 8, because the NUL
  // byte would otherwise end the string early.
  for (const Case& c : {Case{"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                        Case{"a\r\n\r\nb\r\n", {"a", "", "b"}},
                        Case{"\n\r", {"", ""}},
                        Case{"", {}},
                        Case{std::string("caf\xE9;\x80\x00x", 8), {std::string("caf\xE9;\x80\x00x", 8)}}}) {
    EXPECT_EQ(LoadTextLines(WriteFile("lines.txt", c.bytes)), c.lines);
  }
  EXPECT_THROW(LoadTextLines(dir_ / "missing.txt"), EFOpenError);
  SaveTextLines(dir_ / "saved.txt", {"x", "", "caf\xE9"});
  // Saving ends each line with CR LF, the last one too, so an empty line becomes a bare CR LF.
  EXPECT_EQ(ReadFile(dir_ / "saved.txt"), "x\r\n\r\ncaf\xE9\r\n");
}

TEST_F(ImportRun, MappingOffersLabelsInOrderAndBuildsTheFieldMap) {
  // Three labels meet four target fields. Rows are paired by position, and the fourth, with no
  // label left, gets "no field".
  TMappingModel model = FillTextMapping(ImportFieldLabels({"a", "", "c"}), *target_);
  EXPECT_EQ(model.Items, (std::vector<std::string>{"no field", "Field 1 {a}", "Field 2 {no data}", "Field 3 {c}"}));
  ASSERT_EQ(model.Rows.size(), 4u);
  EXPECT_EQ(model.Rows[3].Source, "no field");
  EXPECT_EQ(model.Rows[3].Target, "Amount");
  // The choice is an index into Items, where 0 is "no field", so 3 is "Field 3 {c}".
  ChooseSource(model, 0, 3);
  model.Rows[1].Source = "Field 9 {gone}";
  // Row 0 was set to Field 3, which is value 2, and row 2 already had it, so two fields may share
  // one source. Row 1 holds a text that is not among the items and gives -2, and row 3, with "no
  // field", gives -1.
  EXPECT_EQ(BuildMapList(model, false).Values, (std::vector<int>{2, -2, 2, -1}));
}

TEST_F(ImportRun, UnmappedAndMissingValuesLeaveFieldsAlone) {
  TFieldMap map;
  // One entry for each way a field can stay unfed, next to Id, which is fed: -1 and -2 are not
  // value numbers, and 7 lies past the four values of the line. None of them counts as an error by
  // itself.
  map.Values = {0, -1, -2, 7};
  target_->Fields()[1]->SetDefaultExpression("");
  const std::vector<std::string> lines = {"", "8,Nope,1/1/2000,5"};
  const TImportResult result = ImportFromText(lines, format_, map, *target_, progress_);
  // The required name was not fed, so the record is refused and counted.
  EXPECT_EQ(result.Errors, 1);
  EXPECT_EQ(result.Inserted, 0);
}

TEST_F(ImportRun, TextPreviewConvertsWithoutStoring) {
  AddRow(*target_, {"99", "Kept"});
  const TMappingModel model = FillTextMapping(ImportFieldLabels(LabelValues(kPeople, format_)), *target_);
  const TPreviewRows preview = PreviewTextImport(kPeople, format_, BuildMapList(model, false), *target_, 4);
  // The limit of 4 leaves Eve out. Record 4 is shown although an import would have it refused,
  // because a preview posts nothing and the required name is not checked. Values that do not
  // convert appear empty.
  EXPECT_EQ(preview, (TPreviewRows{{"1", "Ann", "12/25/1999", "1234.5"},
                                   {"2", "Bob", "", "7"},
                                   {"3", "Cy", "1/2/2000", ""},
                                   {"4", "", "1/1/2000", "1"}}));
  EXPECT_EQ(target_->State(), dsBrowse);
  EXPECT_EQ(Rows(*target_), (Table{{"99", "Kept", "", ""}}));
}

TEST_F(ImportRun, FixedWidthLinesWithQualifiers) {
  format_.Fixed = true;
  // Three cells serve four values; the amount, starting at position 27, is cut with the default
  // width of 8.
  format_.Widths.Cells = {"3", "12", "12"};
  format_.Widths.DefaultWidth = 8;
  const std::vector<std::string> lines = {"Id Name        Born        Amount",
                                          "7  \"Kim\"       3/4/2001    $9.99"};
  const TMappingModel model = FillTextMapping(ImportFieldLabels(LabelValues(lines, format_)), *target_);
  // The labels come from the first data line, qualifiers still on.
  EXPECT_EQ(model.Items[2], "Field 2 {\"Kim\"}");
  EXPECT_EQ(ImportFromText(lines, format_, BuildMapList(model, false), *target_, progress_).Errors, 0);
  EXPECT_EQ(Rows(*target_), (Table{{"7", "Kim", "3/4/2001", "9.99"}}));
}

// Table imports go from FillTableMapping through BuildMapList with true, which fills Pairs instead
// of Values, to ImportFromTable or PreviewTableImport. The source and target differ on purpose:
// NAME in capitals and shorter, Born a string instead of a date, and an auto-increment field with
// no partner.
class TableImport : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    source_ = &MakeTable("source", {{"Id", 'I'}, {"Name", 'S', 20}, {"Born", 'D'}, {"Extra", 'F'}});
    AddRow(*source_, {"1", "Short", "1/2/2000", "1.5"});
    AddRow(*source_, {"2", "A rather long name", "", ""});
    AddRow(*source_, {"3", "", "3/4/1900", "2"});
    target_ = &MakeTable("target", {{"Id", 'I'}, {"NAME", 'S', 10}, {"Born", 'S', 12}, {"Auto", 'A'}});
  }
  TSandrovel* source_ = nullptr;
  TSandrovel* target_ = nullptr;
  RecordingProgress progress_;
};

TEST_F(TableImport, MapsByNameAndTypeAndMarksPossibleMismatches) {
  const TMappingModel model = FillTableMapping(*source_, *target_);
  EXPECT_EQ(model.Items, (std::vector<std::string>{"no field", "Id", "Name", "Born", "Extra"}));
  EXPECT_EQ(model.ItemNumbers, (std::vector<int>{-1, 0, 1, 2, 3}));
  std::vector<std::string> sources;
  std::vector<bool> mismatch;
  for (std::size_t r = 0; r < model.Rows.size(); ++r) {
    sources.push_back(model.Rows[r].Source);
    mismatch.push_back(IsPossibleMismatch(model.Rows[r], r, *source_, *target_));
  }
  // Names match without regard to case, so Name finds NAME. Born has the same name but another
  // type and is left unmapped.
  EXPECT_EQ(sources, (std::vector<std::string>{"Id", "Name", "no field", "no field"}));
  // Name: the source string is longer than the target's; Born: no source; Auto: none.
  EXPECT_EQ(mismatch, (std::vector<bool>{false, true, true, true}));
  // Only rows with a source become pairs, unlike the text map, which keeps a negative number for
  // the others.
  EXPECT_EQ(BuildMapList(model, true).Pairs, (std::vector<TFieldPair>{{0, 0}, {1, 1}}));
}

TEST_F(TableImport, CopiesTheMappedFieldsAndReports) {
  TMappingModel model = FillTableMapping(*source_, *target_);
  ChooseSource(model, 2, 3);  // Born (string) from Born (date): a possible mismatch, but it converts
  const TImportResult result = ImportFromTable(BuildMapList(model, true), *source_, *target_, false, progress_);
  EXPECT_EQ(result.Errors, 0);
  EXPECT_EQ(result.Inserted, 3);
  EXPECT_EQ(TableImportCompleteText(result, false),
            "Data import complete\n\rErrors detected = 0\n\rRecords inserted = 3");
  EXPECT_EQ(TableImportCompleteText({2, 5}, true), "Restructure complete\n\rErrors detected = 2\n\rRecords inserted = 5");
  const Table rows = Rows(*target_);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], "Short");
  EXPECT_EQ(rows[0][2], "1/2/2000");
  // A string too long for the target is cut to its 10 characters and not counted as an error.
  EXPECT_EQ(rows[1][1], "A rather l");
  // Two of three records are 66.7 percent and show as 67, so the percentage is rounded, not cut.
  EXPECT_EQ(progress_.texts, (std::vector<std::string>{"Data import ...0%", "Data import ...33%",
                                                       "Data import ...67%", "Data import ...100%"}));
}

TEST_F(TableImport, AssignmentFailuresAreCountedPerValue) {
  TMappingModel model = FillTableMapping(*source_, *target_);
  ChooseSource(model, 3, 1);  // the auto-increment field takes no value
  const TImportResult result = ImportFromTable(BuildMapList(model, true), *source_, *target_, true, progress_);
  // One refused value in each of the three records gives three errors, yet all three records are
  // stored with their other fields.
  EXPECT_EQ(result.Errors, 3);
  EXPECT_EQ(result.Inserted, 3);
  EXPECT_EQ(progress_.texts.front(), "Restructure ...0%");
}

TEST_F(TableImport, PreviewNumbersTheAutoIncrementRows) {
  TMappingModel model = FillTableMapping(*source_, *target_);
  ChooseSource(model, 3, 1);
  const TPreviewRows preview = PreviewTableImport(*source_, *target_, BuildMapList(model, true), 5);
  // With the same map that gives three errors in an import, the preview fills the auto-increment
  // column with 1, 2, 3. A limit of 5 above the three source records just shows them all.
  EXPECT_EQ(preview, (TPreviewRows{{"1", "Short", "", "1"}, {"2", "A rather l", "", "2"}, {"3", "", "", "3"}}));
  EXPECT_EQ(target_->RecordCount(), 0);
  EXPECT_EQ(target_->State(), dsBrowse);
}

TEST_F(TableImport, EmptyMapInsertsNothing) {
  // The source has three records, but without pairs no blank records are added.
  EXPECT_EQ(ImportFromTable(TFieldMap{}, *source_, *target_, false, progress_).Inserted, 0);
}

}  // namespace
}  // namespace convert_test
