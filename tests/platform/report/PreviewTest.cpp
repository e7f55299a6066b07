// The preview control on a report printer: page moves kept within the pages, the zoom
// modes against the control's size, the printer's events passed on while a report
// runs, the preview wait of the Qt printer host, and detaching when either side goes.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/QRPainter.h"
#include "platform/report/QRPreview.h"
#include "platform/report/QtPrinterHost.h"
#include "platform/report/QuickRep.h"

namespace {

// A printer holding `count` Letter pages, each with one text "Sheet n".
std::unique_ptr<TQRPrinter> PrinterWithPages(int count) {
  auto printer = std::make_unique<TQRPrinter>();
  for (int n = 1; n <= count; ++n) {
    TQRPage& page = printer->Pages().AddPage();
    // Sizes and positions are in hundredths of a millimetre: Letter is 215.9 by 279.4 mm. The line
    // below runs from 10 mm to 205.9 mm, which leaves 10 mm free on both sides.
    page.Width = 21590;
    page.Height = 27940;
    TQRTextItem text;
    text.X = 1000, text.Y = 1000, text.Width = 10000, text.Height = 1000;
    text.Font.Size = 24;
    text.Text = "Sheet " + std::to_string(n);
    page.Texts.push_back(text);
    page.Lines.push_back({1000, 2000, 20590, 2000, 52});
  }
  return printer;
}

TEST(PreviewTest, PageMovesStayWithinThePages) {
  auto printer = PrinterWithPages(7);
  TQRPreview preview;
  EXPECT_EQ(preview.PageNumber(), 0);
  preview.SetPageNumber(3);
  EXPECT_EQ(preview.PageNumber(), 0);  // no printer, no page
  // Attaching a printer that already has pages shows the first at once. The 3 asked for earlier
  // isn't remembered.
  preview.SetQRPrinter(printer.get());
  EXPECT_EQ(preview.PageNumber(), 1);
  struct Move {
    int to;
    int shown;
  };
  // The moves go past both ends and come back: 1000 stops at 7 and -5 at 1. The last move, to 6,
  // shows that a stopped move leaves later ones unaffected.
  for (const Move& m : std::vector<Move>{{7, 7}, {8, 7}, {1000, 7}, {2, 2}, {0, 1}, {-5, 1}, {6, 6}}) {
    preview.SetPageNumber(m.to);
    EXPECT_EQ(preview.PageNumber(), m.shown) << "to " << m.to;
  }
}

TEST(PreviewTest, ZoomModesFollowTheControlsSize) {
  auto printer = PrinterWithPages(1);
  TQRPreview preview;
  // The control is wider than it is high while the page is upright, so the two fitting modes must
  // choose different zooms.
  preview.resize(600, 400);
  preview.show();
  preview.SetQRPrinter(printer.get());
  preview.SetZoom(100);
  EXPECT_EQ(preview.ZoomState(), zsCustom);
  EXPECT_EQ(preview.widget()->width(), 816 + 20);  // 8.5 inches at 96 per inch, and the border

  preview.ZoomToWidth();
  const int widthZoom = preview.Zoom();
  EXPECT_LE(preview.widget()->width(), preview.viewport()->width());
  // The page must also nearly fill the width, or a tiny zoom would pass the check above. One
  // percent of zoom is about 8 pixels here, so 40 leaves room for rounding and the border.
  EXPECT_GT(preview.widget()->width(), preview.viewport()->width() - 40);

  preview.ZoomToFit();
  // Fitting the whole page is limited by the height of 400 pixels, so the zoom must be smaller
  // than the one for the width alone.
  EXPECT_LT(preview.Zoom(), widthZoom);
  EXPECT_LE(preview.widget()->height(), preview.viewport()->height());
  EXPECT_LE(preview.widget()->width(), preview.viewport()->width());

  // The fitting zoom is chosen again for a new size; a fixed zoom stays.
  const int fitZoom = preview.Zoom();
  preview.resize(900, 800);
  // UpdateZoom is called directly, so the test doesn't depend on when the resize event arrives.
  preview.UpdateZoom();
  EXPECT_GT(preview.Zoom(), fitZoom);
  preview.SetZoom(100);
  preview.resize(300, 300);
  preview.UpdateZoom();
  EXPECT_EQ(preview.Zoom(), 100);
  // A zoom below the lower limit is raised to 10 rather than refused.
  preview.SetZoom(5);
  EXPECT_EQ(preview.Zoom(), 10);
}

TEST(PreviewTest, PageImageShowsThePage) {
  auto printer = PrinterWithPages(2);
  TQRPreview preview;
  preview.SetQRPrinter(printer.get());
  const QImage image = preview.PageImage();
  // The image has the page's size at zoom 100 plus the border, although no zoom was set: 816 + 20
  // pixels.
  ASSERT_EQ(image.width(), 816 + 20);
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 64;
  }
  EXPECT_GT(dark, 200);  // the text and the line
  // With a border of 10 pixels this point lies 10 pixels inside the page, and the text only starts
  // 38 pixels in, so it must be blank paper.
  EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
}

TEST(PreviewTest, TextIsCutAtTheEdgeOfItsBox) {
  // A long text in a box 2 cm wide, at zoom 100 (0.378 pixels per 0.01 mm): nothing of it
  // shows right of the box, so it never runs into the next column.
  auto printer = PrinterWithPages(1);
  // Page numbers start at 1. The cast is needed because Page gives read-only access and the test
  // replaces the content of the page.
  TQRPage& page = const_cast<TQRPage&>(printer->Pages().Page(1));
  page.Texts.clear();
  page.Lines.clear();
  TQRTextItem text;
  text.X = 1000, text.Y = 1000, text.Width = 2000, text.Height = 600;
  text.Font.Size = 14;
  text.Text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  page.Texts.push_back(text);
  TQRPreview preview;
  preview.SetQRPrinter(printer.get());
  const QImage image = preview.PageImage();
  // Counts dark pixels between two columns in rows 40 to 79. The box covers about rows 48 to 70,
  // so the band has some room above and below it.
  auto darkIn = [&](int fromX, int toX) {
    int dark = 0;
    for (int y = 10 + 30; y < 10 + 70; ++y) {
      for (int x = fromX; x < toX; ++x) dark += qGray(image.pixel(x, y)) < 128;
    }
    return dark;
  };
  // The border is 10 pixels; 1000 × 0.378 is about 38 and 3000 × 0.378 about 113.
  const int boxLeft = 10 + 38, boxRight = 10 + 113;  // 1000 and 3000 hundredths of a mm
  // Text has to be found inside the box first, since a blank image would satisfy the next check as
  // well.
  EXPECT_GT(darkIn(boxLeft, boxRight), 100);
  EXPECT_EQ(darkIn(boxRight + 1, boxRight + 200), 0);
}

TEST(PreviewTest, EventsOfARunArePassedOnWhileTheWindowsGoOnPainting) {
  TQuickRep report;
  auto* band = new TQRBand(&report, rbDetail);
  band->Height = 2000;  // taller than a page: three bands, three pages
  band->SetParent(&report);
  auto* band2 = new TQRBand(&report, rbDetail);
  band2->Height = 2000;
  band2->SetParent(&report);
  auto* band3 = new TQRBand(&report, rbDetail);
  band3->Height = 10;
  band3->SetParent(&report);
  // The printer is declared before the preview and so outlives it when the test ends.
  TQRPrinter printer;
  TQRPreview preview;
  preview.SetQRPrinter(&printer);
  std::vector<int> pages;
  std::vector<int> shown;
  std::vector<int> progress;
  preview.OnPageAvailable = [&](int count) {
    pages.push_back(count);
    // The page shown is noted at each event, to prove that the preview stays on page 1 while
    // further pages arrive.
    shown.push_back(preview.PageNumber());
  };
  preview.OnProgressUpdate = [&](int percent) { progress.push_back(percent); };
  // The value -1 marks a timer that never ran. A timer of zero length fires only when events are
  // processed, so any other value shows that Prepare let them through before it returned.
  int pagesWhenTimerRan = -1;
  QTimer::singleShot(0, [&] { pagesWhenTimerRan = printer.PageCount(); });
  report.Prepare(printer);
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  EXPECT_GE(pagesWhenTimerRan, 0);  // events ran while the pages were made
  EXPECT_LT(pagesWhenTimerRan, 3);
  EXPECT_EQ(shown, (std::vector<int>{1, 1, 1}));
  // For this run just the start and the end are reported, without steps between them.
  EXPECT_EQ(progress, (std::vector<int>{0, 100}));
}

TEST(PreviewTest, PreviewRunsUntilTheWindowClosesThePreview) {
  TQtPrinterHost host;
  // The host is set for the whole program, so the old one is kept and put back. That happens
  // before the ASSERT below, which could otherwise leave the test early with a pointer to a dead
  // local host.
  TQRPrinterHost* old = SetPrinterHost(&host);
  TQuickRep report;
  report.ReportTitle = "people";
  auto* band = new TQRBand(&report, rbDetail);
  band->SetParent(&report);
  // The preview is held outside the handler because it must live on after OnPreview returns, while
  // Preview is still waiting.
  std::unique_ptr<TQRPreview> preview;
  int pagesWhenClosed = -1;
  report.OnPreview = [&](TQRPrinter* printer) {
    EXPECT_EQ(printer->Title, "people");
    preview = std::make_unique<TQRPreview>();
    preview->SetQRPrinter(printer);
    preview->show();
    // The printer pointer is captured by value, as the handler's parameter is gone when the timer
    // fires. The other captures are locals of the test, which is still inside Preview then.
    // Without ClosePreview that call would go on waiting.
    QTimer::singleShot(50, [&, printer] {
      pagesWhenClosed = printer->PageCount();
      printer->ClosePreview();
    });
  };
  report.Preview();
  SetPrinterHost(old);
  EXPECT_EQ(pagesWhenClosed, 1);
  ASSERT_NE(report.QRPrinter(), nullptr);
  EXPECT_TRUE(report.QRPrinter()->PreviewClosed());
  EXPECT_EQ(preview->PageNumber(), 1);
}

TEST(PreviewTest, ControlDetachesFromItsPrinter) {
  auto printer = PrinterWithPages(1);
  {
    // First direction: the preview goes while the printer lives on. The printer's callback must be
    // cleared, or the next finished page would call into a destroyed control.
    TQRPreview preview;
    preview.SetQRPrinter(printer.get());
    EXPECT_TRUE(printer->Previewing());
  }
  EXPECT_FALSE(printer->Previewing());
  EXPECT_FALSE(printer->OnPageAvailable);
  printer->PageFinished();  // nobody listens: nothing happens

  TQRPreview preview;
  preview.SetQRPrinter(printer.get());
  // Second direction: the printer goes first. The preview must drop its pointer and fall back to
  // the state without a printer: page 0 and a null image.
  printer.reset();
  EXPECT_EQ(preview.QRPrinter(), nullptr);
  EXPECT_EQ(preview.PageNumber(), 0);
  EXPECT_TRUE(preview.PageImage().isNull());
}

TEST(QtPrinterHostTest, PaperNumberAndOrientationComeFromThePrintersPage) {
  struct Case {
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    std::optional<int> number;
    TQROrientation expected;
  };
  TQtPrinterHost host;
  // The expected numbers are the Windows paper numbers, such as 1 for Letter and 9 for A4. Qt has
  // two Executive sizes, and only the standard one, 7.25 by 10.5 inches, has number 7; the other
  // gives no number.
  for (const Case& c : std::vector<Case>{{QPageSize::Letter, QPageLayout::Portrait, 1, poPortrait},
                                         {QPageSize::A4, QPageLayout::Landscape, 9, poLandscape},
                                         {QPageSize::ExecutiveStandard, QPageLayout::Portrait, 7, poPortrait},
                                         {QPageSize::Executive, QPageLayout::Portrait, std::nullopt, poPortrait},
                                         {QPageSize::A5, QPageLayout::Landscape, 11, poLandscape},
                                         {QPageSize::Ledger, QPageLayout::Portrait, 4, poPortrait}}) {
    SCOPED_TRACE(QPageSize::name(c.size).toStdString());
    host.Printer().setPageSize(QPageSize(c.size));
    host.Printer().setPageOrientation(c.orientation);
    EXPECT_EQ(host.DeviceModePaperSize(), c.number);
    EXPECT_EQ(host.Orientation(), c.expected);
  }
  // A size of 100 by 123 mm matches no standard paper, so the result is empty instead of the
  // nearest number.
  host.Printer().setPageSize(QPageSize(QSizeF(100, 123), QPageSize::Millimeter, "odd"));
  EXPECT_EQ(host.DeviceModePaperSize(), std::nullopt);
}

TEST(QtPrinterHostTest, ReportFontOfAWidgetFont) {
  QFont font("Arial");
  // A font set in pixels has no point size in Qt, so the conversion has to work from the pixel
  // height. Setting a point size below replaces it, and 10.5 shows that fractions are kept.
  font.setPixelSize(13);
  font.setBold(true);
  const TQRFont fromPixels = ReportFontOf(font);
  EXPECT_EQ(fromPixels.Name, "Arial");
  EXPECT_EQ(fromPixels.PixelHeight(), 13);
  EXPECT_TRUE(fromPixels.Bold);
  font.setPointSizeF(10.5);
  EXPECT_EQ(ReportFontOf(font).Size, 10.5);
}

}  // namespace
