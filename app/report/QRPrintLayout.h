// The report of the table window's print command, without a window: the designed
// report (a page header with the program's name and the page number, a detail band with
// the title and the date) and the layout that turns a grid's columns into band rows of
// column titles and column values. The report form of the application wraps it and
// hands it the grid's columns and fonts.
//
// A band row is a title band (one label per column, printed once) followed by a data
// band (one data text per column, printed once per record); every band row after the
// first starts a new page. Columns keep the grid's order and pixel widths; a blob
// column is left out; a row that is full continues in a new band row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/report/QRExport.h"
#include "platform/report/QuickRep.h"

class TDataSet;

// The grid as the layout needs it: its columns (field name and width in pixels, in
// grid order) and its fonts.
struct TReportGrid {
  struct Column {
    std::string FieldName;
    int Width = 64;
  };
  std::vector<Column> Columns;
  TQRFont Font;
  TQRFont TitleFont;
};

// The report paper size for a Windows paper size number of a printer's device mode
// (1 Letter, 9 A4, ...); Default (0) for a number the report has no size for and for a
// device mode that sets no paper size.
TQRPaperSize PaperSizeFromDeviceMode(std::optional<int> windowsPaperSize);
// The paper size of the printer host's current printer, as above.
TQRPaperSize PrinterPaperSize();

class TQRPrintLayout : public TComponent {
 public:
  // Left margin of a band row, and the gap between two columns, in pixels.
  static constexpr int kRowLeft = 12;
  static constexpr int kColumnGap = 2;

  explicit TQRPrintLayout(TComponent* owner = nullptr);
  ~TQRPrintLayout() override;

  // The designed report and its controls (owned by this object).
  TQuickRep* QuickRep1;
  TQRBand* PageHeaderBand1;
  TQRLabel* HeaderLabel;
  TQRSysData* QRSysData1;
  TQRBand* DetailBand1;
  TQRLabel* DetailLabel;
  TQRSysData* QRSysData2;
  TQRExcelFilter* QRExcelFilter1;

  // The labels, data texts and bands of the last layout.
  std::vector<TQRLabel*> ReportLabels;
  std::vector<TQRDBText*> ReportTexts;
  std::vector<TQRCustomBand*> ReportBands;
  // Frame lines on the bands the layout makes.
  bool FramedRows = false;

  // Lays the report out afresh for dataSet shown in grid: title as the caption of the
  // title label (the report's own title stays empty, so its preview keeps its caption),
  // the printer host's orientation and (when it has one the report knows) paper size.
  // spare has no effect.
  void SetupReport(TDataSet* dataSet, const TReportGrid& grid, const std::string& title, bool framedRows,
                   bool spare);
  // Places grid's columns into band rows (see the top of this file).
  void LayoutColumns(TDataSet* dataSet, const TReportGrid& grid);
  // Opens a band row: its title band (starting a new page) and the data band below it,
  // bound to dataSet.
  TQRSubDetail* AddTitleBand(const TQRFont& font);
  TQRSubDetail* AddDataBand(TQRSubDetail* titleBand, TDataSet* dataSet, const TQRFont& font);
  // Frees the labels, data texts and bands of the last layout.
  void ClearReportControls();
  // Runs the report into the spreadsheet file fileName.
  void ExportToExcel(const std::string& fileName);

 private:
  void PlaceColumn(const std::string& fieldName, int left, int width, TDataSet* dataSet);

  TQRSubDetail* titleBand_ = nullptr;
  TQRSubDetail* dataBand_ = nullptr;
};
