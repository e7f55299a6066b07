// Files of the report layer read back by independent readers: the PDF the Qt printer
// host writes, by poppler (pdftotext, pdfinfo); the spreadsheet the export filter
// writes, by python3-xlrd, which must see numbers as numbers and texts as texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/report/QRExport.h"
#include "platform/report/QtPrinterHost.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

namespace {

// The standard output of a shell command (exit status checked).
std::string RunCommand(const std::string& command) {
  int status = 0;
  std::string out = sv_test::CommandOutput(command, status);
  EXPECT_EQ(status, 0) << command;
  return out;
}

TQRTextItem Text(std::int32_t x, std::int32_t y, const std::string& text) {
  TQRTextItem item;
  item.X = x, item.Y = y, item.Width = 4000, item.Height = 500;
  item.Text = text;
  return item;
}

TQRTextItem Number(std::int32_t x, std::int32_t y, const std::string& text, double value) {
  TQRTextItem item = Text(x, y, text);
  item.IsNumber = true;
  item.Number = value;
  return item;
}

class ReaderTest : public ::testing::Test {
 protected:
  sv_test::TempDir folder{"svreader"};
  const std::string dir = folder.Path();
};

TEST_F(ReaderTest, PdfHoldsEachPageOnItsPaperWithItsTexts) {
  TQRPageList pages;
  for (int n = 1; n <= 2; ++n) {
    TQRPage& page = pages.AddPage();
    page.PaperSize = A4;
    page.Orientation = n == 1 ? poPortrait : poLandscape;
    page.Width = n == 1 ? 21000 : 29700;
    page.Height = n == 1 ? 29700 : 21000;
    page.Texts.push_back(Text(1000, 1000, "Caf\xE9 page " + std::to_string(n)));
    page.Lines.push_back({1000, 1600, 5000, 1600, 26});
  }
  TQtPrinterHost host;
  const std::string pdf = dir + "/out.pdf";
  host.SetPdfOutput(pdf);
  host.PrintPages(pages, "Menu");

  const std::string text = RunCommand("pdftotext -layout " + pdf + " -");
  EXPECT_NE(text.find("Caf\xC3\xA9 page 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Caf\xC3\xA9 page 2"), std::string::npos) << text;
  const std::string info = RunCommand("pdfinfo -f 1 -l 2 " + pdf);
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Menu\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  595 x 842 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595 pts (A4)"), std::string::npos) << info;
}

TEST_F(ReaderTest, SpreadsheetHasTheCellsWithNumbersAsNumbers) {
  // Two pages of a title line and value lines; the right-aligned page number and the
  // centred title get columns of their own.
  TQRPageList pages;
  for (int n = 0; n < 2; ++n) {
    TQRPage& page = pages.AddPage();
    page.Width = 21590, page.Height = 27940;
    TQRTextItem title = Text(0, 500, "Stock");
    title.Alignment = taCenter;
    title.Width = 19590;
    page.Texts.push_back(title);
    TQRTextItem number = Text(0, 500, std::to_string(n + 1));
    number.Alignment = taRightJustify;
    number.Width = 19590;
    page.Texts.push_back(number);
    page.Texts.push_back(Text(1000, 1000, "Item"));
    page.Texts.push_back(Text(6000, 1000, "Price"));
    page.Texts.push_back(Text(1000, 1500, n == 0 ? "Caf\xE9" : "Tea"));
    page.Texts.push_back(Number(6000, 1500, "1,234.50", n == 0 ? 1234.5 : -0.25));
    page.Texts.push_back(Text(6000, 2000, ""));  // an empty text makes no cell
  }
  TQRExcelFilter registration;
  const std::string xls = dir + "/stock.xls";
  auto filter = ExportFilterClasses().at(0).Create(xls);
  TQRPrinter printer;
  printer.Pages() = pages;
  printer.ExportToFilter(*filter);

  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print('|'.join('%d:%r' % (c.ctype, c.value) for c in s.row(r)))\n";
  const std::string out = RunCommand("/usr/bin/python3 -c \"" + script + "\" " + xls);
  // Columns in order of their anchors: Item (left 1000), Price (6000), the centred
  // title (9795), the right-aligned page number (19590). Types: 1 text, 2 number.
  EXPECT_EQ(out,
            "0:''|0:''|1:'Stock'|1:'1'\n"
            "1:'Item'|1:'Price'|0:''|0:''\n"
            "1:'Caf\xC3\xA9'|2:1234.5|0:''|0:''\n"
            "0:''|0:''|1:'Stock'|1:'2'\n"
            "1:'Item'|1:'Price'|0:''|0:''\n"
            "1:'Tea'|2:-0.25|0:''|0:''\n");
}

}  // namespace
