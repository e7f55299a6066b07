// The printer host on Qt: one QPrinter, printing natively or into a PDF file, with the
// printer setup dialog, and a preview wait that keeps the event loop running until the
// preview closes.
#pragma once

#include <QPrinter>
#include <functional>
#include <memory>

#include "platform/report/QRPrinter.h"

class TQtPrinterHost : public TQRPrinterHost {
 public:
  TQtPrinterHost();
  ~TQtPrinterHost() override;

  QPrinter& Printer() { return *printer_; }
  // Prints into the PDF file fileName from now on (empty: on the native printer again).
  void SetPdfOutput(const std::string& fileName);
  // The printer setup dialog (the Qt print dialog unless replaced); true when confirmed.
  std::function<bool(QPrinter& printer)> SetupDialog;

  TQROrientation Orientation() override;
  std::optional<int> DeviceModePaperSize() override;
  bool Setup() override;
  void PrintPages(const TQRPageList& pages, const std::string& title) override;
  void WaitWhilePreviewing(TQRPrinter& printer) override;

 private:
  std::unique_ptr<QPrinter> printer_;
};
