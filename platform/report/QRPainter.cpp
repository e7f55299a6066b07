// The renderer of report pages on a QPainter.
#include "platform/report/QRPainter.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <cmath>

#include "platform/gui/AnsiText.h"
#include "platform/report/QRPageList.h"

namespace {

// Draws report pages with a QPainter and runs print jobs over a page list. Page measures are
// hundredths of a millimetre, and one scale, device pixels per such unit, turns them into device
// coordinates. PrintReportPages sets the paper for each page before the printer starts it, then
// has DrawReportPage draw it at the printer's resolution.
QRectF Box(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, double scale) {
  return QRectF(x * scale, y * scale, w * scale, h * scale);
}

int AlignmentFlags(const TQRTextItem& text) {
  int flags = Qt::AlignTop;
  switch (text.Alignment) {
    case taCenter:
      flags |= Qt::AlignHCenter;
      break;
    case taRightJustify:
      flags |= Qt::AlignRight;
      break;
    default:
      flags |= Qt::AlignLeft;
  }
  if (text.WordWrap) flags |= Qt::TextWordWrap;
  return flags;
}

}  // namespace

TQRFont ReportFontOf(const QFont& font) {
  TQRFont result;
  result.Name = QStringToAnsi(font.family());
  // pointSizeF is -1 for a font that was set in pixels; its size is then converted at 96 dots per
  // inch, so 16 pixels become 12 points.
  result.Size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
  result.Bold = font.bold();
  result.Italic = font.italic();
  result.Underline = font.underline();
  return result;
}

void DrawReportPage(QPainter& painter, const TQRPage& page, double scale) {
  // Paired with the restore at the end, so the caller's pen, font and render hints survive the
  // call.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.fillRect(Box(0, 0, page.Width, page.Height, scale), Qt::white);
  for (const TQRLineItem& line : page.Lines) {
    QPen pen(Qt::black);
    // Thin lines keep at least one pixel: a width of 26 at 96 dots per inch comes to about 0.98
    // and is drawn as 1.
    pen.setWidthF(std::max(1.0, line.PenWidth * scale));
    painter.setPen(pen);
    painter.drawLine(QPointF(line.X1 * scale, line.Y1 * scale), QPointF(line.X2 * scale, line.Y2 * scale));
  }
  painter.setPen(Qt::black);
  // Font sizes are in points: hundredths of a millimetre per point, times the scale.
  const double pixelsPerPoint = 2540.0 / 72.0 * scale;
  // Texts of one font follow one another: the painter's font changes only between them.
  const TQRFont* current = nullptr;
  for (const TQRTextItem& text : page.Texts) {
    if (text.Text.empty()) continue;
    // current points into page.Texts, which does not change during the loop. Empty texts are
    // skipped before this and cause no font change.
    if (current == nullptr || !(*current == text.Font)) {
      QFont font(AnsiToQString(text.Font.Name));
      // Set in pixels so that only scale decides the size: 10 points at 96 dots per inch give
      // 13.33, rounded to 13. Qt does not accept a pixel size of 0, hence the minimum of 1.
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(text.Font.Size * pixelsPerPoint))));
      font.setBold(text.Font.Bold);
      font.setItalic(text.Font.Italic);
      font.setUnderline(text.Font.Underline);
      painter.setFont(font);
      current = &text.Font;
    }
    // Drawn into its box, and clipped to it (drawText clips unless told not to).
    painter.drawText(Box(text.X, text.Y, text.Width, text.Height, scale), AlignmentFlags(text), AnsiToQString(text.Text));
  }
  painter.restore();
}

namespace {

QPageLayout LayoutOf(const TQRPage& page) {
  // Paper by its portrait size in millimetres, turned by the page's orientation.
  const double w = (page.Orientation == poLandscape ? page.Height : page.Width) / 100.0;
  // Width and height are swapped back for landscape because QPageLayout turns the paper itself: a
  // page 27940 wide and 21590 high is passed as 215.9 by 279.4 mm, landscape.
  const double h = (page.Orientation == poLandscape ? page.Width : page.Height) / 100.0;
  return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter),
                     page.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

}  // namespace

void PrintReportPages(QPrinter& printer, const TQRPageList& pages) {
  if (pages.PageCount() == 0) throw EQRError("The report has no pages to print");
  // Puts the origin at the corner of the paper instead of the printable area, as the page
  // coordinates expect.
  printer.setFullPage(true);
  // begin starts the first page, so its layout has to be set before that; later pages get theirs
  // before newPage for the same reason.
  printer.setPageLayout(LayoutOf(pages.Page(1)));
  QPainter painter;
  if (!painter.begin(&printer)) throw EQRError("The printer cannot start printing");
  for (int n = 1; n <= pages.PageCount(); ++n) {
    const TQRPage& page = pages.Page(n);
    if (n > 1) {
      printer.setPageLayout(LayoutOf(page));
      if (!printer.newPage()) {
        painter.end();
        throw EQRError("The printer cannot start page " + std::to_string(n));
      }
    }
    // Device pixels per hundredth of a millimetre.
    const double scale = printer.resolution() / 2540.0;
    // At 600 dots per inch the scale is about 0.236, so a page 21000 wide covers about 4961
    // pixels.
    DrawReportPage(painter, page, scale);
  }
  if (!painter.end()) throw EQRError("The printer could not finish the report");
}
