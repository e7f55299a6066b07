// Drawing the pages of a report with a QPainter: the one renderer behind the preview,
// the printer and the PDF output, so all three show the same page.
#pragma once

#include "platform/report/QRTypes.h"

class QFont;
class QPainter;
class QPrinter;
struct TQRPage;
class TQRPageList;

// A widget's font as a report font (face, size in points, style), so that a report can
// print in the fonts of the grid it was laid out from.
TQRFont ReportFontOf(const QFont& font);

// Draws page with the painter's origin at the page's top left corner, scale device
// pixels per hundredth of a millimetre: a white sheet, its lines, then its texts, each
// clipped to its box.
void DrawReportPage(QPainter& painter, const TQRPage& page, double scale);

// Prints pages on printer (native or PDF), each on paper of its own size and
// orientation. Raises EQRError when the printer cannot start or take a page.
void PrintReportPages(QPrinter& printer, const TQRPageList& pages);
