// The preview control: shows one page of a report printer's pages at a zoom, inside
// scroll bars, and passes on the printer's progress and page events while the pages
// are made. After each such event it lets pending events other than the user's input
// run, so that the first page and the progress show while the run goes on.
//
// Page numbers run from 1 to the printer's page count; a move outside that range stops
// at its end (0 only while there is no page). The zoom is a percentage of the page's
// real size on a 96-dot-per-inch screen; ZoomToFit and ZoomToWidth choose it from the
// control's size and keep choosing it again on UpdateZoom until a fixed zoom is set.
#pragma once

#include <QImage>
#include <QScrollArea>
#include <functional>

class TQRPrinter;
class TQRPageView;

enum TQRZoomState { zsCustom, zsFitPage, zsFitWidth };

class TQRPreview : public QScrollArea {
 public:
  explicit TQRPreview(QWidget* parent = nullptr);
  ~TQRPreview() override;

  TQRPrinter* QRPrinter() const { return printer_; }
  // Shows printer's pages (not owned; null: none) and follows its events; a printer
  // freed while attached leaves the control without pages.
  void SetQRPrinter(TQRPrinter* printer);

  int PageNumber() const { return pageNumber_; }
  // Shows page `number`, kept within 1..page count.
  void SetPageNumber(int number);
  int Zoom() const { return zoom_; }
  // A fixed zoom in percent (kept within 10..800).
  void SetZoom(int percent);
  TQRZoomState ZoomState() const { return zoomState_; }
  void ZoomToFit();
  void ZoomToWidth();
  // Chooses the zoom again for the current size when it follows the size.
  void UpdateZoom();
  // Draws the current page again (after the printer's pages were replaced).
  void RefreshPage();
  // The current page as the control draws it (empty without a page).
  QImage PageImage() const;

  // The printer's events, passed on after the control has followed them: the progress
  // of the run in percent, and the number of pages finished so far.
  std::function<void(int percent)> OnProgressUpdate;
  std::function<void(int pageCount)> OnPageAvailable;

 private:
  void ApplyZoom(int percent);
  static void LetWindowsPaint();
  int PageCount() const;

  TQRPrinter* printer_ = nullptr;
  TQRPageView* view_;
  int pageNumber_ = 0;
  int zoom_ = 100;
  TQRZoomState zoomState_ = zsCustom;
};
