// The report, its bands and controls, and the run that lays the bands out on pages.
#include "platform/report/QuickRep.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/report/QRExport.h"

namespace {

// Keeps the links between report, bands, controls and datasets, and runs a report into a printer's
// page list. Prepare hands the work to TReportRun, which checks the controls, measures the page,
// then walks the master dataset and its sub-details, printing bands from the top down. PrintBand
// decides on page breaks, Draw turns a band into line and text items, and StartPage and FinishPage
// add headers and footers. Preview, Print and ExportToFilter each prepare a fresh printer first.
// The parent lists hold plain pointers, which SetParent and the destructors keep in step.
template <typename T>
void EraseFrom(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The local date and time now, as a TDateTime.
TDateTime SystemNow() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0. The date supplies the whole days and the time the
  // fraction, so their sum is one TDateTime.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
}

// Decides by the declared field type and not by content: a string field holding digits is still
// text.
bool IsNumericField(const TField& field) {
  switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- controls ---------------------------------------------------------------------

TQRPrintable::~TQRPrintable() { SetParent(nullptr); }

// Keeps parent_ and the band's control list in agreement. A control joins at the end of the list,
// and that order is the order in which Draw emits the items.
void TQRPrintable::SetParent(TQRCustomBand* band) {
  if (parent_ == band) return;
  if (parent_ != nullptr) EraseFrom(parent_->controls_, this);
  parent_ = band;
  if (band != nullptr) band->controls_.push_back(this);
}

// A control without a font of its own takes the band's, which in turn falls back to the report's;
// an unattached one gets the TQRFont defaults.
TQRFont TQRPrintable::Font() const {
  if (font_) return *font_;
  return parent_ != nullptr ? parent_->Font() : TQRFont{};
}

TQRDBText::~TQRDBText() { Destroying(); }

void TQRDBText::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_ != nullptr) RemoveFreeNotification(dataSet_);
  dataSet_ = dataSet;
  // Asks to be told when the dataset goes away, so Notification can clear the pointer before it
  // dangles.
  if (dataSet_ != nullptr) FreeNotification(dataSet_);
}

void TQRDBText::Notification(TComponent* component, TOperation operation) {
  TQRPrintable::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

// Called for the controls of all bands before the first page starts, so a wrong field name stops
// the run instead of printing blanks, which is what PrintText gives for a missing field.
void TQRDBText::CheckPrintable() const {
  if (dataSet_ == nullptr || dataSet_->FindField(DataField) == nullptr) {
    throw EQRError("Field " + DataField + " not found");
  }
}

std::string TQRDBText::PrintText(const TQRPrintContext&) const {
  const TField* field = dataSet_ != nullptr ? dataSet_->FindField(DataField) : nullptr;
  if (field == nullptr || dataSet_->IsEmpty()) return {};
  return field->DisplayText();
}

bool TQRDBText::PrintNumber(double& value) const {
  const TField* field = dataSet_ != nullptr ? dataSet_->FindField(DataField) : nullptr;
  // A null value is not reported as 0; the item simply stays text.
  if (field == nullptr || dataSet_->IsEmpty() || !IsNumericField(*field) || field->IsNull()) return false;
  value = field->AsFloat();
  // Infinity and NaN count as no number. The report file decoder refuses them in items flagged as
  // numbers.
  return std::isfinite(value);
}

std::string TQRSysData::PrintText(const TQRPrintContext& context) const {
  switch (Data) {
    case qrsPageNumber:
      return Text + std::to_string(context.PageNumber);
    case qrsDate:
      return Text + DateToStr(context.Now);
  }
  return Text;
}

// ---- bands ------------------------------------------------------------------------

TQRCustomBand::~TQRCustomBand() {
  Destroying();
  // Walks a copy, because SetParent erases the control from controls_ during the loop.
  for (TQRPrintable* control : std::vector<TQRPrintable*>(controls_)) control->SetParent(nullptr);
  SetParent(nullptr);
}

void TQRCustomBand::SetParent(TQuickRep* report) {
  if (parent_ == report) return;
  if (parent_ != nullptr) EraseFrom(parent_->bands_, this);
  parent_ = report;
  if (report != nullptr) report->bands_.push_back(this);
}

int TQRCustomBand::Width() const { return parent_ != nullptr ? parent_->BandWidth() : 0; }

void TQRCustomBand::SetLinkBand(TQRCustomBand* band) {
  if (linkBand_ == band) return;
  if (linkBand_ != nullptr) RemoveFreeNotification(linkBand_);
  linkBand_ = band;
  if (linkBand_ != nullptr) FreeNotification(linkBand_);
}

TQRFont TQRCustomBand::Font() const {
  if (font_) return *font_;
  return parent_ != nullptr ? parent_->Font : TQRFont{};
}

void TQRCustomBand::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == linkBand_) linkBand_ = nullptr;
}

TQRSubDetail::~TQRSubDetail() { Destroying(); }

void TQRSubDetail::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_ != nullptr) RemoveFreeNotification(dataSet_);
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) FreeNotification(dataSet_);
}

void TQRSubDetail::Notification(TComponent* component, TOperation operation) {
  TQRCustomBand::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

// ---- the report -------------------------------------------------------------------

TQRPaperDimensions TQRPageSettings::Dimensions() const {
  // The table holds portrait sizes, so landscape swaps them: A4 becomes 29700 by 21000.
  const TQRPaperDimensions d = PaperDimensions(PaperSize);
  return Orientation == poLandscape ? TQRPaperDimensions{d.height, d.width} : d;
}

TQuickRep::TQuickRep(TComponent* owner) : TComponent(owner) {
  Font.SetPixelHeight(13);
}

TQuickRep::~TQuickRep() {
  Destroying();
  for (TQRCustomBand* band : std::vector<TQRCustomBand*>(bands_)) band->SetParent(nullptr);
}

void TQuickRep::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_ != nullptr) RemoveFreeNotification(dataSet_);
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) FreeNotification(dataSet_);
}

void TQuickRep::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

int TQuickRep::BandWidth() const {
  // Dimensions are hundredths of a millimetre, margins whole millimetres. A4 portrait with side
  // margins of 10 leaves 190 mm, or 718 pixels after rounding down.
  const double widthMm = Page.Dimensions().width / 100.0 - Page.LeftMargin - Page.RightMargin;
  // Margins wider than the paper give a width of 0, not a negative one.
  return std::max(0, MillimetresToPixels(widthMm));
}

namespace {

// One run of a report: walks the bands and datasets and fills the printer's pages.
class TReportRun {
 public:
  TReportRun(const TQuickRep& report, TQRPrinter& printer) : report_(report), printer_(printer) {}

  // Runs the report once. Checks and measurements come before StartPage because page breaks and
  // drawing rely on the fields set here.
  void Execute() {
    printer_.Pages().Clear();
    for (const TQRCustomBand* band : report_.Bands()) {
      for (const TQRPrintable* control : band->Controls()) control->CheckPrintable();
    }
    // Read once, so a run that passes midnight shows one date on all its pages.
    context_.Now = report_.Clock ? report_.Clock() : SystemNow();
    const TQRPaperDimensions paper = report_.Page.Dimensions();
    pageWidth_ = paper.width;
    pageHeight_ = paper.height;
    left_ = static_cast<std::int32_t>(std::lround(report_.Page.LeftMargin * 100));
    top_ = static_cast<std::int32_t>(std::lround(report_.Page.TopMargin * 100));
    bandWidth_ = report_.BandWidth();
    // Layout is done in pixels. An A4 portrait page is about 1122.5 high; top and bottom margins
    // of 10 mm take 75.6, leaving about 1046.9.
    const double usable = UnitsToPixels(pageHeight_) - (report_.Page.TopMargin + report_.Page.BottomMargin) * 96 / 25.4;
    const TQRCustomBand* footer = FirstOfType(rbPageFooter);
    // Body bands must end at or above this line; a footer 40 high would lower the limit from
    // 1046.9 to 1006.9.
    footerTop_ = usable - (footer != nullptr ? footer->Height : 0);

    TDataSet* master = report_.DataSet();
    // An open but empty master yields no pages at all unless PrintIfEmpty is set. Without an open
    // master the detail part runs once instead.
    if (master != nullptr && master->Active() && master->IsEmpty() && !report_.PrintIfEmpty) {
      printer_.Progress(100);
      return;
    }
    total_ = CountWork();
    printer_.Progress(0);
    StartPage();
    if (master != nullptr && master->Active()) {
      WalkDataSet(*master, [&] { PrintDetail(); });
    } else {
      PrintDetail();
    }
    FinishPage(true);
    printer_.Progress(100);
  }

 private:
  const TQRCustomBand* FirstOfType(TQRBandType type) const {
    for (const TQRCustomBand* band : report_.Bands()) {
      if (band->BandType() == type) return band;
    }
    return nullptr;
  }

  void PrintBandsOfType(TQRBandType type) {
    for (const TQRCustomBand* band : report_.Bands()) {
      if (band->BandType() == type) PrintBand(*band);
    }
  }

  // The records the run walks, for the progress.
  long long CountWork() const {
    long long total = 0;
    TDataSet* master = report_.DataSet();
    // A dataset may give a negative record count, which is taken as 0. Without an open master the
    // sub-details are walked once, hence 1.
    const long long masterRecords = master != nullptr && master->Active() ? std::max(0, master->RecordCount()) : 1;
    if (master != nullptr) total += masterRecords;
    long long perMaster = 0;
    for (const TQRCustomBand* band : report_.Bands()) {
      const auto* sub = dynamic_cast<const TQRSubDetail*>(band);
      if (sub != nullptr && sub->Master() == &report_ && sub->DataSet() != nullptr && sub->DataSet()->Active()) {
        perMaster += std::max(0, sub->DataSet()->RecordCount());
      }
    }
    // An estimate that assumes each master record has as many sub-detail records as the current
    // one: 10 masters with 3 each make 10 + 10 * 3 = 40.
    return total + masterRecords * perMaster;
  }

  void RecordDone() {
    ++done_;
    if (total_ <= 0) return;
    // Capped because the walk can exceed the estimate. With 7 of 40 records done this gives 17.
    const int percent = static_cast<int>(std::min<long long>(100, done_ * 100 / total_));
    // Reports only changes, so a long run does not call Progress for each record.
    if (percent != lastPercent_) {
      lastPercent_ = percent;
      printer_.Progress(percent);
    }
  }

  // Runs print for each record of dataSet from the first, then puts the dataset back
  // on the record it stood on.
  template <typename F>
  void WalkDataSet(TDataSet& dataSet, F print) {
    dataSet.DisableControls();
    // Taken before First moves the cursor; Restore uses it on both the normal and the failing
    // path.
    TBookmark mark = dataSet.GetBookmark();
    try {
      for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        print();
        RecordDone();
      }
    } catch (...) {
      // Without this, an exception while printing would leave the dataset on another record with
      // its controls disabled.
      Restore(dataSet, mark);
      throw;
    }
    Restore(dataSet, mark);
  }

  static void Restore(TDataSet& dataSet, TBookmark mark) {
    if (mark != nullptr) {
      // The record may have gone during the walk; then the position is left alone, but the
      // bookmark is still freed.
      if (dataSet.BookmarkValid(mark)) dataSet.GotoBookmark(mark);
      dataSet.FreeBookmark(mark);
    }
    dataSet.EnableControls();
  }

  void PrintDetail() {
    PrintBandsOfType(rbDetail);
    for (const TQRCustomBand* band : report_.Bands()) {
      const auto* sub = dynamic_cast<const TQRSubDetail*>(band);
      // Only sub-details that hang directly on this report are printed here.
      if (sub == nullptr || sub->Master() != &report_) continue;
      TDataSet* data = sub->DataSet();
      if (data == nullptr) {
        // A sub-detail without a dataset prints once per master record; one whose dataset is
        // closed prints nothing.
        PrintBand(*sub);
      } else if (data->Active()) {
        WalkDataSet(*data, [&] { PrintBand(*sub); });
      }
    }
  }

  // The height of the bands to keep on one page with band.
  int LinkedHeight(const TQRCustomBand& band) const {
    int height = 0;
    for (const TQRCustomBand* other : report_.Bands()) {
      // Counts the bands that name this one as their link band, without following links further.
      if (other->LinkBand() == &band && other != &band) height += other->Height;
    }
    return height;
  }

  void PrintBand(const TQRCustomBand& band) {
    // Tests pageHasBody_ so that a forced break on a still empty page does not leave a blank one
    // behind.
    if (band.ForceNewPage && pageHasBody_) NewPage();
    // With footerTop_ at 1000, y_ at 900, a band of 60 and linked bands of 50, the sum of 1010
    // forces a break; exactly 1000 would fit. A band too tall for any page is still drawn once the
    // page is empty, which keeps it from asking for new pages forever.
    if (pageHasBody_ && y_ + band.Height + LinkedHeight(band) > footerTop_) NewPage();
    Draw(band, y_);
    y_ += band.Height;
    pageHasBody_ = true;
  }

  // X and Y convert band pixels to page units and add the margin, so callers work relative to the
  // printable area.
  std::int32_t X(double pixels) const { return left_ + PixelsToUnits(pixels); }
  std::int32_t Y(double pixels) const { return top_ + PixelsToUnits(pixels); }

  // Draws band with its top at y pixels below the top margin.
  void Draw(const TQRCustomBand& band, double y) {
    TQRPage& page = *page_;
    const TQRFrame& frame = band.Frame;
    const std::int32_t pen = PixelsToUnits(frame.Width);
    const double bottom = y + band.Height;
    if (frame.DrawTop) page.Lines.push_back({X(0), Y(y), X(bandWidth_), Y(y), pen});
    if (frame.DrawBottom) page.Lines.push_back({X(0), Y(bottom), X(bandWidth_), Y(bottom), pen});
    for (const TQRPrintable* control : band.Controls()) {
      TQRTextItem text;
      int left = control->Left;
      int width = control->Width;
      if (control->AlignToBand) {
        left = 0;
        width = bandWidth_;
      } else if (control->AutoSize) {
        // Widens to the band's right edge but never narrows: Left 100 and Width 80 in a band of
        // 700 give 600. AlignToBand takes precedence over this.
        width = std::max(width, bandWidth_ - left);
      }
      text.X = X(left);
      text.Y = Y(y + control->Top);
      text.Width = PixelsToUnits(std::max(0, width));
      text.Height = PixelsToUnits(std::max(0, control->Height));
      text.Alignment = control->Alignment;
      text.WordWrap = control->WordWrap;
      text.Font = control->Font();
      text.Text = control->PrintText(context_);
      // Fills text.Number through the reference; the value means something only when the result is
      // true.
      text.IsNumber = control->PrintNumber(text.Number);
      page.Texts.push_back(std::move(text));
    }
  }

  void StartPage() {
    page_ = &printer_.Pages().AddPage();
    page_->Width = pageWidth_;
    page_->Height = pageHeight_;
    page_->PaperSize = report_.Page.PaperSize;
    page_->Orientation = report_.Page.Orientation;
    // Counted after AddPage, so the first page is 1, and set before the headers are drawn because
    // they may print it.
    context_.PageNumber = printer_.PageCount();
    y_ = 0;
    // Stays false while headers are drawn, since they do not count as body; only PrintBand sets
    // it.
    pageHasBody_ = false;
    // The option governs page 1 alone; later pages get their headers regardless.
    if (context_.PageNumber > 1 || report_.Options.Contains(FirstPageHeader)) {
      for (const TQRCustomBand* band : report_.Bands()) {
        if (band->BandType() == rbPageHeader) {
          Draw(*band, y_);
          y_ += band->Height;
        }
      }
    }
  }

  void FinishPage(bool last) {
    if (!last || report_.Options.Contains(LastPageFooter)) {
      // Footers start at a fixed height, however far down the body reached.
      double y = footerTop_;
      for (const TQRCustomBand* band : report_.Bands()) {
        if (band->BandType() == rbPageFooter) {
          Draw(*band, y);
          y += band->Height;
        }
      }
    }
    // Comes after the footers, so the page is complete when it is announced.
    printer_.PageFinished();
  }

  void NewPage() {
    FinishPage(false);
    StartPage();
  }

  const TQuickRep& report_;
  TQRPrinter& printer_;
  TQRPrintContext context_;
  TQRPage* page_ = nullptr;
  // These are hundredths of a millimetre, while bandWidth_, footerTop_ and y_ below are pixels; X
  // and Y bridge the two.
  std::int32_t pageWidth_ = 0, pageHeight_ = 0, left_ = 0, top_ = 0;
  int bandWidth_ = 0;
  double footerTop_ = 0;
  double y_ = 0;
  bool pageHasBody_ = false;
  long long total_ = 0, done_ = 0;
  int lastPercent_ = 0;
};

}  // namespace

void TQuickRep::Prepare(TQRPrinter& printer) {
  try {
    TReportRun(*this, printer).Execute();
  } catch (...) {
    // Drops the pages made so far, so a failed run cannot be shown or printed as a short report.
    printer.Pages().Clear();
    throw;
  }
}

void TQuickRep::Preview() {
  printer_ = std::make_unique<TQRPrinter>();
  printer_->Title = ReportTitle;
  // Runs before Prepare, so the handler holds the printer while the pages are still being made.
  if (OnPreview) OnPreview(printer_.get());
  Prepare(*printer_);
  PrinterHost().WaitWhilePreviewing(*printer_);
}

void TQuickRep::Print() {
  printer_ = std::make_unique<TQRPrinter>();
  printer_->Title = ReportTitle;
  Prepare(*printer_);
  printer_->Print();
}

void TQuickRep::ExportToFilter(TQRExportFilter& filter) {
  // A local printer, so exporting leaves the one kept by Preview or Print in place.
  TQRPrinter printer;
  printer.Title = ReportTitle;
  Prepare(printer);
  printer.ExportToFilter(filter);
}
