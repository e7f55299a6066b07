// The banded report: a report (TQuickRep) holds bands; each band holds printable
// controls (labels, data-aware texts, system data). Running the report lays the bands
// out on pages and produces a page list (QRPageList.h) inside a report printer object
// (QRPrinter.h), which the preview shows, the printer prints, a report file keeps and
// the export filters turn into other formats.
//
// Ownership follows the class library: every band and control is a component freed by
// its owner; the parent (the report of a band, the band of a control) only lists it,
// and a band or control leaves its parent's list when it is freed.
//
// How a run lays out the bands:
//   - a page starts with the page header band (on the first page only with the
//     FirstPageHeader option); the page footer band ends every page but the last, and
//     the last one too with LastPageFooter;
//   - the detail bands print once per record of the report's dataset (once when the
//     report has none), each record followed by the sub-detail bands whose master is the
//     report, in band order: a sub-detail without a dataset prints once, one with a
//     dataset once per record of it;
//   - a band that does not fit below the bands already on the page starts a new page,
//     and so does a band marked ForceNewPage once the page holds anything but its
//     header; a band is kept on one page with the bands linked to it (LinkBand);
//   - a report with a dataset that is empty produces no pages unless PrintIfEmpty.
// Band heights and control positions are screen pixels at zoom 100 (QRTypes.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"
#include "platform/core/Set.h"
#include "platform/report/QRPrinter.h"
#include "platform/report/QRTypes.h"

class TDataSet;
class TQuickRep;
class TQRCustomBand;
class TQRExportFilter;

// What a control needs to know to produce its text during a run.
struct TQRPrintContext {
  int PageNumber = 0;
  TDateTime Now = 0;
};

// A control printed on a band: position and size within the band, font, alignment.
class TQRPrintable : public TComponent {
 public:
  explicit TQRPrintable(TComponent* owner) : TComponent(owner) {}
  ~TQRPrintable() override;

  TQRCustomBand* Parent() const { return parent_; }
  // Moves the control onto band (null: onto no band).
  void SetParent(TQRCustomBand* band);

  int Left = 0;
  int Top = 0;
  int Width = 65;
  int Height = 17;
  // With AutoSize the text may use the band's width from Left on.
  bool AutoSize = true;
  bool WordWrap = false;
  // With AlignToBand the text is aligned within the whole width of its band.
  bool AlignToBand = false;
  TQRAlignment Alignment = taLeftJustify;

  // The control's own font, else its band's font.
  TQRFont Font() const;
  void SetFont(const TQRFont& font) { font_ = font; }
  bool ParentFont() const { return !font_.has_value(); }

  // The text for the current record and page.
  virtual std::string PrintText(const TQRPrintContext& context) const = 0;
  // True (and the value) when the text shows a number.
  virtual bool PrintNumber(double& value) const {
    (void)value;
    return false;
  }
  // Raises EQRError when the control cannot print (a data text without its field).
  virtual void CheckPrintable() const {}

 private:
  TQRCustomBand* parent_ = nullptr;
  std::optional<TQRFont> font_;
};

// A fixed text.
class TQRLabel : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  std::string Caption;
  std::string PrintText(const TQRPrintContext&) const override { return Caption; }
};

// The display text of a field of a dataset in its current record.
class TQRDBText : public TQRPrintable {
 public:
  explicit TQRDBText(TComponent* owner) : TQRPrintable(owner) { AutoSize = false; }
  ~TQRDBText() override;
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  std::string DataField;

  std::string PrintText(const TQRPrintContext& context) const override;
  bool PrintNumber(double& value) const override;
  // EQRError "Field <name> not found" when the dataset lacks the field (or is missing).
  void CheckPrintable() const override;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSet* dataSet_ = nullptr;
};

// Data the report run supplies: the page number and the date.
enum TQRSysDataType { qrsPageNumber, qrsDate };

// A system value, after the text in Text (a prefix, empty by default).
class TQRSysData : public TQRPrintable {
 public:
  using TQRPrintable::TQRPrintable;
  TQRSysDataType Data = qrsPageNumber;
  std::string Text;
  std::string PrintText(const TQRPrintContext& context) const override;
};

enum TQRBandType { rbPageHeader, rbDetail, rbPageFooter, rbSubDetail };

// The frame lines a band draws above and below each of its prints.
struct TQRFrame {
  bool DrawTop = false;
  bool DrawBottom = false;
  int Width = 1;  // pixels
};

// A band of the report: a strip of the page Height pixels high, as wide as the page
// within its margins, holding controls.
class TQRCustomBand : public TComponent {
 public:
  TQRCustomBand(TComponent* owner, TQRBandType type) : TComponent(owner), bandType_(type) {}
  ~TQRCustomBand() override;

  TQRBandType BandType() const { return bandType_; }
  TQuickRep* Parent() const { return parent_; }
  // Adds the band to report's bands (null: to no report).
  void SetParent(TQuickRep* report);
  const std::vector<TQRPrintable*>& Controls() const { return controls_; }
  // The band's width in pixels: the page width within the report's margins (0 without
  // a report).
  int Width() const;

  int Height = 40;
  bool ForceNewPage = false;
  TQRFrame Frame;
  // The band printed with this one on the same page (a band it belongs to).
  TQRCustomBand* LinkBand() const { return linkBand_; }
  void SetLinkBand(TQRCustomBand* band);

  // The band's own font, else its report's font.
  TQRFont Font() const;
  void SetFont(const TQRFont& font) { font_ = font; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TQRPrintable;

  TQRBandType bandType_;
  TQuickRep* parent_ = nullptr;
  std::vector<TQRPrintable*> controls_;
  TQRCustomBand* linkBand_ = nullptr;
  std::optional<TQRFont> font_;
};

// A band of one of the fixed kinds (page header, detail, page footer).
class TQRBand : public TQRCustomBand {
 public:
  TQRBand(TComponent* owner, TQRBandType type) : TQRCustomBand(owner, type) {}
};

// A band that prints once per record of its own dataset (once without a dataset),
// after each record of its master.
class TQRSubDetail : public TQRCustomBand {
 public:
  explicit TQRSubDetail(TComponent* owner) : TQRCustomBand(owner, rbSubDetail) {}
  ~TQRSubDetail() override;
  // The master the band prints under; only a report is supported as master.
  TQuickRep* Master() const { return master_; }
  void SetMaster(TQuickRep* master) { master_ = master; }
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TQuickRep* master_ = nullptr;
  TDataSet* dataSet_ = nullptr;
};

enum TQROption { FirstPageHeader, LastPageFooter };
using TQROptions = TSet<TQROption>;

// The page settings of a report.
struct TQRPageSettings {
  TQRPaperSize PaperSize = Letter;
  TQROrientation Orientation = poPortrait;
  double TopMargin = 10;  // millimetres
  double BottomMargin = 10;
  double LeftMargin = 10;
  double RightMargin = 10;
  // Width and height of the paper in hundredths of a millimetre, turned for landscape.
  TQRPaperDimensions Dimensions() const;
};

class TQuickRep : public TComponent {
 public:
  explicit TQuickRep(TComponent* owner = nullptr);
  ~TQuickRep() override;

  TQROptions Options = TQROptions{FirstPageHeader, LastPageFooter};
  TQRPageSettings Page;
  TQRUnit Units = MM;
  int Zoom = 100;
  bool PrintIfEmpty = true;
  bool ShowProgress = true;
  TQRFont Font;
  std::string ReportTitle;
  // Called by Preview with the printer of the run before the pages are made: shows a
  // preview window attached to it. Without a handler Preview shows nothing.
  std::function<void(TQRPrinter* printer)> OnPreview;
  // The clock of the date and time system data (the system clock by default).
  std::function<TDateTime()> Clock;

  // The dataset the detail bands print once per record of (null: they print once).
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);

  // The bands in the order they were added.
  const std::vector<TQRCustomBand*>& Bands() const { return bands_; }
  // The width of a band in pixels: the paper width within the margins.
  int BandWidth() const;

  // Lays the report out into printer's pages (replacing them), telling printer of each
  // finished page and of the progress in percent. Datasets are walked from their first
  // record and left on the record they stood on. Raises EQRError when a control cannot
  // print; the pages made so far are then dropped.
  void Prepare(TQRPrinter& printer);
  // Makes the pages, calls OnPreview with the printer and waits while the preview shows
  // (the printer host decides how); the printer stays with the report (QRPrinter).
  void Preview();
  // Makes the pages and prints them on the printer host's printer.
  void Print();
  // Makes the pages and passes them through filter.
  void ExportToFilter(TQRExportFilter& filter);
  // The printer of the last Preview or Print, or null.
  TQRPrinter* QRPrinter() const { return printer_.get(); }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TQRCustomBand;

  std::vector<TQRCustomBand*> bands_;
  TDataSet* dataSet_ = nullptr;
  std::unique_ptr<TQRPrinter> printer_;
};
