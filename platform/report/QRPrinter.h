// The report printer object: the pages of one report run and what can be done with
// them (print, printer setup, save to a report file, load one, pass them to an export
// filter), with the events a preview follows while the pages are made.
//
// Printing and the printer setup go to the printer host, the one seam between the
// report layer and a printer: the Qt layer installs a host on QPrinter (native or PDF),
// tests install doubles. Without a host, there is no printer: printing raises EQRError.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/report/QRPageList.h"

class TQRExportFilter;
class TQRPrinter;

class TQRPrinterHost {
 public:
  virtual ~TQRPrinterHost() = default;
  // The current printer's page orientation.
  virtual TQROrientation Orientation() = 0;
  // The paper size number of the current printer's device mode (1 Letter, 9 A4, ...),
  // or nothing when its device mode does not set a paper size.
  virtual std::optional<int> DeviceModePaperSize() = 0;
  // The printer setup dialog; true when the user confirmed it.
  virtual bool Setup() = 0;
  // Prints pages as one job named title. Raises EQRError when printing fails.
  virtual void PrintPages(const TQRPageList& pages, const std::string& title) = 0;
  // Returns once the preview of printer is closed (at once when nothing previews it).
  virtual void WaitWhilePreviewing(TQRPrinter& printer) { (void)printer; }
};

// The host in use; SetPrinterHost installs one (not owned; null restores the host
// without a printer) and returns the one it replaces.
TQRPrinterHost& PrinterHost();
TQRPrinterHost* SetPrinterHost(TQRPrinterHost* host);

class TQRPrinter {
 public:
  TQRPrinter() = default;
  // Tells the attached preview (OnFree) that the printer is gone.
  ~TQRPrinter();
  TQRPrinter(const TQRPrinter&) = delete;
  TQRPrinter& operator=(const TQRPrinter&) = delete;

  using TProgressEvent = std::function<void(int percent)>;
  using TPageEvent = std::function<void(int pageCount)>;

  // The title of the report run (the print job's name and the preview's caption).
  std::string Title;

  const TQRPageList& Pages() const { return pages_; }
  TQRPageList& Pages() { return pages_; }
  int PageCount() const { return pages_.PageCount(); }

  // Events of a run, followed by the preview control attached to the printer.
  TProgressEvent OnProgressUpdate;
  TPageEvent OnPageAvailable;
  // Called as the printer is freed, so that an attached preview lets go of it.
  std::function<void()> OnFree;
  // Called by the run: the progress in percent, and a page that is finished.
  void Progress(int percent);
  void PageFinished();

  // Prints the pages on the printer host. Raises EQRError when there is no page.
  void Print();
  // The printer host's setup dialog; true when confirmed.
  bool PrinterSetup();
  // Writes the pages and the title to a report file (QRReportFile.h).
  void Save(const std::string& fileName) const;
  // Replaces the pages and the title with those of a report file; a damaged file
  // raises EQRError and leaves the printer as it was.
  void Load(const std::string& fileName);
  // Passes every page's texts through filter, page by page, and finishes it.
  void ExportToFilter(TQRExportFilter& filter) const;

  // Ends the preview of this printer (the preview window calls it as it closes).
  void ClosePreview();
  bool PreviewClosed() const { return previewClosed_; }
  // Preview controls showing this printer's pages count themselves in and out.
  void AttachPreview() { ++previews_; }
  void DetachPreview() { --previews_; }
  bool Previewing() const { return previews_ > 0 && !previewClosed_; }

 private:
  TQRPageList pages_;
  bool previewClosed_ = false;
  int previews_ = 0;
};
