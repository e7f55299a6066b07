// The printer host on QPrinter.
#include "platform/report/QtPrinterHost.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrintDialog>

#include "platform/gui/AnsiText.h"
#include "platform/report/QRPainter.h"

// Puts one QPrinter behind the report layer's printer host interface: it answers questions about
// the page layout, runs the setup dialog, prints page lists and waits for a preview to close.
// Output choice, dialog and printing share that printer, so what one call sets applies to later
// ones.
TQtPrinterHost::TQtPrinterHost() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  SetupDialog = [](QPrinter& printer) {
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
  };
}

TQtPrinterHost::~TQtPrinterHost() = default;

void TQtPrinterHost::SetPdfOutput(const std::string& fileName) {
  if (fileName.empty()) {
    printer_->setOutputFormat(QPrinter::NativeFormat);
  } else {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromLocal8Bit(fileName.c_str()));
  }
}

TQROrientation TQtPrinterHost::Orientation() {
  return printer_->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

std::optional<int> TQtPrinterHost::DeviceModePaperSize() {
  const QPageSize size = printer_->pageLayout().pageSize();
  // A custom size has no Windows paper number to give; A4, for instance, gives 9.
  if (!size.isValid() || size.id() == QPageSize::Custom) return std::nullopt;
  const int number = size.windowsId();
  if (number <= 0) return std::nullopt;
  return number;
}

// With SetupDialog emptied this returns false, the same as a cancelled dialog.
bool TQtPrinterHost::Setup() { return SetupDialog && SetupDialog(*printer_); }

void TQtPrinterHost::PrintPages(const TQRPageList& pages, const std::string& title) {
  printer_->setDocName(AnsiToQString(title));
  PrintReportPages(*printer_, pages);
}

// Sleeps until events arrive, then asks again whether the preview is still open.
void TQtPrinterHost::WaitWhilePreviewing(TQRPrinter& printer) {
  while (printer.Previewing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
