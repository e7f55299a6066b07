// The statistics assistant's window over a real engine table: its pages and buttons,
// the refusal of a 26th field, the results grid, Print through the print dialog into a
// PDF read back with pdftotext, and Copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AssistantsGuiSupport.h"
#include "app/AnalWiz.h"
#include "app/PrinterTextFile.h"
#include "platform/db/Field.h"

namespace dataset_test {
namespace {

std::string Padded(const std::string& text) { return text + std::string(15 - text.size(), ' '); }

std::string ReadPdfText(const std::string& pdf) {
  std::string text;
  FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  ::pclose(pipe);
  return text;
}

// A table of 27 integer fields N1..N27 plus a string field; Qty-like values in N1.
class AnalWizTest : public AssistantsGuiTest {
 protected:
  void SetUp() override {
    AssistantsGuiTest::SetUp();
    path_ = dir_ / "numbers.svi";
    std::vector<TestField> fields{{"Label", 'S', 10}};
    for (int i = 1; i <= 27; ++i) fields.push_back({"N" + std::to_string(i), i == 2 ? 'F' : 'I'});
    ASSERT_EQ(CreateTable(path_, fields, {{"", {1}}}), "");
    ds_ = std::make_unique<TSandrovel>();
    ds_->SetTableName(path_);
    ds_->Open();
    // N1 holds null, 5, 3; N2 holds 1.25, 2.5, 2.5; N3 (the key) 1, 2, 3.
    const char* n1[] = {nullptr, "5", "3"};
    for (int r = 0; r < 3; ++r) {
      ds_->Append();
      ds_->FieldByName("N3")->SetAsInteger(r + 1);
      if (n1[r] != nullptr) ds_->FieldByName("N1")->SetAsString(n1[r]);
      ds_->FieldByName("N2")->SetAsFloat(r == 0 ? 1.25 : 2.5);
      ds_->Post();
    }
    form_ = std::make_unique<TAnalysisForm>();
    form_->SetupAnalysis(*ds_, path_);
    clb1_ = form_->findChild<QListWidget*>("CLB1");
  }
  void TearDown() override {
    form_.reset();
    ds_.reset();
    AssistantsGuiTest::TearDown();
  }
  void Tick(int count) {
    for (int i = 0; i < clb1_->count(); ++i)
      clb1_->item(i)->setCheckState(i < count ? Qt::Checked : Qt::Unchecked);
  }
  // Enabled state of NextBtn, PriorBtn, FinishBtn.
  std::vector<bool> Buttons() {
    std::vector<bool> on;
    for (const char* name : {"NextBtn", "PriorBtn", "FinishBtn"}) {
      on.push_back(form_->findChild<QPushButton*>(name)->isEnabled());
    }
    return on;
  }
  std::vector<std::string> GridRow(int row) {
    auto* grid = form_->findChild<QTableWidget*>("StringGrid1");
    std::vector<std::string> cells;
    for (int c = 0; c < grid->columnCount(); ++c) cells.push_back(grid->item(row, c)->text().toStdString());
    return cells;
  }

  std::string path_;
  std::unique_ptr<TSandrovel> ds_;
  std::unique_ptr<TAnalysisForm> form_;
  QListWidget* clb1_ = nullptr;
};

TEST_F(AnalWizTest, PagesLeadFromTheFieldsToTheResultsAndBack) {
  EXPECT_EQ(form_->windowTitle().toStdString(), "Analysis of table: numbers.svi");
  ASSERT_EQ(clb1_->count(), 27);  // the string field is not offered
  EXPECT_EQ(clb1_->item(0)->text().toStdString(), "N1");
  EXPECT_FALSE(form_->findChild<QCheckBox*>("SDCB")->isEnabled());
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, false, false}));

  Tick(2);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::AnalSelectPage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, false}));
  Screenshot(*form_, "assistant_statistics_choice.png");
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::ResultsPage);
  EXPECT_EQ(Buttons(), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(GridRow(1),
            (std::vector<std::string>{"N1", "2", Padded("3"), Padded("5"), Padded("8"), Padded("4.00")}));
  EXPECT_EQ(GridRow(2), (std::vector<std::string>{"N2", "3", Padded("1.25"), Padded("2.50"), Padded("6.25"),
                                                  Padded("2.08")}));
  Screenshot(*form_, "assistant_statistics_results.png");

  // Back to the choice, one statistic fewer, and forward again: the same pass, fewer
  // columns.
  const std::vector<TFieldStats> first = form_->Stats();
  Press(*form_, "PriorBtn");
  form_->findChild<QCheckBox*>("SumCB")->setChecked(false);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->Stats(), first);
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
  dialogs_.Answer(mrOk);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::FieldsPage);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].text, "Maximum number of fields that can be analysed is 25");
  EXPECT_EQ(dialogs_.shown[0].type, mtError);
  EXPECT_TRUE(form_->SelectedFields().empty());
  Tick(25);
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::AnalSelectPage);
  EXPECT_EQ(form_->SelectedFields().size(), 25u);
}

TEST_F(AnalWizTest, NoTickedFieldGivesTheHeaderRowOnly) {
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->findChild<QTableWidget*>("StringGrid1")->rowCount(), 1);
  EXPECT_EQ(form_->ResultLines(),
            (std::vector<std::string>{
                "FieldName\tNum Values\tMin. value\tMax. value\tSum of values\tAverage value\t"}));
}

TEST_F(AnalWizTest, AFieldWithoutValuesReachesTheResultsWithABlankAverage) {
  clb1_->item(3)->setCheckState(Qt::Checked);  // N4: null in every record
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  EXPECT_EQ(form_->PageIndex(), TAnalysisForm::ResultsPage);
  EXPECT_EQ(GridRow(1), (std::vector<std::string>{"N4", "0", Padded("0"), Padded("0"), Padded("0"), ""}));
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(AnalWizTest, CopyPutsTheTabSeparatedLinesOnTheClipboard) {
  Tick(1);
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  Press(*form_, "BitBtn6");
  const std::string expected =
      "FieldName\tNum Values\tMin. value\tMax. value\tSum of values\tAverage value\t\r\n"
      "N1\t2\t" +
      Padded("3") + "\t" + Padded("5") + "\t" + Padded("8") + "\t" + Padded("4.00") + "\t\r\n";
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
}

TEST_F(AnalWizTest, PrintWritesTheLinesThroughThePrintDialogsPrinter) {
  Tick(2);
  Press(*form_, "NextBtn");
  Press(*form_, "NextBtn");
  // Cancelled: nothing is printed.
  dialogs_.AnswerForm([](TModalForm&) { return mrCancel; });
  Press(*form_, "BitBtn5");
  const std::string pdf = dir_ / "statistics.pdf";
  dialogs_.AnswerForm([&](TModalForm& form) {
    QPrinter& printer = dynamic_cast<TPrintDialog&>(form).Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return mrOk;
  });
  Press(*form_, "BitBtn5");
  EXPECT_EQ(dialogs_.forms, (std::vector<std::string>{"PrintDialog1", "PrintDialog1"}));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = ReadPdfText(pdf);
  EXPECT_NE(text.find("FieldName"), std::string::npos) << text;
  EXPECT_NE(text.find("Average value"), std::string::npos) << text;
  EXPECT_NE(text.find("4.00"), std::string::npos) << text;
  EXPECT_NE(text.find("2.08"), std::string::npos) << text;
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(AnalWizTest, ManyLinesContinueOnANewPage) {
  const std::string pdf = dir_ / "long.pdf";
  TPrintDialog dialog;
  dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
  dialog.Printer().setOutputFileName(QString::fromStdString(pdf));
  {
    TPrinterTextFile file(dialog.Printer());
    file.Rewrite();
    for (int i = 1; i <= 150; ++i) file.WriteLn("line\t" + std::to_string(i));
  }  // closed by its destructor
  const std::string text = ReadPdfText(pdf);
  // The tab moves the number to a column of its own.
  EXPECT_TRUE(std::regex_search(text, std::regex("line +1\n"))) << text.substr(0, 200);
  EXPECT_TRUE(std::regex_search(text, std::regex("line +150\n")));
  EXPECT_NE(text.find('\f'), std::string::npos);  // more than one page
}

}  // namespace
}  // namespace dataset_test
