// The report run: how bands land on pages (page header and footer options, forced new
// pages, a band kept with the band linked to it, print-if-empty), what the controls
// print (labels, field values with numbers kept as numbers, page number and date), the
// progress and page events, and the dataset left where it stood.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestTable.h"
#include "platform/report/QRExport.h"
#include "platform/report/QuickRep.h"

namespace {

// A report over an in-memory table: a page header with a label and the page number,
// and a sub-detail band printing ID and Amount once per record. Heights are chosen so
// a Letter page (980.4 pixels between the margins) holds 23 records below the header,
// 24 without it.
struct ReportFixture {
  explicit ReportFixture(int rows) : table(rows) {
    // A fixed date lets a test name the exact text a date control prints.
    report.Clock = [] { return EncodeDate(2024, 3, 5); };
    header = new TQRBand(&report, rbPageHeader);
    header->Height = 60;
    header->SetParent(&report);
    Label(header, "Header");
    auto* page = new TQRSysData(&report);
    page->Data = qrsPageNumber;
    // The page number is appended to this text, giving "Page 1", which the tests match whole.
    page->Text = "Page ";
    page->AlignToBand = true;
    page->Alignment = taRightJustify;
    page->SetParent(header);
    rows_ = new TQRSubDetail(&report);
    rows_->Height = 40;
    // Together with the data set this prints the band once per record of the table. A sub-detail
    // given a master but no data set prints once, as several tests below rely on.
    rows_->SetMaster(&report);
    rows_->SetDataSet(&table.ds);
    rows_->SetParent(&report);
    // ID is added before Amount, and the texts come out in that order. On page 1 that puts the
    // header's two texts at 0 and 1, the first record at 2 and 3, and the second at 4 and 5.
    Text(rows_, "ID", 12);
    Text(rows_, "Amount", 100);
  }

  TQRLabel* Label(TQRCustomBand* band, const std::string& caption, int left = 0) {
    auto* label = new TQRLabel(&report);
    label->Caption = caption;
    label->Left = left;
    label->SetParent(band);
    return label;
  }
  // Reads from the fixture's table. The field name is not checked here: an unknown one raises its
  // error only when the report is prepared.
  TQRDBText* Text(TQRCustomBand* band, const std::string& field, int left) {
    auto* text = new TQRDBText(&report);
    text->SetDataSet(&table.ds);
    text->DataField = field;
    text->Left = left;
    text->Width = 80;
    text->SetParent(band);
    return text;
  }
  TQRBand* Band(TQRBandType type, int height) {
    auto* band = new TQRBand(&report, type);
    band->Height = height;
    band->SetParent(&report);
    return band;
  }
  // The texts of a page, top to bottom as the run put them.
  std::vector<std::string> Texts(int page) const {
    std::vector<std::string> texts;
    for (const TQRTextItem& t : printer.Pages().Page(page).Texts) texts.push_back(t.Text);
    return texts;
  }
  int Count(int page, const std::string& text) const {
    int n = 0;
    // Compares the whole text, so "2" does not count "22" or "Page 2".
    for (const std::string& t : Texts(page)) n += t == text;
    return n;
  }

  // Declared before the report so that it is destroyed after it, since the report's controls point
  // at this table's data set.
  TestTable table;
  TQuickRep report;
  TQRPrinter printer;
  TQRBand* header;
  TQRSubDetail* rows_;
};

TEST(ReportRunTest, PageCountFollowsRecordsAndHeaderOption) {
  struct Case {
    int records;
    bool firstPageHeader;
    int pages;
  };
  // With every header a page holds 23 records: 46 fill two pages and 47 need a third. Without the
  // first header page 1 holds 24, so two pages hold 24 + 23 = 47 and 48 need a third. No records
  // still give one page, because the report has no data set of its own here.
  for (const Case& c : std::vector<Case>{{0, true, 1},
                                         {1, true, 1},
                                         {23, true, 1},
                                         {24, true, 2},
                                         {46, true, 2},
                                         {47, true, 3},
                                         {24, false, 1},
                                         {25, false, 2},
                                         {47, false, 2},
                                         {48, false, 3}}) {
    SCOPED_TRACE(std::to_string(c.records) + (c.firstPageHeader ? " with" : " without") + " first header");
    ReportFixture f(c.records);
    f.report.Options.Set(FirstPageHeader, c.firstPageHeader);
    f.report.Prepare(f.printer);
    // Has to stop the test on a mismatch, as the checks below ask for pages up to the expected
    // count.
    ASSERT_EQ(f.printer.PageCount(), c.pages);
    EXPECT_EQ(f.Count(1, "Header"), c.firstPageHeader ? 1 : 0);
    for (int p = 2; p <= c.pages; ++p) EXPECT_EQ(f.Count(p, "Header"), 1) << "page " << p;
    // A single page may have no header and so no page number. From page 2 on the header is there
    // in both settings.
    if (c.pages > 1) {
      EXPECT_EQ(f.Count(c.pages, "Page " + std::to_string(c.pages)), 1);
    }
  }
}

TEST(ReportRunTest, RecordsPrintInOrderWithNumbersKeptAsNumbers) {
  ReportFixture f(3);
  f.report.Prepare(f.printer);
  const TQRPage& page = f.printer.Pages().Page(1);
  std::vector<std::string> ids;
  for (const TQRTextItem& t : page.Texts) {
    if (t.Text == "Header" || t.Text == "Page 1") continue;
    ids.push_back(t.Text);
    EXPECT_TRUE(t.IsNumber) << t.Text;
  }
  // The first "3" is the amount of record 2 and the second is the ID of record 3.
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "1.5", "2", "3", "3", "4.5"}));
  EXPECT_DOUBLE_EQ(page.Texts[3].Number, 1.5);
  // Lines step down by the band's height: 40 pixels.
  EXPECT_EQ(page.Texts[4].Y - page.Texts[2].Y, PixelsToUnits(40));
  EXPECT_EQ(page.Texts[2].X, 1000 + PixelsToUnits(12));  // 10 mm margin + left
}

TEST(ReportRunTest, TextFieldsAndNullsAreNotNumbers) {
  ReportFixture f(2);
  f.Text(f.rows_, "Name", 200);
  // Empties the amount of the first record only: the data set must be in edit mode for the change,
  // and Post stores it before the run reads the table.
  f.table.ds.First();
  f.table.ds.Edit();
  f.table.amount->Clear();
  f.table.ds.Post();
  f.report.Prepare(f.printer);
  for (const TQRTextItem& t : f.printer.Pages().Page(1).Texts) {
    // Picks the name texts and the empty text a null amount prints; the other amounts and the IDs
    // remain numbers and are passed over.
    if (t.Text.rfind("Name", 0) == 0 || t.Text.empty()) {
      EXPECT_FALSE(t.IsNumber) << "'" << t.Text << "'";
    }
  }
  // Shows that the name column did print, so the loop above had texts to check.
  EXPECT_EQ(f.Count(1, "Name 2"), 1);
}

TEST(ReportRunTest, SystemDataPrintsDateAndPageNumber) {
  ReportFixture f(1);
  auto* date = new TQRSysData(&f.report);
  date->Data = qrsDate;
  // Placed in the page header, so it prints once on the single page.
  date->SetParent(f.header);
  f.report.Prepare(f.printer);
  EXPECT_EQ(f.Count(1, "3/5/2024"), 1);
  EXPECT_EQ(f.Count(1, "Page 1"), 1);
}

TEST(ReportRunTest, ForceNewPageStartsABandOnAFreshPageButNotTheFirstBand) {
  ReportFixture f(1);
  f.rows_->ForceNewPage = true;  // the first band of the report: stays on page 1
  auto* second = new TQRSubDetail(&f.report);
  second->SetMaster(&f.report);
  second->Height = 30;
  // Has no data set, so it prints once. Being the second band to print, it does move to a new
  // page, where the header comes first again.
  second->ForceNewPage = true;
  second->SetParent(&f.report);
  f.Label(second, "Second row");
  f.report.Prepare(f.printer);
  ASSERT_EQ(f.printer.PageCount(), 2);
  EXPECT_EQ(f.Texts(1), (std::vector<std::string>{"Header", "Page 1", "1", "1.5"}));
  EXPECT_EQ(f.Texts(2), (std::vector<std::string>{"Header", "Page 2", "Second row"}));
}

TEST(ReportRunTest, ABandGoesToTheNextPageWithTheBandLinkedToIt) {
  // 22 records leave 980.4 - 60 - 22 * 40 = 40.4 pixels on page 1: room for the 30-pixel
  // title band alone, not for it and the 20-pixel band linked to it; both go to page 2.
  ReportFixture f(22);
  auto* title = new TQRSubDetail(&f.report);
  title->SetMaster(&f.report);
  title->Height = 30;
  title->SetParent(&f.report);
  f.Label(title, "Title");
  auto* body = new TQRSubDetail(&f.report);
  body->SetMaster(&f.report);
  body->Height = 20;
  // The later band names the earlier one as its link, yet it is the earlier one that must wait: 30
  // + 20 = 50 pixels do not fit in 40.4.
  body->SetLinkBand(title);
  body->SetParent(&f.report);
  f.Label(body, "Body");
  f.report.Prepare(f.printer);
  ASSERT_EQ(f.printer.PageCount(), 2);
  EXPECT_EQ(f.Texts(2), (std::vector<std::string>{"Header", "Page 2", "Title", "Body"}));

  delete title;  // the link is dropped with the band
  EXPECT_EQ(body->LinkBand(), nullptr);
}

TEST(ReportRunTest, FrameLinesAreDrawnAcrossTheBandAtEachPrint) {
  ReportFixture f(2);
  f.rows_->Frame.DrawTop = true;
  f.rows_->Frame.DrawBottom = true;
  f.report.Prepare(f.printer);
  const std::vector<TQRLineItem>& lines = f.printer.Pages().Page(1).Lines;
  // Also guards the loop below, which indexes `tops` by line number.
  ASSERT_EQ(lines.size(), 4u);
  // Below the 60-pixel header: the first record's band from 60 to 100, the second's
  // from 100 to 140; lines from the left margin across the 740-pixel band.
  const int tops[] = {60, 100, 100, 140};
  // The 100 appears twice because the first band's bottom line and the second band's top line are
  // both drawn at the same height.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Y1, 1000 + PixelsToUnits(tops[i])) << i;
    EXPECT_EQ(lines[i].Y2, lines[i].Y1);
    EXPECT_EQ(lines[i].X1, 1000);
    EXPECT_EQ(lines[i].X2, 1000 + PixelsToUnits(740));
  }
}

TEST(ReportRunTest, PageFooterEndsEveryPageAndTheLastOnlyWithItsOption) {
  for (bool lastFooter : {true, false}) {
    ReportFixture f(30);
    f.report.Options.Set(LastPageFooter, lastFooter);
    // Added after the record band but still printed at the foot of the page, since the band type
    // decides its place. Its height is taken from the records: 980.4 - 60 - 40 = 880.4 pixels, or
    // 22 bands of 40.
    f.Label(f.Band(rbPageFooter, 40), "Footer");
    f.report.Prepare(f.printer);
    // The footer takes 40 pixels: 22 records on page 1, 8 on page 2.
    ASSERT_EQ(f.printer.PageCount(), 2);
    EXPECT_EQ(f.Count(1, "22"), 1);
    EXPECT_EQ(f.Count(1, "23"), 0);
    EXPECT_EQ(f.Count(1, "Footer"), 1);
    EXPECT_EQ(f.Count(2, "Footer"), lastFooter ? 1 : 0);
  }
}

TEST(ReportRunTest, SubDetailsFollowEachDetailRecordOfTheReportsDataSet) {
  ReportFixture f(3);
  // Takes the record band out of the report, so that the report alone walks the table and the
  // expected texts hold no amounts.
  f.rows_->SetParent(nullptr);
  f.report.SetDataSet(&f.table.ds);
  TQRBand* detail = f.Band(rbDetail, 20);
  f.Text(detail, "ID", 0);
  auto* sub = new TQRSubDetail(&f.report);
  sub->SetMaster(&f.report);
  sub->Height = 20;
  // Without a data set of its own this band prints once after each detail record.
  sub->SetParent(&f.report);
  f.Label(sub, "Sub");
  f.report.Prepare(f.printer);
  EXPECT_EQ(f.Texts(1), (std::vector<std::string>{"Header", "Page 1", "1", "Sub", "2", "Sub", "3", "Sub"}));
}

TEST(ReportRunTest, EmptyDataSetPrintsOnlyWithPrintIfEmpty) {
  for (bool printIfEmpty : {true, false}) {
    ReportFixture f(0);
    // The empty table must be the report's own data set for the option to matter; as a
    // sub-detail's data set it would still leave one page.
    f.report.SetDataSet(&f.table.ds);
    f.report.PrintIfEmpty = printIfEmpty;
    f.report.Prepare(f.printer);
    EXPECT_EQ(f.printer.PageCount(), printIfEmpty ? 1 : 0);
  }
}

TEST(ReportRunTest, ProgressAndPageEventsFollowTheRun) {
  // One hundred records make each record one percent. At 23 records a page they fill four pages
  // (92) and put 8 on a fifth.
  ReportFixture f(100);
  std::vector<int> progress;
  std::vector<int> pages;
  f.printer.OnProgressUpdate = [&](int p) { progress.push_back(p); };
  f.printer.OnPageAvailable = [&](int n) { pages.push_back(n); };
  f.report.Prepare(f.printer);
  ASSERT_EQ(f.printer.PageCount(), 5);
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(progress.size(), 102u);  // 0, each percent 1..100, and the final 100
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress[50], 50);
  EXPECT_EQ(progress.back(), 100);
}

TEST(ReportRunTest, DataSetIsLeftOnItsRecord) {
  ReportFixture f(10);
  // Six steps on from the first record is ID 7. The run reads the whole table, so it has to come
  // back here and enable the data set's controls again.
  f.table.ds.MoveBy(6);
  f.report.Prepare(f.printer);
  EXPECT_EQ(f.table.Id(), 7);
  EXPECT_FALSE(f.table.ds.ControlsDisabled());
}

TEST(ReportRunTest, MissingFieldIsReportedAndNoPagesAreLeft) {
  ReportFixture f(3);
  // This first run succeeds and fills the printer, so the count of 0 at the end shows that the
  // failed run dropped the earlier pages too.
  f.report.Prepare(f.printer);
  f.Text(f.rows_, "Salary", 300);
  try {
    f.report.Prepare(f.printer);
    FAIL() << "no error";
  } catch (const EQRError& e) {
    EXPECT_STREQ(e.what(), "Field Salary not found");
  }
  EXPECT_EQ(f.printer.PageCount(), 0);
}

TEST(ReportRunTest, FreedControlsAndBandsLeaveTheirParents) {
  ReportFixture f(1);
  TQRLabel* extra = f.Label(f.header, "Extra");
  // The fixture's label and page number, plus the extra label.
  ASSERT_EQ(f.header->Controls().size(), 3u);
  delete extra;
  EXPECT_EQ(f.header->Controls().size(), 2u);
  // Leaves f.rows_ dangling, so nothing after this may use it.
  delete f.rows_;
  EXPECT_EQ(f.report.Bands(), (std::vector<TQRCustomBand*>{f.header}));
  f.report.Prepare(f.printer);
  EXPECT_EQ(f.Texts(1), (std::vector<std::string>{"Header", "Page 1"}));
}

TEST(ReportRunTest, LandscapeTurnsThePageAndWidensTheBands) {
  TQuickRep report;
  report.Page.PaperSize = A4;
  // A4 is 210 mm wide; less two 10 mm margins that is 190 mm, or 718.1 pixels at 96 to the inch,
  // cut to 718.
  EXPECT_EQ(report.BandWidth(), 718);  // 190 mm
  report.Page.Orientation = poLandscape;
  EXPECT_EQ(report.BandWidth(), 1046);  // 277 mm
  TQRPrinter printer;
  // A report with no bands still produces one page, enough to read the page size from. Width and
  // height are in hundredths of a millimetre.
  report.Prepare(printer);
  EXPECT_EQ(printer.Pages().Page(1).Width, 29700);
  EXPECT_EQ(printer.Pages().Page(1).Height, 21000);
  EXPECT_EQ(printer.Pages().Page(1).PaperSize, A4);
}

TEST(ReportRunTest, PrintingWithoutAPrinterHostIsRefused) {
  ReportFixture f(1);
  EXPECT_THROW(f.report.Print(), EQRError);
  TQRPrinter empty;
  EXPECT_THROW(empty.Print(), EQRError);
}

TEST(ExportRegistryTest, DialogFilterListsTheReportFileThenEachFilterOnce) {
  // Two filters of the same kind are alive at once, but the list below must show the kind only
  // once.
  TQRExcelFilter first;
  TQRExcelFilter second;
  EXPECT_EQ(ExportFilterDialogFilter(), "Report file (*.QRP)|*.QRP|Excel spreadsheet (*.XLS)|*.XLS");
  ASSERT_EQ(ExportFilterClasses().size(), 1u);
  // The created filter lives until the end of this statement, long enough for the type check.
  EXPECT_NE(dynamic_cast<TQRXLSFilter*>(ExportFilterClasses()[0].Create("x.xls").get()), nullptr);
}

}  // namespace

namespace {

TEST(ExportRegistryTest, SheetLargerThanTheFormatIsRefused) {
  TQRXLSFilter filter("/nonexistent/never-written.xls");
  TQRPage page;
  filter.Start();
  filter.NewPage(page);
  // Runs one past the limit on purpose: each text has its own X and so needs its own column,
  // giving kMaxColumns + 1 of them.
  for (int column = 0; column <= TQRXLSFilter::kMaxColumns; ++column) {
    TQRTextItem text;
    text.X = column * 10;
    text.Text = "x";
    filter.TextOut(text);
  }
  filter.EndPage();
  // The refusal is expected here and not earlier; an exception from TextOut or EndPage would fail
  // the test.
  EXPECT_THROW(filter.Finish(), EQRError);
}

}  // namespace
