// The RTF table document: the records of a data grid's data set as rows of RTF tables,
// the grid's columns spread over as many page-wide tables as needed, a bold header row
// that repeats on every page, the title centred in the page header and the page number
// in the footer. The document is saved and handed to the shell, which opens or prints
// it with the program registered for RTF files.
//
// The writer needs no window: it receives what it uses of the grid (its data set, its
// columns with their fields and pixel widths, its font size and the pixel width of "#")
// as a TRTFGrid; the windowed side fills one from a data grid (docout/ui).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/StringList.h"
#include "platform/gui/ModalForm.h"

class TDataSet;
class TField;

// A grid column as the writer sees it.
struct TRTFColumn {
  TField* Field = nullptr;
  int Width = 0;  // pixels
};

// What the writer uses of a data grid.
struct TRTFGrid {
  TDataSet* DataSet = nullptr;  // its data source's data set (null: none)
  std::vector<TRTFColumn> Columns;
  int FontSize = 10;   // points; 0 or less leaves the twips per pixel unscaled
  int HashWidth = 8;   // pixel width of the text "#" in the grid's font
};

// Rounds to the nearest integer, a half to the even neighbour.
std::int32_t Round(double value);

// Text for an RTF document: backslash and braces escaped, a tab as \tab, a line break
// (CR LF, CR or LF) as \line, other control bytes dropped, bytes of 0x80 and above as
// \'hh. Plain ASCII text without those characters comes back unchanged.
std::string RtfEscape(std::string_view text);

// One group of columns that fits the page, and its RTF lines.
class TRTFTable {
 public:
  std::vector<TRTFColumn> Columns;
  std::vector<std::int32_t> CellRights;  // twips from the left margin, parallel to Columns
  TStringList Lines;
  bool ShowTitles = false;

  void AddColumn(const TRTFColumn& Column, std::int32_t Right);
  // The bold header row with the field names (only while ShowTitles).
  void WriteHeaderRow();
  // One row with the current record's field texts.
  void WriteDataRow();
  void EndTable();
};

// The page-setup dialog as the writer asks for it: it starts from its own defaults and,
// when confirmed, reports the paper and margins in its unit (thousandths of an inch or
// hundredths of a millimetre). The windowed side installs the screen dialog through
// Runner; without one the dialog is cancelled. Tests answer it through the dialog
// service's modal forms.
class TPageSetupDialog : public TModalForm {
 public:
  bool ThousandthsOfInch = false;
  std::int32_t PaperWidth = 0, PaperHeight = 0;
  std::int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;

  std::string FormName() const override { return "PageSetupDialog"; }
  TModalResult ExecuteModal() override { return Runner ? Runner(*this) : mrCancel; }
  static inline std::function<TModalResult(TPageSetupDialog&)> Runner;
};

// The measurement item of the system's default locale: "1" for inches (the US system),
// "0" for metric. Tests replace the source; an empty function restores the system's.
std::string LocaleMeasure();
std::function<std::string()> SetLocaleMeasureSource(std::function<std::string()> source);

class TRTFFile {
 public:
  // Letter paper in landscape (15840 x 12240 twips), one-inch margins; twips per pixel
  // from the screen's pixels per inch.
  explicit TRTFFile(int PixelsPerInch = 96);

  std::vector<std::unique_ptr<TRTFTable>> Tables;
  const TRTFGrid* Grid = nullptr;
  TDataSet* DataSet = nullptr;
  bool AutoLaunch = false;
  bool LaunchToPrinter = false;
  std::string FileName;
  std::string Title;
  std::int32_t PaperWidth = 15840, PaperHeight = 12240;
  std::int32_t MarginLeft = 1440, MarginRight = 1440, MarginTop = 1440, MarginBottom = 1440;
  std::int32_t TwipsPerPixel = 15;
  std::int32_t CellPadding = 0;
  bool Landscape = true;

  // Asks for the page through TPageSetupDialog; a confirmed page replaces the paper
  // size, margins and orientation. A page that leaves no printable width or height is
  // refused with a message and the previous values stay. Cancel changes nothing.
  void PageSetup();
  // Takes a confirmed page in the dialog's unit (divisor 100 for thousandths of an
  // inch, 254 for hundredths of a millimetre); false (nothing changed) when it leaves
  // no printable width or height.
  bool ApplyPageSetup(const TPageSetupDialog& Page);
  // Builds the document from Grid, saves it and hands it to the shell. Without a grid
  // or a data set nothing is written. A save failure raises "Not able to create a table
  // output file ..." and launches nothing.
  void WriteGrid();
  // The columns spread over tables that fit the printable width (blob columns left
  // out, a table without columns dropped).
  void SplitColumns();
  // Saves Lines to FileName (every line ending with CR LF) and launches it.
  void SaveDocument(const TStringList& Lines);
};
