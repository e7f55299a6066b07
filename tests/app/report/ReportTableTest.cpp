// The print command's report on a real table, made through the dataset component in a
// temporary folder and shown in a data grid: printed to PDF and read back by poppler
// (title, program name, page numbers and values; the first page rendered to a PNG in
// the build folder), exported as a spreadsheet and read back by python3-xlrd (the
// grid's cells, numbers as numbers), and shown in the preview control (a screenshot in
// the build folder).
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/report/QRPrintLayout.h"
#include "app/report/qrDBPrint.h"
#include "component/Sandrovel.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridColumns.h"
#include "platform/gui/GridColumn.h"
#include "platform/report/QRPainter.h"
#include "platform/report/QRPreview.h"
#include "platform/report/QtPrinterHost.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kRecords = 60;

std::string RunCommand(const std::string& command) {
  int status = 0;
  std::string out = sv_test::CommandOutput(command, status);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// Creates the table through the engine's file operations; "" or the engine's failure.
std::string CreateTable(const std::string& path) {
  sv_test::TableDesign design;
  design.Field("ID", 'I').Field("Name", 'S', 24).Field("Notes", 'M').Field("Price", 'F').Field("Qty", 'I');
  design.Field("City", 'S', 30).Index("", {0});
  return sv_test::CreateTable(path, design);
}

double Price(int i) { return i * 1.25; }

class ReportTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<sv_test::TempDir>("svreport-table-");
    table_ = *dir_ / "stock.svi";
    ASSERT_EQ(CreateTable(table_), "");
    TSandrovel filler;
    filler.SetTableName(table_);
    filler.Open();
    for (int i = 1; i <= kRecords; ++i) {
      filler.AppendRecord({Variant(i), Variant("Name " + std::to_string(i)), Variant("memo"), Variant(Price(i)),
                           Variant(i * 3), Variant("City " + std::to_string(i))});
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }

  ReportTableTest() {
    old_ = SetPrinterHost(&host);
    ds.SetTableName(table_);
    ds.Open();
    source.SetDataSet(&ds);
    grid.resize(800, 300);
    grid.SetDataSource(&source);
    // Widths that need two band rows on Letter or A4: ID .. Qty, then City.
    const std::pair<const char*, int> widths[] = {{"ID", 60}, {"Name", 200}, {"Notes", 150},
                                                  {"Price", 100}, {"Qty", 80}, {"City", 300}};
    for (const auto& [name, width] : widths) {
      for (int i = 0; i < grid.Columns().Count(); ++i) {
        if (grid.Columns()[i]->FieldName() == name) grid.Columns()[i]->SetWidth(width);
      }
    }
    layout.QuickRep1->Clock = [] { return EncodeDate(2024, 12, 24); };
    layout.SetupReport(&ds, ReportGridOf(grid), "stock.svi", false, false);
  }
  ~ReportTableTest() override { SetPrinterHost(old_); }

  static inline std::unique_ptr<sv_test::TempDir> dir_;
  static inline std::string table_;
  TQtPrinterHost host;
  TQRPrinterHost* old_;
  TSandrovel ds;
  TDataSource source;
  TDBGrid grid;
  TQRPrintLayout layout;
};

TEST_F(ReportTableTest, PdfHoldsTitlePageNumbersAndValues) {
  ASSERT_EQ(layout.ReportBands.size(), 4u);  // two band rows
  const std::string pdf = *dir_ / "stock.pdf";
  host.SetPdfOutput(pdf);
  layout.QuickRep1->Print();
  const int pages = layout.QuickRep1->QRPrinter()->PageCount();
  ASSERT_GE(pages, 3);

  const std::string text = RunCommand("pdftotext -layout " + pdf + " -");
  std::vector<std::string> pageTexts;
  std::stringstream split(text);
  for (std::string page; std::getline(split, page, '\f');) pageTexts.push_back(page);
  ASSERT_EQ(static_cast<int>(pageTexts.size()), pages);
  for (int p = 1; p <= pages; ++p) {
    const std::string& page = pageTexts[p - 1];
    std::string firstLine = page.substr(0, page.find('\n'));
    firstLine.erase(firstLine.find_last_not_of(' ') + 1);
    EXPECT_NE(firstLine.find("Quellant"), std::string::npos) << "page " << p << ": " << firstLine;
    EXPECT_TRUE(firstLine.ends_with(" " + std::to_string(p))) << "page " << p << ": " << firstLine;
  }
  EXPECT_NE(pageTexts[0].find("stock.svi"), std::string::npos);
  EXPECT_NE(pageTexts[0].find("12/24/2024"), std::string::npos);
  EXPECT_NE(pageTexts[0].find("Price"), std::string::npos);
  EXPECT_EQ(pageTexts[0].find("Notes"), std::string::npos);
  EXPECT_EQ(pageTexts[0].find("memo"), std::string::npos);
  for (int i : {1, 17, kRecords}) {
    EXPECT_NE(text.find("Name " + std::to_string(i)), std::string::npos) << i;
    EXPECT_NE(text.find("City " + std::to_string(i)), std::string::npos) << i;
  }
  EXPECT_NE(text.find("21.25"), std::string::npos);  // the price of record 17
  // The second band row starts a page of its own, with its title.
  int cityPage = 0;
  while (cityPage < pages && pageTexts[cityPage].find("City 1\n") == std::string::npos) ++cityPage;
  ASSERT_LT(cityPage, pages);
  EXPECT_GT(cityPage, 0);
  EXPECT_EQ(pageTexts[cityPage].find("Name "), std::string::npos);
  EXPECT_NE(pageTexts[cityPage].find("City\n"), std::string::npos);

  // The first page, and the first page of the second band row, for people to look at.
  const std::string png = std::string(SV_BUILD_DIR) + "/report_stock_page1";
  RunCommand("pdftoppm -png -r 72 -f 1 -l 1 -singlefile " + pdf + " " + png);
  EXPECT_TRUE(std::filesystem::exists(png + ".png"));
  const std::string page = std::to_string(cityPage + 1);
  RunCommand("pdftoppm -png -r 72 -f " + page + " -l " + page + " -singlefile " + pdf + " " + SV_BUILD_DIR +
             "/report_stock_second_row");
}

TEST_F(ReportTableTest, SpreadsheetHoldsTheGridsCellsWithNumbersAsNumbers) {
  const std::string xls = *dir_ / "stock.xls";
  layout.ExportToExcel(xls);
  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print('|'.join('%d:%s' % (c.ctype, c.value) for c in s.row(r) if c.ctype != 0))\n";
  const std::string out = RunCommand("/usr/bin/python3 -c \"" + script + "\" " + xls);
  std::set<std::string> rows;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);) rows.insert(line);
  EXPECT_TRUE(rows.count("1:ID|1:Name|1:Price|1:Qty")) << out.substr(0, 600);
  EXPECT_TRUE(rows.count("1:City"));
  for (int i = 1; i <= kRecords; ++i) {
    std::ostringstream values;
    values << "2:" << i << ".0|1:Name " << i << "|2:" << Price(i) << (Price(i) == static_cast<int>(Price(i)) ? ".0" : "")
           << "|2:" << i * 3 << ".0";
    EXPECT_TRUE(rows.count(values.str())) << values.str();
    EXPECT_TRUE(rows.count("1:City " + std::to_string(i))) << i;
  }
}

TEST_F(ReportTableTest, PreviewShowsTheFirstPage) {
  TQRPrinter printer;
  TQRPreview preview;
  preview.resize(900, 700);
  preview.SetQRPrinter(&printer);
  preview.show();
  layout.QuickRep1->Prepare(printer);
  EXPECT_EQ(preview.PageNumber(), 1);
  preview.ZoomToWidth();
  QTest::qWait(20);
  EXPECT_TRUE(preview.grab().save(QString::fromStdString(std::string(SV_BUILD_DIR) + "/report_stock_preview.png")));
  preview.SetPageNumber(printer.PageCount() + 5);
  EXPECT_EQ(preview.PageNumber(), printer.PageCount());
}

}  // namespace
