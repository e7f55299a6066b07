// The preview window's saving and loading: a report saved with the save dialog's first
// filter loads back to the same pages, the second filter writes the spreadsheet, an
// index without a filter is refused, and a missing or damaged file changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestTable.h"
#include "app/report/PreviewFiles.h"
#include "app/report/QRPrintLayout.h"
#include "tests/support/TempDir.h"

namespace {

class PreviewFilesTest : public ::testing::Test {
 protected:
  PreviewFilesTest() : table(60) {
    TReportGrid grid;
    grid.Columns = {{"ID", 300}, {"Name", 300}, {"Amount", 300}};
    layout.SetupReport(&table.ds, grid, "people.svi", false, false);
    printer.Title = "people.svi";
    layout.QuickRep1->Prepare(printer);
  }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  sv_test::TempDir folder{"svpreview"};
  const std::string dir = folder.Path();
  TestTable table;
  TQRPrintLayout layout;  // registers the spreadsheet filter
  TQRPrinter printer;
};

TEST_F(PreviewFilesTest, ReportFileSavedWithTheFirstFilterLoadsToTheSamePages) {
  ASSERT_EQ(printer.PageCount(), 4);
  const std::string path = dir + "/people.QRP";
  SaveReportAs(printer, path, 1);
  TQRPrinter loaded;
  ASSERT_TRUE(LoadReportIfExists(loaded, path));
  EXPECT_EQ(loaded.Pages(), printer.Pages());
  EXPECT_EQ(loaded.Title, "people.svi");
}

TEST_F(PreviewFilesTest, SecondFilterWritesTheSpreadsheet) {
  const std::string path = dir + "/people.xls";
  SaveReportAs(printer, path, 2);
  EXPECT_EQ(Bytes(path).substr(0, 4), std::string("\x09\x00\x04\x00", 4));  // a worksheet's first record
}

TEST_F(PreviewFilesTest, IndexWithoutAFilterIsRefusedAndWritesNothing) {
  for (int index : {0, -1, 3}) {
    const std::string path = dir + "/out" + std::to_string(index);
    EXPECT_THROW(SaveReportAs(printer, path, index), EQRError) << index;
    EXPECT_FALSE(std::filesystem::exists(path)) << index;
  }
}

TEST_F(PreviewFilesTest, MissingOrDamagedFileLeavesThePrinterAsItWas) {
  const TQRPageList before = printer.Pages();
  EXPECT_FALSE(LoadReportIfExists(printer, dir + "/none.QRP"));
  EXPECT_FALSE(LoadReportIfExists(printer, dir));  // a folder is no report file
  std::ofstream(dir + "/bad.QRP") << "SVQRPT garbage";
  EXPECT_THROW(LoadReportIfExists(printer, dir + "/bad.QRP"), EQRError);
  EXPECT_EQ(printer.Pages(), before);
  EXPECT_EQ(printer.Title, "people.svi");
}

}  // namespace
