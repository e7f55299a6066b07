// The preview control and the widget that draws its page.
#include "platform/report/QRPreview.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "platform/report/QRPainter.h"
#include "platform/report/QRPrinter.h"

// Screen pixels per hundredth of a millimetre at zoom 100.
constexpr double kScreenScale = 96.0 / 2540.0;
// Show adds it on both sides, paintEvent and PageImage shift the origin by it, and UpdateZoom
// takes it off the room; these have to agree.
constexpr int kPageGap = 10;  // grey border around the page, in pixels

// The page itself: a white sheet drawn by the report renderer on a grey desk.
class TQRPageView : public QWidget {
 public:
  explicit TQRPageView(QWidget* parent) : QWidget(parent) {
    setObjectName("PageView");
    // Qt fills the widget with the palette's window colour before paintEvent, which therefore
    // draws only the sheet.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
  }
  // Shows page `number` of pages (looked up at each paint: the list grows during a run).
  void Show(const TQRPageList* pages, int number, double scale) {
    pages_ = pages;
    number_ = number;
    scale_ = scale;
    const TQRPage* page = Page();
    if (page != nullptr) {
      // Rounded up so that a partly covered last pixel is kept: a width of 21000 at zoom 100 is
      // 793.7 pixels, giving 794 + 20 = 814.
      resize(static_cast<int>(std::ceil(page->Width * scale_)) + 2 * kPageGap,
             static_cast<int>(std::ceil(page->Height * scale_)) + 2 * kPageGap);
    } else {
      resize(2 * kPageGap, 2 * kPageGap);
    }
    update();
  }
  void SetScale(double scale) { Show(pages_, number_, scale); }
  // The pointer leads into the page list's vector and may dangle once a page is added, so callers
  // ask again each time instead of keeping it.
  const TQRPage* Page() const {
    if (pages_ == nullptr || number_ < 1 || number_ > pages_->PageCount()) return nullptr;
    return &pages_->Page(number_);
  }
  double Scale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TQRPage* page = Page();
    if (page == nullptr) return;
    QPainter painter(this);
    painter.translate(kPageGap, kPageGap);
    DrawReportPage(painter, *page, scale_);
  }

 private:
  const TQRPageList* pages_ = nullptr;
  int number_ = 0;
  double scale_ = kScreenScale;
};

TQRPreview::TQRPreview(QWidget* parent) : QScrollArea(parent), view_(new TQRPageView(this)) {
  setObjectName("QRPreview");
  setWidget(view_);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  setBackgroundRole(QPalette::Dark);
  horizontalScrollBar()->setTracking(true);
  verticalScrollBar()->setTracking(true);
}

// The printer's callbacks capture this control, so they are cleared here. The view still exists at
// this point, as Qt deletes child widgets later, in the base destructor.
TQRPreview::~TQRPreview() { SetQRPrinter(nullptr); }

void TQRPreview::SetQRPrinter(TQRPrinter* printer) {
  // Setting the same printer again keeps the current page and does not count the preview in twice.
  if (printer_ == printer) return;
  if (printer_ != nullptr) {
    printer_->OnProgressUpdate = nullptr;
    printer_->OnPageAvailable = nullptr;
    printer_->OnFree = nullptr;
    printer_->DetachPreview();
  }
  printer_ = printer;
  pageNumber_ = 0;
  if (printer_ != nullptr) {
    printer_->AttachPreview();
    printer_->OnProgressUpdate = [this](int percent) {
      if (OnProgressUpdate) OnProgressUpdate(percent);
      LetWindowsPaint();
    };
    printer_->OnFree = [this] {
      // Cleared without DetachPreview, as the printer is being destroyed; RefreshPage then makes
      // the view drop its pointer to the page list.
      printer_ = nullptr;
      pageNumber_ = 0;
      RefreshPage();
    };
    printer_->OnPageAvailable = [this](int pageCount) {
      // The first finished page comes on show by itself. Later ones cause a redraw only if they
      // are the page on show, so a reader on page 2 is undisturbed when page 5 is finished.
      if (pageNumber_ == 0) SetPageNumber(1);
      else if (pageNumber_ == pageCount) RefreshPage();
      if (OnPageAvailable) OnPageAvailable(pageCount);
      LetWindowsPaint();
    };
    if (PageCount() > 0) pageNumber_ = 1;
  }
  RefreshPage();
}

void TQRPreview::LetWindowsPaint() {
  // The run goes on on this thread; the user's input waits until it is over.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TQRPreview::PageCount() const { return printer_ != nullptr ? printer_->PageCount() : 0; }

void TQRPreview::SetPageNumber(int number) {
  const int count = PageCount();
  // An empty list is handled apart because std::clamp needs its lower bound not to exceed its
  // upper one.
  pageNumber_ = count == 0 ? 0 : std::clamp(number, 1, count);
  RefreshPage();
}

void TQRPreview::RefreshPage() {
  // The list may have shrunk since the page was chosen, for example after a shorter report was
  // loaded.
  if (pageNumber_ > PageCount()) pageNumber_ = PageCount();
  view_->Show(printer_ != nullptr ? &printer_->Pages() : nullptr, pageNumber_, zoom_ / 100.0 * kScreenScale);
  // Pages can differ in size, so a zoom that follows the control is worked out anew for the page
  // now shown.
  if (zoomState_ != zsCustom) UpdateZoom();
}

void TQRPreview::ApplyZoom(int percent) {
  zoom_ = std::clamp(percent, 10, 800);
  view_->SetScale(zoom_ / 100.0 * kScreenScale);
}

void TQRPreview::SetZoom(int percent) {
  // Leaving the fit states first keeps a later RefreshPage or UpdateZoom from overriding the
  // chosen percentage.
  zoomState_ = zsCustom;
  ApplyZoom(percent);
}

void TQRPreview::ZoomToFit() {
  zoomState_ = zsFitPage;
  UpdateZoom();
}

void TQRPreview::ZoomToWidth() {
  zoomState_ = zsFitWidth;
  UpdateZoom();
}

void TQRPreview::UpdateZoom() {
  // Without a page there is no size to fit; the state is kept, and RefreshPage applies it once a
  // page is there.
  if (zoomState_ == zsCustom || view_->Page() == nullptr) return;
  const TQRPage& page = *view_->Page();
  // The room inside the control, less the border and a vertical scroll bar.
  const double roomW = std::max(1, viewport()->width() - 2 * kPageGap -
                                       (zoomState_ == zsFitWidth ? verticalScrollBar()->sizeHint().width() : 0));
  const double roomH = std::max(1, viewport()->height() - 2 * kPageGap);
  const double byWidth = roomW / (page.Width * kScreenScale) * 100;
  const double byHeight = roomH / (page.Height * kScreenScale) * 100;
  // Fitting the page takes the smaller ratio so that both sides fit: 50 by width and 40 by height
  // give 40.
  const double percent = zoomState_ == zsFitWidth ? byWidth : std::min(byWidth, byHeight);
  // Rounded down, since a larger percentage would outgrow the room. ApplyZoom still holds the
  // result within 10 to 800.
  ApplyZoom(static_cast<int>(std::floor(percent)));
}

QImage TQRPreview::PageImage() const {
  if (view_->Page() == nullptr) return {};
  QImage image(view_->size(), QImage::Format_RGB32);
  // A new QImage has undefined contents, so the desk is filled by hand in the same grey as the
  // view's palette.
  image.fill(QColor(128, 128, 128));
  QPainter painter(&image);
  painter.translate(kPageGap, kPageGap);
  DrawReportPage(painter, *view_->Page(), view_->Scale());
  return image;
}
