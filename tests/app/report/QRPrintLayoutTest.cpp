// The print command's report: columns placed from the grid's widths into band rows,
// the printer's paper and orientation taken over, setting up again leaving nothing of
// the last layout, and the page count for a number of records and band rows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestTable.h"
#include "app/report/QRPrintLayout.h"
#include "platform/report/QRPrinter.h"

namespace {

// A printer host with a chosen orientation and paper number.
class FakeHost : public TQRPrinterHost {
 public:
  TQROrientation orientation = poPortrait;
  std::optional<int> paper;
  TQROrientation Orientation() override { return orientation; }
  std::optional<int> DeviceModePaperSize() override { return paper; }
  bool Setup() override { return false; }
  void PrintPages(const TQRPageList&, const std::string&) override {}
};

// Puts a printer host in place for one block. SetPrinterHost hands back the host it replaces, and
// the destructor installs that one again, so a failed ASSERT that leaves the test early still
// restores it.
class HostScope {
 public:
  explicit HostScope(TQRPrinterHost* host) : old_(SetPrinterHost(host)) {}
  ~HostScope() { SetPrinterHost(old_); }

 private:
  TQRPrinterHost* old_;
};

// Both fonts are alike except for Bold, which is how the placement test tells a title band from a
// data band. The title font is copied after the pixel height is set, so it has the same height.
TReportGrid Grid(std::vector<TReportGrid::Column> columns) {
  TReportGrid grid;
  grid.Columns = std::move(columns);
  grid.Font.SetPixelHeight(13);
  grid.TitleFont = grid.Font;
  grid.TitleFont.Bold = true;
  return grid;
}

// A placed column: its band row (from 0), field, left and width.
struct Placed {
  int row;
  std::string field;
  int left;
  int width;
  bool operator==(const Placed&) const = default;
};

// googletest finds this function through the namespace of Placed and uses it in failure messages;
// without it a mismatch would be printed as raw bytes.
void PrintTo(const Placed& p, std::ostream* os) {
  *os << "{" << p.row << ", " << p.field << ", " << p.left << ", " << p.width << "}";
}

// Reads the placed columns back from the layout. ReportTexts and ReportLabels are parallel lists,
// so entry i of each belongs to the same column, and the label must match its text in field name,
// left and width.
std::vector<Placed> Placement(const TQRPrintLayout& layout) {
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < layout.ReportTexts.size(); ++i) {
    const TQRDBText* text = layout.ReportTexts[i];
    const TQRLabel* label = layout.ReportLabels[i];
    // ReportBands holds pairs, the title band of row r at 2 * r and its data band at 2 * r + 1.
    // The search has no end check: it relies on the text's parent being one of the data bands.
    int row = 0;
    while (layout.ReportBands[2 * row + 1] != text->Parent()) ++row;
    EXPECT_EQ(label->Parent(), layout.ReportBands[2 * row]) << text->DataField;
    EXPECT_EQ(label->Caption, text->DataField);
    EXPECT_EQ(label->Left, text->Left);
    EXPECT_EQ(label->Width, text->Width);
    EXPECT_FALSE(text->AutoSize || text->WordWrap || label->AutoSize || label->WordWrap);
    placed.push_back({row, text->DataField, text->Left, text->Width});
  }
  return placed;
}

TEST(QRPrintLayoutTest, ColumnsArePlacedFromTheGridWidths) {
  // A Letter portrait band is 740 pixels wide; rows start at 12, columns 2 apart.
  struct Case {
    const char* name;
    std::vector<TReportGrid::Column> columns;
    std::vector<Placed> placed;
    int bandRows;
  };
  // A column goes to the next row when its left plus its width passes 740. In the second case Name
  // ends at 314 + 300 = 614, so Amount would start at 616 and end at 816, and therefore wraps to
  // 12. In the third, 12 + 728 = 740 still fits.
  const std::vector<Case> cases = {
      {"all fit in one row",
       {{"ID", 64}, {"Name", 120}, {"Amount", 80}},
       {{0, "ID", 12, 64}, {0, "Name", 78, 120}, {0, "Amount", 200, 80}},
       1},
      {"third column wraps into a second row",
       {{"ID", 300}, {"Name", 300}, {"Amount", 200}},
       {{0, "ID", 12, 300}, {0, "Name", 314, 300}, {1, "Amount", 12, 200}},
       2},
      {"a column ending exactly at the band's edge stays",
       {{"ID", 728}, {"Name", 10}},
       {{0, "ID", 12, 728}, {1, "Name", 12, 10}},
       2},
      {"an oversize column gets a row of its own, cut to the band",
       {{"ID", 64}, {"Name", 900}, {"Amount", 80}},
       {{0, "ID", 12, 64}, {1, "Name", 12, 738}, {2, "Amount", 12, 80}},
       3},
      {"an oversize first column",
       {{"Name", 2000}, {"ID", 64}},
       {{0, "Name", 12, 738}, {1, "ID", 12, 64}},
       2},
      {"a memo column in the middle is left out without a gap",
       {{"ID", 64}, {"Notes", 200}, {"Name", 120}},
       {{0, "ID", 12, 64}, {0, "Name", 78, 120}},
       1},
      {"no columns", {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTable table(3);
    TQRPrintLayout layout;
    // The expected placements are worked out for this width, so the test stops here if the default
    // page gives another one.
    ASSERT_EQ(layout.PageHeaderBand1->Width(), 740);
    layout.LayoutColumns(&table.ds, Grid(c.columns));
    EXPECT_EQ(Placement(layout), c.placed);
    // Even a grid without columns gets one pair of bands, which is why the last case expects one
    // row.
    ASSERT_EQ(layout.ReportBands.size(), 2u * c.bandRows);
    for (int row = 0; row < c.bandRows; ++row) {
      auto* title = dynamic_cast<TQRSubDetail*>(layout.ReportBands[2 * row]);
      auto* data = dynamic_cast<TQRSubDetail*>(layout.ReportBands[2 * row + 1]);
      ASSERT_TRUE(title && data);
      // The first row follows the detail band on the same page; each later row starts a page of
      // its own.
      EXPECT_EQ(title->ForceNewPage, row > 0);
      // The bands form a chain: the title hangs on the detail band and has no dataset, so it is
      // printed once, while the data band hangs on the title and runs through the table's records.
      EXPECT_EQ(title->LinkBand(), layout.DetailBand1);
      EXPECT_EQ(title->DataSet(), nullptr);
      EXPECT_EQ(title->Master(), layout.QuickRep1);
      EXPECT_TRUE(title->Font().Bold);
      EXPECT_EQ(data->LinkBand(), title);
      EXPECT_EQ(data->DataSet(), &table.ds);
      EXPECT_FALSE(data->Font().Bold);
    }
  }
}

TEST(QRPrintLayoutTest, FramedRowsDrawLinesOnTheBands) {
  TestTable table(1);
  TQRPrintLayout layout;
  TestTable other(1);
  layout.SetupReport(&table.ds, Grid({{"ID", 64}}), "t", true, false);
  EXPECT_TRUE(layout.ReportBands[0]->Frame.DrawTop && layout.ReportBands[0]->Frame.DrawBottom);
  EXPECT_TRUE(layout.ReportBands[1]->Frame.DrawTop);
  EXPECT_FALSE(layout.ReportBands[1]->Frame.DrawBottom);
  // The same layout is set up again without framing, so lines kept from the framed run would be
  // noticed.
  layout.SetupReport(&table.ds, Grid({{"ID", 64}}), "t", false, false);
  EXPECT_FALSE(layout.ReportBands[0]->Frame.DrawTop || layout.ReportBands[1]->Frame.DrawTop);
}

TEST(QRPrintLayoutTest, PaperSizeNumbersMapToReportSizes) {
  const std::vector<std::pair<int, TQRPaperSize>> known = {
      {1, Letter}, {2, LetterSmall}, {3, Tabloid}, {5, Legal}, {8, A3},      {9, A4},      {10, A4Small},
      {11, A5},    {12, B4},         {13, B5},     {24, CSheet}, {25, DSheet}, {26, ESheet}};
  // The range also covers zero, a negative number, the gaps in the list (4, 6, 7 and 14 to 23) and
  // numbers past 26, all of which must give Default.
  for (int number = -1; number <= 40; ++number) {
    TQRPaperSize expected = Default;
    for (const auto& [n, size] : known) {
      if (n == number) expected = size;
    }
    EXPECT_EQ(PaperSizeFromDeviceMode(number), expected) << number;
  }
  EXPECT_EQ(PaperSizeFromDeviceMode(std::nullopt), Default);
}

TEST(QRPrintLayoutTest, SetupTakesThePrintersPaperAndOrientation) {
  struct Case {
    std::optional<int> paper;
    TQROrientation orientation;
    TQRPaperSize reportPaper;
    int bandWidth;
  };
  // The widths agree with 96 pixels to the inch less about 75.6 for the two side margins, cut to
  // whole pixels: Letter is 8.5 * 96 = 816 wide in portrait, giving 740, and 11 * 96 = 1056 in
  // landscape, giving 980.
  for (const Case& c : std::vector<Case>{{9, poLandscape, A4, 1046},
                                         {7, poLandscape, Letter, 980},  // Executive: Letter kept
                                         {std::nullopt, poPortrait, Letter, 740},
                                         {11, poPortrait, A5, 483}}) {
    SCOPED_TRACE(c.paper.value_or(0));
    FakeHost host;
    host.paper = c.paper;
    host.orientation = c.orientation;
    // Declared after the host and before the layout, so the layout is destroyed first, then the
    // old host is restored, and only then does the fake one go away.
    HostScope scope(&host);
    TestTable table(1);
    TQRPrintLayout layout;
    layout.SetupReport(&table.ds, Grid({{"ID", 64}}), "people.svi", false, false);
    EXPECT_EQ(layout.QuickRep1->Page.PaperSize, c.reportPaper);
    EXPECT_EQ(layout.QuickRep1->Page.Orientation, c.orientation);
    EXPECT_EQ(layout.PageHeaderBand1->Width(), c.bandWidth);
    EXPECT_EQ(layout.DetailLabel->Caption, "people.svi");
  }
}

TEST(QRPrintLayoutTest, SettingUpAgainLeavesNoBandOrControlOfTheLastLayout) {
  TestTable table(5);
  TQRPrintLayout layout;
  // Amount would end at 616 + 300 = 916 and wraps, so there are two band rows: four bands besides
  // the page header and the detail band.
  const TReportGrid wide = Grid({{"ID", 300}, {"Name", 300}, {"Amount", 300}});
  layout.SetupReport(&table.ds, wide, "a", false, false);
  // An equal count after the second setup shows that the old bands and controls were destroyed,
  // not just taken off the report.
  const int components = layout.ComponentCount();
  ASSERT_EQ(layout.QuickRep1->Bands().size(), 2u + 4u);
  layout.SetupReport(&table.ds, wide, "a", false, false);
  EXPECT_EQ(layout.QuickRep1->Bands().size(), 2u + 4u);
  EXPECT_EQ(layout.ComponentCount(), components);
  EXPECT_EQ(layout.ReportTexts.size(), 3u);

  layout.SetupReport(&table.ds, Grid({{"ID", 64}}), "b", false, false);
  EXPECT_EQ(layout.QuickRep1->Bands().size(), 2u + 2u);
  EXPECT_EQ(layout.ReportLabels.size(), 1u);
  TQRPrinter printer;
  layout.QuickRep1->Prepare(printer);
  // Five records in one band row fit on a page; a second row left over from the wide grid would
  // force another.
  EXPECT_EQ(printer.PageCount(), 1);

  layout.ClearReportControls();
  EXPECT_EQ(layout.QuickRep1->Bands().size(), 2u);
  EXPECT_TRUE(layout.ReportBands.empty() && layout.ReportTexts.empty() && layout.ReportLabels.empty());
}

TEST(QRPrintLayoutTest, PageCountFollowsRecordsAndBandRows) {
  // Letter portrait holds 980.4 pixels between the margins. Page 1: page header 24,
  // detail band 44, title row 21, then 46 records of 19; later pages: header and 50
  // records; a second band row starts a page: header, title row and 49 records.
  struct Case {
    int records;
    int bandRows;
    int pages;
  };
  // For 100 records in two rows, the first row fills 46 + 50 + 4 and the second 49 + 50 + 1, three
  // pages each. With no records a second row still takes a page for its title.
  for (const Case& c : std::vector<Case>{{0, 1, 1},
                                         {46, 1, 1},
                                         {47, 1, 2},
                                         {96, 1, 2},
                                         {97, 1, 3},
                                         {0, 2, 2},
                                         {46, 2, 2},
                                         {47, 2, 3},
                                         {49, 2, 3},
                                         {50, 2, 4},
                                         {100, 2, 6},
                                         {20, 3, 3}}) {
    SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.bandRows) + " rows");
    TestTable table(c.records);
    TQRPrintLayout layout;
    std::vector<TReportGrid::Column> columns;
    for (const char* field : {"ID", "Name", "Amount"}) {
      // Two columns of 700 cannot share a band of 740, so the number of columns added is the
      // number of band rows.
      if (static_cast<int>(columns.size()) < c.bandRows) columns.push_back({field, 700});
    }
    layout.SetupReport(&table.ds, Grid(columns), "people", false, false);
    ASSERT_EQ(layout.ReportBands.size(), 2u * c.bandRows);
    TQRPrinter printer;
    layout.QuickRep1->Prepare(printer);
    EXPECT_EQ(printer.PageCount(), c.pages);

    // Each band row's title is the first thing below the page header of its page.
    int rowsSeen = 0;
    for (int p = 1; p <= printer.PageCount(); ++p) {
      const TQRPage& page = printer.Pages().Page(p);
      for (std::size_t i = 0; i < page.Texts.size(); ++i) {
        const std::string& text = page.Texts[i].Text;
        if (text != "ID" && text != "Name" && text != "Amount") continue;
        ++rowsSeen;
        if (rowsSeen > 1) {
          // The page header prints two texts, the program name and the page number, so the title
          // has index 2. The first row is exempt because the detail band's title and date come
          // before it on page 1.
          EXPECT_EQ(i, 2u) << "row " << rowsSeen << " on page " << p;
        }
      }
    }
    // Titles are counted over all pages, so one repeated on a continuation page would fail here.
    EXPECT_EQ(rowsSeen, c.bandRows);
  }
}

TEST(QRPrintLayoutTest, FirstPageCarriesProgramNamePageNumberTitleAndDate) {
  TestTable table(2);
  TQRPrintLayout layout;
  // A fixed clock keeps the printed date independent of the day the test runs.
  layout.QuickRep1->Clock = [] { return EncodeDate(2024, 12, 24); };
  layout.SetupReport(&table.ds, Grid({{"ID", 64}, {"Name", 120}}), "people.svi", false, false);
  TQRPrinter printer;
  layout.QuickRep1->Prepare(printer);
  std::vector<std::string> texts;
  for (const TQRTextItem& t : printer.Pages().Page(1).Texts) texts.push_back(t.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Quellant", "1", "people.svi", "12/24/2024", "ID", "Name", "1",
                                             "Name 1", "2", "Name 2"}));
  const TQRTextItem& header = printer.Pages().Page(1).Texts[0];
  EXPECT_TRUE(header.Font.Bold);
  EXPECT_EQ(header.Font.Size, 10);
  EXPECT_EQ(header.Alignment, taCenter);
}

}  // namespace
