// The statistics assistant's window over a real engine table: its pages and buttons,
// the refusal of a 26th field, the results grid (exact halves rounded away from zero)
// and Copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <string>
#include <vector>

#include "AnalWizFixture.h"

namespace dataset_test {
namespace {

TEST_F(AnalWizTest, PagesLeadFromTheFieldsToTheResultsAndBack) {
  EXPECT_EQ(form_->windowTitle().toStdString(), "Analysis of table: numbers.svi");
  ASSERT_EQ(clb1_->count(), 27);  // the string field is not offered
  EXPECT_EQ(clb1_->item(0)->text().toStdString(), "N1");
  EXPECT_FALSE(form_->findChild<QCheckBox*>("SDCB")->isEnabled());
  // The three flags stand for NextBtn, PriorBtn and FinishBtn in that order, so the first page
  // allows only a step forward.
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));

  // Ticks N1 and N2, the first two items, and unticks the rest.
  Tick(2);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::AnalSelectPage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false}));
  Screenshot(*form_, "assistant_statistics_choice.png");
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::ResultsPage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true}));
  // Row 0 holds the headings, so the first field is in row 1. N1 holds null, 5 and 3: the null is
  // not counted, which gives 2 values, sum 8 and average 8 / 2 = 4.00. An integer field shows
  // decimals only in its average.
  EXPECT_EQ(GridRow(1),
            (std::vector<std::string>{"N1", "2", Padded("3"), Padded("5"), Padded("8"), Padded("4.00")}));
  // 1.25 + 2.5 + 2.5 = 6.25, and 6.25 / 3 = 2.083..., shown as 2.08.
  EXPECT_EQ(GridRow(2), (std::vector<std::string>{"N2", "3", Padded("1.25"), Padded("2.50"), Padded("6.25"),
                                                  Padded("2.08")}));
  Screenshot(*form_, "assistant_statistics_results.png");

  // Back to the choice, one statistic fewer, and forward again: the same pass, fewer
  // columns.
  const std::vector<TFieldStats> first = form_->Stats();
  Press(*form_, "PriorBtn");
  form_->findChild<QCheckBox*>("SumCB")->setChecked(false);
  Press(*form_, "NextBtn");
  // The earlier statistics were copied before going back, so this compares two separate results.
  // Unticking the sum changes the columns shown, not the statistics held.
  EXPECT_EQ(form_->Stats(), first);
  // The average keeps its column even though the sum it rests on is no longer shown.
  EXPECT_EQ(GridRow(0), (std::vector<std::string>{"FieldName", "Num Values", "Min. value", "Max. value",
                                                  "Average value"}));
  Press(*form_, "PriorBtn");
  Press(*form_, "PriorBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::FieldsPage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));
  Screenshot(*form_, "assistant_statistics_fields.png");
}

TEST_F(AnalWizTest, TheTwentySixthFieldIsRefusedAndThePageStays) {
  Tick(26);
  // The answer has to be set before the press, because the message comes up while the press is
  // handled.
  dialogs_.Answer(mrOk);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::FieldsPage);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, "Maximum number of fields that can be analysed is 25");
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  // The refusal leaves no partial selection: the first 25 ticked fields are not taken either.
  EXPECT_TRUE(form_->SelectedFields().empty());
  // Tick sets every item, so this also clears the 26th tick left from above.
  Tick(25);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::AnalSelectPage);
  EXPECT_EQ(form_->SelectedFields().size(), 25u);
}

TEST_F(AnalWizTest, NoTickedFieldGivesTheHeaderRowOnly) {
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->findChild<QTableWidget*>("StringGrid1")->rowCount(), 1);
  // Each column, the last one included, is followed by a tab, so the line ends in one.
  EXPECT_EQ(form_->ResultLines(),
            (std::vector<std::string>{
                "FieldName\tNum Values\tMin. value\tMax. value\tSum of values\tAverage value\t"}));
}

TEST_F(AnalWizTest, AFieldWithoutValuesReachesTheResultsWithABlankAverage) {
  // The list starts at N1 because the string field is left out, so index 3 is N4.
  clb1_->item(3)->setCheckState(Qt::Checked);  // N4: null in every record
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::ResultsPage);
  // With no values, the minimum, maximum and sum show a padded 0, while the average is an empty
  // string without padding, as there is no count to divide by.
  EXPECT_EQ(GridRow(1), (std::vector<std::string>{"N4", "0", Padded("0"), Padded("0"), Padded("0"), ""}));
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(AnalWizTest, CopyPutsTheTabSeparatedLinesOnTheClipboard) {
  Tick(1);
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  Press(*form_, "BitBtn6");
  // Unlike ResultLines, the clipboard text ends each line with a carriage return and line feed,
  // the last line too. The padding of the statistics is copied along with them.
  const std::string expected =
      "FieldName\tNum Values\tMin. value\tMax. value\tSum of values\tAverage value\t\r\n"
      "N1\t2\t" +
      Padded("3") + "\t" + Padded("5") + "\t" + Padded("8") + "\t" + Padded("4.00") + "\t\r\n";
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

// Sums, extremes and averages that lie exactly halfway between two shown values are
// rounded away from zero, as the class library's formatting rounds them: a currency field
// holding 10, 0.5 and 1.125 sums to 11.625, shown as "11.63".
class AnalWizHalvesTest : public AssistantsGuiTest {
 protected:
  void SetUp() override {
    AssistantsGuiTest::SetUp();
    const std::string path = dir_ / "halves.svi";
    // The key is given by zero-based field position, so 0 is Key.
    ASSERT_EQ(CreateTable(path, {{"Key", 'I'}, {"Cash", 'C'}, {"Rate", 'F'}, {"Count", 'I'}}, {{"", {0}}}), "");
    ds_ = std::make_unique<TSandrovel>();
    ds_->SetTableName(path);
    ds_->Open();
    // These values, and the sums and averages meant to fall on a half, are exact in binary
    // floating point. A decimal such as 0.005 would be stored slightly off the half and would not
    // test the rounding.
    const char* cash[] = {"10", "0.5", "1.125"};
    const char* rate[] = {"-0.625", "2.5", "0.25"};
    // Eight records are needed for the average of Count; Cash and Rate are filled in the first
    // three only and stay null in the others, so their averages divide by 3.
    for (int r = 0; r < 8; ++r) {
      ds_->Append();
      ds_->FieldByName("Key")->SetAsInteger(r + 1);
      if (r < 3) ds_->FieldByName("Cash")->SetAsString(cash[r]);
      if (r < 3) ds_->FieldByName("Rate")->SetAsString(rate[r]);
      ds_->FieldByName("Count")->SetAsInteger(r == 0 ? 1 : 0);  // 1 in eight: an average of 0.125
      ds_->Post();
    }
    form_ = std::make_unique<TAnalysisForm>();
    form_->SetupAnalysis(*ds_, path);
  }
  void TearDown() override {
    // The form was set up on the dataset, so it goes first, and both go before the base class
    // cleans up.
    form_.reset();
    ds_.reset();
    AssistantsGuiTest::TearDown();
  }
  std::unique_ptr<TSandrovel> ds_;
  std::unique_ptr<TAnalysisForm> form_;
};

TEST_F(AnalWizHalvesTest, HalvesAreRoundedAwayFromZero) {
  auto* list = form_->findChild<QListWidget*>("CLB1");
  ASSERT_EQ(list->count(), 4);
  // Item 0 is Key, which stays unticked, so Cash lands in grid row 1.
  for (int i = 1; i < 4; ++i) list->item(i)->setCheckState(Qt::Checked);  // Cash, Rate, Count
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  ASSERT_EQ(form_->PageIndex(), TAnalysisForm::ResultsPage);
  auto* grid = form_->findChild<QTableWidget*>("StringGrid1");
  // Rounding halves to even would give 11.62, 2.12 and 0.12 here, and rounding them upwards would
  // turn -0.625 into -0.62, so these rows tell the rules apart.
  const std::vector<std::vector<std::string>> expected = {
      // name, count, minimum, maximum, sum, average
      {"Cash", "3", "0.50", "10.00", "11.63", "3.88"},   // 11.625 / 3 = 3.875
      {"Rate", "3", "-0.63", "2.50", "2.13", "0.71"},    // -0.625 + 2.5 + 0.25 = 2.125
      {"Count", "8", "0", "1", "1", "0.13"},             // 1 / 8 = 0.125
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(expected[r][0]);
    const int row = static_cast<int>(r) + 1;
    EXPECT_EQ(grid->item(row, 0)->text().toStdString(), expected[r][0]);
    EXPECT_EQ(grid->item(row, 1)->text().toStdString(), expected[r][1]);
    // Only the statistics in columns 2 to 5 are padded to 15 characters; the name and the count
    // are compared as they stand.
    for (int c = 2; c < 6; ++c) EXPECT_EQ(grid->item(row, c)->text().toStdString(), Padded(expected[r][c])) << c;
  }
  Screenshot(*form_, "assistant_statistics_halves.png");
}

}  // namespace
}  // namespace dataset_test
