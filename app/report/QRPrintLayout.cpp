// The print command's report and its layout from the grid.
#include "app/report/QRPrintLayout.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/report/QRPrinter.h"

// Builds the fixed report once in the constructor, then generates title and data bands for a grid
// on each SetupReport. SetupReport clears the previous layout, takes orientation and paper size
// from the printer host, and hands over to LayoutColumns. That fills a row from left to right and
// opens another pair of bands when a column no longer fits. titleBand_ and dataBand_ name the row
// being filled, while the three Report lists hold what ClearReportControls must delete.
// ExportToExcel runs whatever layout is current.
TQRPaperSize PaperSizeFromDeviceMode(std::optional<int> windowsPaperSize) {
  if (!windowsPaperSize) return Default;
  switch (*windowsPaperSize) {
    case 1: return Letter;
    case 2: return LetterSmall;
    case 3: return Tabloid;
    case 5: return Legal;
    case 8: return A3;
    case 9: return A4;
    case 10: return A4Small;
    case 11: return A5;
    case 12: return B4;
    case 13: return B5;
    case 24: return CSheet;
    case 25: return DSheet;
    case 26: return ESheet;
    default: return Default;
  }
}

TQRPaperSize PrinterPaperSize() { return PaperSizeFromDeviceMode(PrinterHost().DeviceModePaperSize()); }

namespace {

TQRFont Arial(double points, bool bold) {
  TQRFont font;
  font.Name = "Arial";
  font.Size = points;
  font.Bold = bold;
  return font;
}

}  // namespace

TQRPrintLayout::TQRPrintLayout(TComponent* owner) : TComponent(owner) {
  QuickRep1 = new TQuickRep(this);
  QuickRep1->SetName("QuickRep1");
  QuickRep1->Options = TQROptions{FirstPageHeader, LastPageFooter};
  QuickRep1->Page.PaperSize = Letter;
  QuickRep1->Page.Orientation = poPortrait;
  QuickRep1->Units = MM;
  QuickRep1->Zoom = 100;
  QuickRep1->PrintIfEmpty = true;
  QuickRep1->ShowProgress = false;
  QuickRep1->Font.Name = "Arial";
  QuickRep1->Font.SetPixelHeight(13);

  PageHeaderBand1 = new TQRBand(this, rbPageHeader);
  PageHeaderBand1->SetName("PageHeaderBand1");
  PageHeaderBand1->Height = 24;
  PageHeaderBand1->SetParent(QuickRep1);
  HeaderLabel = new TQRLabel(this);
  HeaderLabel->SetName("HeaderLabel");
  HeaderLabel->Caption = "Quellant";
  HeaderLabel->SetFont(Arial(10, true));
  HeaderLabel->AlignToBand = true;
  HeaderLabel->Alignment = taCenter;
  HeaderLabel->Top = 4;
  HeaderLabel->SetParent(PageHeaderBand1);
  QRSysData1 = new TQRSysData(this);
  QRSysData1->SetName("QRSysData1");
  QRSysData1->Data = qrsPageNumber;
  QRSysData1->AlignToBand = true;
  QRSysData1->Alignment = taRightJustify;
  QRSysData1->Top = 4;
  QRSysData1->SetParent(PageHeaderBand1);

  DetailBand1 = new TQRBand(this, rbDetail);
  DetailBand1->SetName("DetailBand1");
  DetailBand1->Height = 44;
  DetailBand1->SetParent(QuickRep1);
  DetailLabel = new TQRLabel(this);
  DetailLabel->SetName("DetailLabel");
  DetailLabel->SetFont(Arial(12, true));
  DetailLabel->AlignToBand = true;
  DetailLabel->Alignment = taCenter;
  DetailLabel->WordWrap = true;
  DetailLabel->Top = 4;
  DetailLabel->Height = 38;
  DetailLabel->SetParent(DetailBand1);
  QRSysData2 = new TQRSysData(this);
  QRSysData2->SetName("QRSysData2");
  QRSysData2->Data = qrsDate;
  QRSysData2->AlignToBand = true;
  QRSysData2->Alignment = taRightJustify;
  QRSysData2->Top = 4;
  QRSysData2->SetParent(DetailBand1);

  QRExcelFilter1 = new TQRExcelFilter(this);
  QRExcelFilter1->SetName("QRExcelFilter1");
}

TQRPrintLayout::~TQRPrintLayout() {
  // The generated controls are deleted while the Report lists still exist; those members are gone
  // by the time the base destructor runs.
  Destroying();
  ClearReportControls();
}

void TQRPrintLayout::SetupReport(TDataSet* dataSet, const TReportGrid& grid, const std::string& title,
                                 bool framedRows, bool) {
  // LayoutColumns only appends to the lists, so the old controls must go first. FramedRows must
  // also be set before it, because the band makers read it.
  ClearReportControls();
  FramedRows = framedRows;
  DetailLabel->Caption = title;
  QuickRep1->Page.Orientation = PrinterHost().Orientation();
  const TQRPaperSize paper = PrinterPaperSize();
  // Default means no usable size was reported, and the report then keeps the paper size it already
  // has: Letter from the constructor, or that of an earlier setup.
  if (paper != Default) QuickRep1->Page.PaperSize = paper;
  LayoutColumns(dataSet, grid);
}

void TQRPrintLayout::LayoutColumns(TDataSet* dataSet, const TReportGrid& grid) {
  // The page header band's width serves as the usable width of every row, so page size and
  // orientation are settled before this call.
  const int avail = PageHeaderBand1->Width();
  int x = kRowLeft;
  titleBand_ = AddTitleBand(grid.TitleFont);
  // The first row follows the detail band on the first page.
  titleBand_->ForceNewPage = false;
  dataBand_ = AddDataBand(titleBand_, dataSet, grid.Font);
  std::size_t i = 0;
  // With avail 200 and widths 100, 80 and 60, the first goes at 12 and the second at 114, ending
  // at 194. x is then 196, the third does not fit, and it goes at 12 in a new row.
  while (i < grid.Columns.size()) {
    const TReportGrid::Column& column = grid.Columns[i];
    const TField* field = dataSet != nullptr ? dataSet->FindField(column.FieldName) : nullptr;
    // Only a field that is found and is a blob is skipped, and it takes no space. A column without
    // a matching field, or any column when dataSet is null, is still placed.
    if (field != nullptr && field->IsBlob()) {
      ++i;
    } else if (x + column.Width <= avail) {
      PlaceColumn(column.FieldName, x, column.Width, dataSet);
      x += column.Width + kColumnGap;
      ++i;
    } else if (x == kRowLeft) {
      // Too wide for any row: it gets a row of its own, cut to the band.
      PlaceColumn(column.FieldName, x, avail - kColumnGap, dataSet);
      // Puts x past avail, so the next column that is not skipped opens a new row.
      x += avail + kColumnGap;
      ++i;
    } else {
      // i stays put: the same column is tried again at kRowLeft, where it either fits or takes the
      // too-wide branch, so the loop cannot stall.
      titleBand_ = AddTitleBand(grid.TitleFont);
      dataBand_ = AddDataBand(titleBand_, dataSet, grid.Font);
      x = kRowLeft;
    }
  }
}

// Adds one column to the current row: the value on dataBand_ and its title on titleBand_. Both
// bands must already be open.
void TQRPrintLayout::PlaceColumn(const std::string& fieldName, int left, int width, TDataSet* dataSet) {
  auto* text = new TQRDBText(this);
  text->SetParent(dataBand_);
  text->SetDataSet(dataSet);
  text->DataField = fieldName;
  text->Left = left;
  text->Width = width;
  text->Top = 2;
  // The heights follow the band fonts and must stay within the band heights set in AddTitleBand
  // and AddDataBand. For a 13 pixel font the text ends at 2 + 15 = 17 in a band of 19, and the
  // label at 3 + 15 = 18 in a band of 21.
  text->Height = dataBand_->Font().PixelHeight() + 2;
  text->AutoSize = false;
  text->WordWrap = false;
  ReportTexts.push_back(text);

  auto* label = new TQRLabel(this);
  label->SetParent(titleBand_);
  label->Caption = fieldName;
  // Copied from the text so that the title stands exactly over its values.
  label->Left = text->Left;
  label->Width = text->Width;
  label->Top = 3;
  label->Height = titleBand_->Font().PixelHeight() + 2;
  label->AutoSize = false;
  label->WordWrap = false;
  ReportLabels.push_back(label);
}

TQRSubDetail* TQRPrintLayout::AddTitleBand(const TQRFont& font) {
  auto* band = new TQRSubDetail(this);
  band->SetMaster(QuickRep1);
  band->SetParent(QuickRep1);
  // Title bands hang on the detail band and get no data set; the data band is linked to its title
  // band in turn.
  band->SetLinkBand(DetailBand1);
  // LayoutColumns switches this off again for the first row.
  band->ForceNewPage = true;
  band->SetFont(font);
  band->Height = font.PixelHeight() + 8;
  band->Frame.DrawTop = FramedRows;
  band->Frame.DrawBottom = FramedRows;
  ReportBands.push_back(band);
  return band;
}

TQRSubDetail* TQRPrintLayout::AddDataBand(TQRSubDetail* titleBand, TDataSet* dataSet, const TQRFont& font) {
  auto* band = new TQRSubDetail(this);
  band->SetMaster(QuickRep1);
  band->SetParent(QuickRep1);
  band->SetLinkBand(titleBand);
  band->SetDataSet(dataSet);
  band->SetFont(font);
  band->Height = font.PixelHeight() + 6;
  // Only a top line: the next record's band draws the line below this one.
  band->Frame.DrawTop = FramedRows;
  ReportBands.push_back(band);
  return band;
}

void TQRPrintLayout::ClearReportControls() {
  // Labels and texts are deleted before the bands that are their parents.
  for (TQRLabel* label : ReportLabels) delete label;
  ReportLabels.clear();
  for (TQRDBText* text : ReportTexts) delete text;
  ReportTexts.clear();
  for (TQRCustomBand* band : ReportBands) delete band;
  ReportBands.clear();
  // Both pointed into ReportBands and would dangle.
  titleBand_ = dataBand_ = nullptr;
}

void TQRPrintLayout::ExportToExcel(const std::string& fileName) {
  TQRXLSFilter filter(fileName);
  QuickRep1->ExportToFilter(filter);
}
