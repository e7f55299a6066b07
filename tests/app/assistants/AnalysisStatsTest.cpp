// The statistics without a window: which fields are offered, the one pass over a real
// engine table (nulls skipped, the first value seeding minimum and maximum), the result
// formats, the columns the choice gives, and the lines for the printer and clipboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "app/assistants/AnalysisStats.h"
#include "platform/core/Exception.h"
#include "platform/db/Field.h"

namespace dataset_test {
namespace {

// Runs the statistics code over a small table that SetUp fills through the engine. ComputeStats
// returns one TFieldStats per requested field, in the order asked; ResultGrid turns these into
// rows of text, and GridToLines and LinesToClipboardText join the rows. The expected numbers
// follow from the three rows posted in SetUp, so a change there has to be carried into the tests.
// A TFieldStats literal reads minimum, maximum, sum, count. Padded fills a cell to 15 characters
// and must get no longer text, because the unsigned subtraction would wrap.
std::string Padded(const std::string& text) { return text + std::string(15 - text.size(), ' '); }

// Qty holds null, 5, 3; Price 2.5, null, -1; Cost is null throughout.
class AnalysisStatsTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    const std::string path = dir_ / "stats.svi";
    // A fatal failure here ends SetUp and googletest skips the test body, so no test uses ds_
    // while it is still null.
    ASSERT_EQ(CreateTable(path,
                          {{"Id", 'I'},
                           {"Name", 'S', 20},
                           {"Qty", 'I'},
                           {"Price", 'F'},
                           {"Flag", 'B'},
                           {"Cost", 'C'},
                           {"Real", 'R'}},
                          {{"", {0}}}),
              "");
    ds_ = std::make_unique<TSandrovel>();
    ds_->SetTableName(path);
    ds_->Open();
    struct Row {
      int id;
      const char* qty;
      const char* price;
    };
    for (const Row& r : {Row{1, nullptr, "2.5"}, Row{2, "5", nullptr}, Row{3, "3", "-1"}}) {
      ds_->Append();
      ds_->FieldByName("Id")->SetAsInteger(r.id);
      // A null pointer in the row leaves the field unassigned before Post, which is how the null
      // gets into the table.
      if (r.qty != nullptr) ds_->FieldByName("Qty")->SetAsString(r.qty);
      if (r.price != nullptr) ds_->FieldByName("Price")->SetAsString(r.price);
      // Gives 0.5, 1 and 1.5, which a double holds exactly, so their sum can be compared as
      // exactly 3.
      ds_->FieldByName("Real")->SetAsFloat(r.id * 0.5);
      ds_->Post();
    }
  }
  void TearDown() override {
    // The dataset goes first, so the table is no longer held open when the base fixture tears
    // down.
    ds_.reset();
    DatasetTest::TearDown();
  }
  // The pointers stay the dataset's own and are not freed here. The order of names decides the
  // order of the statistics and of the grid rows.
  std::vector<TField*> Fields(std::initializer_list<const char*> names) {
    std::vector<TField*> fields;
    for (const char* n : names) fields.push_back(ds_->FieldByName(n));
    return fields;
  }

  std::unique_ptr<TSandrovel> ds_;
};

TEST_F(AnalysisStatsTest, OnlyIntegerFloatAndCurrencyFieldsAreOfferedInFieldOrder) {
  std::vector<std::string> names;
  for (TField* f : AnalysableFields(*ds_)) names.push_back(f->FieldName());
  EXPECT_EQ(names, (std::vector<std::string>{"Id", "Qty", "Price", "Cost", "Real"}));
}

TEST_F(AnalysisStatsTest, OnePassSkipsNullsAndSeedsWithTheFirstValue) {
  const std::vector<TField*> fields = Fields({"Qty", "Price", "Cost", "Real"});
  const std::vector<TFieldStats> stats = ComputeStats(*ds_, fields);
  ASSERT_EQ(stats.size(), 4u);
  // Row 1 is null and is not counted. The 5 of row 2 seeds both ends, then 3 lowers the minimum:
  // sum 8, count 2.
  EXPECT_EQ(stats[0], (TFieldStats{3, 5, 8, 2}));
  // A negative value after a positive first one: the minimum is not stuck at 0.
  EXPECT_EQ(stats[1], (TFieldStats{-1, 2.5, 1.5, 2}));
  // Without values all four numbers are 0; the count of 0 is what tells this from a field that
  // really holds zeros.
  EXPECT_EQ(stats[2], (TFieldStats{0, 0, 0, 0}));
  EXPECT_EQ(stats[3], (TFieldStats{0.5, 1.5, 3, 3}));
  // The table is left at its end with its controls enabled again, and a second pass
  // finds the same.
  EXPECT_TRUE(ds_->Eof());
  EXPECT_FALSE(ds_->ControlsDisabled());
  EXPECT_EQ(ComputeStats(*ds_, fields), stats);
}

TEST_F(AnalysisStatsTest, ResultsUseNoDecimalsForIntegersAndABlankAverageWithoutValues) {
  const std::vector<TField*> fields = Fields({"Qty", "Price", "Cost"});
  // A default TStatsChoice asks for all four statistics. Price averages 1.5 / 2 = 0.75, while Cost
  // has a count of 0 to divide by and so gets an empty, unpadded cell.
  const TTextGrid grid = ResultGrid(fields, ComputeStats(*ds_, fields), TStatsChoice{});
  const TTextGrid expected = {
      {"FieldName", "Num Values", "Min. value", "Max. value", "Sum of values", "Average value"},
      {"Qty", "2", Padded("3"), Padded("5"), Padded("8"), Padded("4.00")},
      {"Price", "2", Padded("-1.00"), Padded("2.50"), Padded("1.50"), Padded("0.75")},
      {"Cost", "0", Padded("0.00"), Padded("0.00"), Padded("0.00"), ""}};
  EXPECT_EQ(grid, expected);
}

TEST_F(AnalysisStatsTest, IntegerStatisticsAreWholeNumbersAndTheirAverageHasTwoDecimals) {
  const std::vector<TField*> fields = Fields({"Qty"});
  // The statistics are made by hand to give a fraction: 15 / 2 = 7.50 although the field is an
  // integer. The blanks are spelled out below, which also checks the width independently of
  // Padded.
  const TTextGrid grid = ResultGrid(fields, {TFieldStats{7, 8, 15, 2}}, TStatsChoice{});
  EXPECT_EQ(grid[1], (std::vector<std::string>{"Qty", "2", "7              ", "8              ",
                                               "15             ", "7.50           "}));
  // A value wider than the column is not cut.
  EXPECT_EQ(FormatStatValue(12345678901234567.0, 2), "12345678901234568.00");
}

TEST_F(AnalysisStatsTest, ColumnsFollowTheChosenStatistics) {
  const std::vector<TField*> fields = Fields({"Qty"});
  const std::vector<TFieldStats> stats = ComputeStats(*ds_, fields);
  // The four flags stand for minimum, maximum, sum and average, in that order. The field name and
  // the number of values are shown even with all flags off.
  struct Case {
    TStatsChoice choice;
    std::vector<std::string> header;
    std::vector<std::string> row;
  };
  const Case cases[] = {
      {{false, false, false, false}, {"FieldName", "Num Values"}, {"Qty", "2"}},
      {{false, true, false, true},
       {"FieldName", "Num Values", "Max. value", "Average value"},
       {"Qty", "2", Padded("5"), Padded("4.00")}},
      {{true, false, true, false},
       {"FieldName", "Num Values", "Min. value", "Sum of values"},
       {"Qty", "2", Padded("3"), Padded("8")}},
  };
  for (const Case& c : cases) {
    const TTextGrid grid = ResultGrid(fields, stats, c.choice);
    // Fatal, because grid[1] is read just below.
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], c.header);
    EXPECT_EQ(grid[1], c.row);
  }
  // No field ticked: the header row alone.
  EXPECT_EQ(ResultGrid({}, {}, TStatsChoice{}).size(), 1u);
}

TEST_F(AnalysisStatsTest, LinesEndEveryCellWithATabAndTheClipboardTextEndsLinesWithCrLf) {
  const std::vector<TField*> fields = Fields({"Qty"});
  const std::vector<std::string> lines =
      GridToLines(ResultGrid(fields, ComputeStats(*ds_, fields), TStatsChoice{}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "FieldName\tNum Values\tMin. value\tMax. value\tSum of values\tAverage value\t");
  EXPECT_EQ(lines[1], "Qty\t2\t" + Padded("3") + "\t" + Padded("5") + "\t" + Padded("8") + "\t" +
                          Padded("4.00") + "\t");
  // The last line gets its CR LF too, so the text ends with a line break.
  EXPECT_EQ(LinesToClipboardText(lines), lines[0] + "\r\n" + lines[1] + "\r\n");
}

// The limit is inclusive and needs no table, hence a plain TEST without the fixture.
TEST(AnalysisFieldCount, TwentyFiveFieldsPassAndTheTwentySixthIsRefused) {
  EXPECT_NO_THROW(CheckAnalysisFieldCount(25));
  EXPECT_EQ(MessageOf<Exception>([] { CheckAnalysisFieldCount(26); }),
            "Maximum number of fields that can be analysed is 25");
}

}  // namespace
}  // namespace dataset_test
