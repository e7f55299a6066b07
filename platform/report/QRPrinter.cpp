// The report printer object and the printer host seam.
#include "platform/report/QRPrinter.h"

#include "platform/report/QRExport.h"
#include "platform/report/QRReportFile.h"

namespace {

// The host of a machine without a printer.
class TNoPrinterHost : public TQRPrinterHost {
 public:
  TQROrientation Orientation() override { return poPortrait; }
  std::optional<int> DeviceModePaperSize() override { return std::nullopt; }
  bool Setup() override { return false; }
  void PrintPages(const TQRPageList&, const std::string&) override { throw EQRError("There is no printer"); }
};

// Stands in whenever currentHost is null, so PrinterHost always has an object to return.
TNoPrinterHost noPrinter;
TQRPrinterHost* currentHost = nullptr;

}  // namespace

TQRPrinterHost& PrinterHost() { return currentHost != nullptr ? *currentHost : noPrinter; }

TQRPrinterHost* SetPrinterHost(TQRPrinterHost* host) {
  // Null when no host was installed; passing the result back to SetPrinterHost restores the
  // earlier state either way.
  TQRPrinterHost* old = currentHost;
  currentHost = host;
  return old;
}

TQRPrinter::~TQRPrinter() {
  // Runs before the members are destroyed, so the handler can still reach the pages.
  if (OnFree) OnFree();
}

void TQRPrinter::Progress(int percent) {
  if (OnProgressUpdate) OnProgressUpdate(percent);
}

void TQRPrinter::PageFinished() {
  if (OnPageAvailable) OnPageAvailable(PageCount());
}

void TQRPrinter::Print() {
  if (PageCount() == 0) throw EQRError("The report has no pages to print");
  PrinterHost().PrintPages(pages_, Title);
}

bool TQRPrinter::PrinterSetup() { return PrinterHost().Setup(); }

void TQRPrinter::Save(const std::string& fileName) const { SaveReportFile(fileName, pages_, Title); }

void TQRPrinter::Load(const std::string& fileName) {
  // Loaded into locals first: if LoadReportFile throws, pages_ and Title have not been touched.
  TQRPageList pages;
  std::string title;
  LoadReportFile(fileName, pages, title);
  pages_ = std::move(pages);
  Title = std::move(title);
}

void TQRPrinter::ExportToFilter(TQRExportFilter& filter) const {
  // Start and Finish run even for a report without pages. An exception from the filter ends the
  // export before Finish. The lines of a page reach the filter only through NewPage.
  filter.Start();
  for (const TQRPage& page : pages_.Pages()) {
    filter.NewPage(page);
    for (const TQRTextItem& text : page.Texts) filter.TextOut(text);
    filter.EndPage();
  }
  filter.Finish();
}

// Nothing in this class resets the flag, so Previewing stays false from here on, whatever the
// count of attached previews.
void TQRPrinter::ClosePreview() { previewClosed_ = true; }
