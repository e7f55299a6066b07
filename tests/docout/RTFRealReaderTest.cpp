// The RTF table document read by a real word processor: LibreOffice converts the
// document of the customer demo table to PDF and to ODT. The PDF must show the title on
// every page, the page numbers, each table's header row and the cell texts from the first
// record to the last; the ODT must hold one table per column group with the column widths
// written and a row per record. The first page is kept as a picture in the build folder.
//
// Without the readers the test is skipped with a message, except in CI (CI=true), where
// a missing reader is a failure.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "MergeTestSupport.h"
#include "component/Sandrovel.h"
#include "docout/cvRTFGrid.h"
#include "platform/db/Field.h"
#include "platform/gui/AnsiText.h"
#include "tests/support/ShellCommand.h"
#include "tools/DemoTables.h"

using namespace merge_test;

namespace {

// The standard output of a shell command (exit status checked).
std::string Sh(const std::string& command) {
  int status = 0;
  std::string out = sv_test::CommandOutput(command, status);
  EXPECT_EQ(status, 0) << command;
  return out;
}

// One table of the ODT: its column widths in inches and its row count.
struct OdtTable {
  std::vector<double> widths;
  int rows = 0;
};

std::vector<OdtTable> TablesOf(const std::string& content) {
  std::map<std::string, double> columnWidths;
  const std::regex style(
      R"re(<style:style style:name="([^"]+)" style:family="table-column"><style:table-column-properties style:column-width="([0-9.]+)in")re");
  for (std::sregex_iterator it(content.begin(), content.end(), style), end; it != end; ++it)
    columnWidths[(*it)[1]] = std::stod((*it)[2]);
  std::vector<OdtTable> tables;
  const std::regex element(
      R"re(<table:table [^>]*>|<table:table-column table:style-name="([^"]+)"(?: table:number-columns-repeated="([0-9]+)")?|<table:table-row[ >])re");
  for (std::sregex_iterator it(content.begin(), content.end(), element), end; it != end; ++it) {
    const std::string tag = (*it)[0];
    if (tag.rfind("<table:table ", 0) == 0) {
      tables.emplace_back();
    } else if (tag.rfind("<table:table-column", 0) == 0 && !tables.empty()) {
      const int repeat = (*it)[2].matched ? std::stoi((*it)[2]) : 1;
      for (int i = 0; i < repeat; ++i) tables.back().widths.push_back(columnWidths[(*it)[1]]);
    } else if (!tables.empty()) {
      ++tables.back().rows;
    }
  }
  return tables;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(' ');
    lines.push_back(first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(' ') - first + 1));
  }
  return lines;
}

// Text without its white space: a cell text may wrap inside its cell.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const std::string& line : lines)
    if (line == wanted) return true;
  return false;
}

}  // namespace

TEST(RTFRealReaderTest, LibreOfficeShowsTheCustomerTableAsWritten) {
  const std::string missing = sv_test::MissingTools({"soffice", "pdftotext", "pdfinfo", "pdftoppm", "unzip"});
  if (!missing.empty()) {
    if (sv_test::InCI()) FAIL() << "real readers missing: " << missing;
    GTEST_SKIP() << "real readers missing (" << missing << "): LibreOffice and poppler-utils read the RTF";
  }
  TempDir dir;
  MakeDemoTables(dir.Path());
  TSandrovel table;
  table.SetName("Sndvl");
  table.SetTableName(dir / "customer.svi");
  table.Open();

  // Every column 130 pixels: 130 * 15 + 450 = 2400 twips (1.6667 inches), five to a page.
  TRTFGrid grid;
  grid.DataSet = &table;
  for (int i = 0; i < table.FieldCount(); ++i) grid.Columns.push_back({table.Fields()[i], 130});
  TRTFFile rtf;
  rtf.Grid = &grid;
  rtf.FileName = dir / "$quellant.rtf";
  rtf.WriteGrid();
  ASSERT_EQ(rtf.Tables.size(), 2u);
  const int records = table.RecordCount();
  table.First();
  std::vector<std::string> first, last;
  // The reader's text is UTF-8; the table's is Windows-1252.
  const auto text = [&table](int i) { return AnsiToQString(table.Fields()[i]->AsString()).toStdString(); };
  for (int i = 0; i < table.FieldCount(); ++i) first.push_back(text(i));
  table.Last();
  for (int i = 0; i < table.FieldCount(); ++i) last.push_back(text(i));

  const std::string convert = "cd '" + dir.Path() + "' && soffice --headless -env:UserInstallation=file://" +
                              dir.Path() + "/profile --convert-to ";
  Sh(convert + "pdf --outdir '" + dir.Path() + "' '" + rtf.FileName + "' >/dev/null 2>&1");
  Sh(convert + "odt --outdir '" + dir.Path() + "' '" + rtf.FileName + "' >/dev/null 2>&1");
  const std::string pdf = dir / "$quellant.pdf";
  const std::string odt = dir / "$quellant.odt";

  // The ODT: two tables, five and three columns of 1.6667 inches, a header row and a row
  // per record in each.
  const std::vector<OdtTable> tables = TablesOf(Sh("unzip -p '" + odt + "' content.xml"));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].widths.size(), 5u);
  EXPECT_EQ(tables[1].widths.size(), 3u);
  for (const OdtTable& t : tables) {
    EXPECT_EQ(t.rows, records + 1);
    for (double w : t.widths) EXPECT_NEAR(w, 2400 / 1440.0, 0.01);
  }

  // The PDF: landscape letter pages with the title and the page number on every page;
  // the first table from the first record to the last, then the second table from a new
  // page. (The reader does not repeat the header rows, so only each table's first page
  // shows them.)
  const std::string info = Sh("pdfinfo '" + pdf + "'");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")));
  const int pages = std::stoi(m[1]);
  ASSERT_GE(pages, 4);
  EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
  std::vector<std::string> texts(pages + 1);
  int secondStarts = 0;
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -";
    const std::vector<std::string> lines = LinesOf(Sh("pdftotext -layout" + range));
    EXPECT_TRUE(HasLine(lines, "Sndvl"));
    EXPECT_TRUE(HasLine(lines, std::to_string(page)));
    texts[page] = Squeezed(Sh("pdftotext" + range));
    if (secondStarts == 0 && texts[page].find("LastInvoiceDate") != std::string::npos) secondStarts = page;
  }
  ASSERT_GT(secondStarts, 1);
  for (const char* name : {"CustNo", "Company", "Addr1", "City", "Country"})
    EXPECT_NE(texts[1].find(name), std::string::npos) << name;
  for (const char* name : {"Phone", "Contact", "LastInvoiceDate"}) {
    EXPECT_NE(texts[secondStarts].find(name), std::string::npos) << name;
    EXPECT_EQ(texts[secondStarts - 1].find(name), std::string::npos) << name;
  }
  EXPECT_EQ(texts[secondStarts].find("CustNo"), std::string::npos);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(texts[1].find(Squeezed(first[i])), std::string::npos) << first[i];
    EXPECT_NE(texts[secondStarts - 1].find(Squeezed(last[i])), std::string::npos) << last[i];
  }
  for (int i = 5; i < 7; ++i) {
    EXPECT_NE(texts[secondStarts].find(Squeezed(first[i])), std::string::npos) << first[i];
    EXPECT_NE(texts[pages].find(Squeezed(last[i])), std::string::npos) << last[i];
  }

  Sh("pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + pdf + "' '" + std::string(SV_SHOT_DIR) + "/rtf_first_page'");
}
