// A data grid as the RTF writer sees it, and the page-setup dialog on the screen.
#include "docout/RTFGridView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>

#include "platform/db/DataSource.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridColumn.h"

// Copies what a table writer needs out of a live grid, and carries the page-setup dialog's answers
// back as whole numbers. RTFGridOf takes a snapshot: later changes to column widths or font do not
// reach the result, though the data set is still shared by pointer.
TRTFGrid RTFGridOf(TDBGrid& grid) {
  TRTFGrid result;
  result.DataSet = grid.DataSource() != nullptr ? grid.DataSource()->DataSet() : nullptr;
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    TColumn* column = grid.Columns()[i];
    result.Columns.push_back({column->Field(), column->Width()});
  }
  result.FontSize = grid.Font().pointSize();
  result.HashWidth = QFontMetrics(grid.Font()).horizontalAdvance(QLatin1Char('#'));
  return result;
}

int ScreenPixelsPerInch() {
  const QScreen* screen = QApplication::primaryScreen();
  // Adding 0.5 before the cast rounds to the nearest whole number, 95.6 to 96; with no screen, 96
  // is assumed.
  return screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchX() + 0.5) : 96;
}

void InstallPageSetupDialog() {
  TPageSetupDialog::Runner = [](TPageSetupDialog& page) {
    QPrinter printer;
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Page Setup"));
    // On cancel the page keeps the values it came with.
    if (dialog.exec() != QDialog::Accepted) return mrCancel;
    // The dialog's unit: thousandths of an inch or hundredths of a millimetre.
    const QPageLayout layout = printer.pageLayout();
    const QPageLayout::Unit unit = page.ThousandthsOfInch ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double scale = page.ThousandthsOfInch ? 1000.0 : 100.0;
    // The whole sheet, margins included.
    const QRectF paper = layout.fullRect(unit);
    const QMarginsF margins = layout.margins(unit);
    // Rounds to the nearest unit: 8.5 inches give 8500, 210 millimetres give 21000.
    const auto value = [scale](double v) { return static_cast<std::int32_t>(v * scale + 0.5); };
    page.PaperWidth = value(paper.width());
    page.PaperHeight = value(paper.height());
    page.MarginLeft = value(margins.left());
    page.MarginTop = value(margins.top());
    page.MarginRight = value(margins.right());
    page.MarginBottom = value(margins.bottom());
    return mrOk;
  };
}
