// The RTF table document writer: the document's opening lines, the column groups and
// their rows, saving and handing the file to the shell. See cvRTFGrid.h.
#include "docout/cvRTFGrid.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>

#include "docout/ReplacingFile.h"
#include "platform/core/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/DialogService.h"
#include "platform/shell/ShellApi.h"

// Turns the dataset behind a grid into an RTF document and saves it. WriteGrid drives the work: it
// sets the twips scale and the padding, lets SplitColumns break the columns into tables no wider
// than the page, reads the dataset once while adding each record to all tables, then joins their
// lines for SaveDocument. Page sizes and column edges are in twips, 1440 to the inch, so a page
// setup has to be applied before WriteGrid to have an effect.
std::int32_t Round(double value) {
  // nearbyint follows the current rounding mode, which is to-nearest-even unless a
  // program changes it; do it by hand so the result never depends on that.
  const double floor = std::floor(value);
  const double diff = value - floor;
  double result = floor;
  // 2.5 has the even floor 2 and stays 2, while 3.5 goes to 4. For -2.5 the floor is -3 and fmod
  // gives -1, so the result is -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
  return static_cast<std::int32_t>(result);
}

std::string RtfEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      // The blank ends the control word and is swallowed by the reader; without it, letters that
      // follow would be read as part of the word.
      out += "\\tab ";
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\line ";
    } else if (c < 0x20 || c == 0x7F) {
      // Other control bytes have no meaning in a cell.
    } else if (c >= 0x80) {
      char hex[8];
      // The byte 0xE9 becomes \'e9, which keeps the output ASCII; a reader decodes it by the \ansi
      // character set declared at the start of the document.
      std::snprintf(hex, sizeof hex, "\\'%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// ---------------------------------------------------------------- TRTFTable

void TRTFTable::AddColumn(const TRTFColumn& Column, std::int32_t Right) {
  // The two lists run in parallel: WriteCells defines one cell per right edge and the row writers
  // fill one per column, so their counts must agree.
  Columns.push_back(Column);
  CellRights.push_back(Right);
}

namespace {

// The cell definitions of a row: `borders` before each cell, the right border on the last.
void WriteCells(TRTFTable& table, const std::string& borders) {
  for (std::size_t i = 0; i < table.CellRights.size(); ++i) {
    const bool last = i + 1 == table.CellRights.size();
    // \cellx takes the position of the cell's right edge, not its width. Inner lines come from the
    // next cell's left border, so just the last cell needs a right one.
    table.Lines.Add(borders + (last ? "\\clbrdrr\\brdrs " : "") + "\\cellx" + std::to_string(table.CellRights[i]));
  }
}

std::string FieldNameOf(const TRTFColumn& column) { return column.Field ? column.Field->FieldName() : ""; }

// A column without a field gives empty text; its \cell is still written, so the cells after it
// keep their places.
std::string FieldTextOf(const TRTFColumn& column) { return column.Field ? column.Field->AsString() : ""; }

}  // namespace

void TRTFTable::WriteHeaderRow() {
  if (!ShowTitles) return;
  // \trhdr repeats this row at the top of the pages the table runs on to; \trkeep keeps a row from
  // being split between pages.
  Lines.Add("\\trowd \\trql\\trgaph88 \\trkeep \\trhdr");
  WriteCells(*this, "\\clbrdrt\\brdrs \\clbrdrl\\brdrs \\clbrdrb\\brdrs ");
  Lines.Add("\\pard\\intbl");
  for (const TRTFColumn& column : Columns)
    Lines.Add("{\\plain \\f1 \\b " + RtfEscape(FieldNameOf(column)) + "}\\cell \\pard \\intbl ");
  Lines.Add("\\row");
}

void TRTFTable::WriteDataRow() {
  Lines.Add("\\trowd \\trql\\trgaph88 \\trkeep");
  // No top border here: the bottom border of the row above draws that line.
  WriteCells(*this, "\\clbrdrl\\brdrs \\clbrdrb\\brdrs ");
  Lines.Add("\\pard\\intbl");
  for (const TRTFColumn& column : Columns)
    Lines.Add("{\\plain \\f1 " + RtfEscape(FieldTextOf(column)) + "}\\cell \\pard \\intbl ");
  Lines.Add("\\row");
}

void TRTFTable::EndTable() { Lines.Add("\\pard "); }

// ---------------------------------------------------------------- locale

namespace {

std::function<std::string()>& MeasureSource() {
  static std::function<std::string()> source;
  return source;
}

// The system's answer: glibc numbers the systems 1 (metric) and 2 (US); the item here
// is "1" for the US system and "0" for metric.
std::string SystemMeasure() {
  locale_t locale = ::newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return "0";
  const char* value = ::nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
  // The item is a raw byte, so it is compared with the number 2, not the character '2'.
  const bool us = value != nullptr && value[0] == 2;
  ::freelocale(locale);
  return us ? "1" : "0";
}

}  // namespace

std::string LocaleMeasure() {
  // An installed source replaces the system's answer; setting an empty one brings the system back.
  std::string item = MeasureSource() ? MeasureSource()() : SystemMeasure();
  return item.substr(0, 3);
}

std::function<std::string()> SetLocaleMeasureSource(std::function<std::string()> source) {
  std::function<std::string()> previous = std::move(MeasureSource());
  MeasureSource() = std::move(source);
  return previous;
}

// ---------------------------------------------------------------- TRTFFile

TRTFFile::TRTFFile(int PixelsPerInch)
    : TwipsPerPixel(Round(1440.0 / (PixelsPerInch > 0 ? PixelsPerInch : 96))) {}

void TRTFFile::PageSetup() {
  TPageSetupDialog dialog;
  int measure = 0;
  try {
    // stoi throws on text that does not begin with a number; that counts as metric.
    measure = std::stoi(LocaleMeasure());
  } catch (const std::exception&) {
    measure = 0;
  }
  dialog.ThousandthsOfInch = measure == 1;
  if (Dialogs().ShowModal(dialog) != mrOk) return;
  if (!ApplyPageSetup(dialog))
    MessageDlg("The page setup leaves no room for the table; the previous page is kept.", mtWarning, {mbOK});
}

bool TRTFFile::ApplyPageSetup(const TPageSetupDialog& Page) {
  // 1000 thousandths of an inch and 2540 hundredths of a millimetre both give 1440 twips. An A4
  // width of 21000 hundredths gives about 11905.5, rounded to 11906.
  const double divisor = Page.ThousandthsOfInch ? 100.0 : 254.0;
  const auto twips = [divisor](std::int32_t value) { return Round(value * 144.0 / divisor); };
  const std::int32_t width = twips(Page.PaperWidth), height = twips(Page.PaperHeight);
  const std::int32_t left = twips(Page.MarginLeft), right = twips(Page.MarginRight);
  const std::int32_t top = twips(Page.MarginTop), bottom = twips(Page.MarginBottom);
  // The checks come before the first field is set, so a refused page leaves the previous one
  // whole.
  if (left < 0 || right < 0 || top < 0 || bottom < 0 || width - left - right <= 0 || height - top - bottom <= 0)
    return false;
  Landscape = Page.PaperWidth > Page.PaperHeight;
  PaperWidth = width;
  PaperHeight = height;
  MarginLeft = left;
  MarginRight = right;
  MarginTop = top;
  MarginBottom = bottom;
  return true;
}

void TRTFFile::SplitColumns() {
  Tables.clear();
  if (Grid == nullptr || Grid->Columns.empty()) return;
  const std::int32_t avail = PaperWidth - MarginLeft - MarginRight;
  std::int32_t x = 0;
  Tables.push_back(std::make_unique<TRTFTable>());
  for (std::size_t i = 0; i < Grid->Columns.size();) {
    const TRTFColumn& column = Grid->Columns[i];
    if (column.Field != nullptr && column.Field->IsBlob()) {
      ++i;
      continue;
    }
    // At 15 twips per pixel and a padding of 60, a column of 100 pixels starting at 0 ends at
    // 1560, where the next one starts.
    const std::int32_t right = x + column.Width * TwipsPerPixel + CellPadding;
    if (right <= avail) {
      Tables.back()->AddColumn(column, right);
      x = right;
      ++i;
    } else if (x == 0) {
      // Wider than the page on its own: it fills the page and the next column opens a
      // new table.
      Tables.back()->AddColumn(column, avail);
      // A start beyond avail makes the next column fail the fit test with x not 0, which opens the
      // new table.
      x = avail + 100;
      ++i;
    } else {
      // The index is not advanced: the same column is tried again at x 0, where it either fits or
      // fills the page, so the loop moves on.
      x = 0;
      Tables.push_back(std::make_unique<TRTFTable>());
    }
  }
  // A group of blob columns only has nothing to show.
  std::erase_if(Tables, [](const std::unique_ptr<TRTFTable>& t) { return t->Columns.empty(); });
}

void TRTFFile::WriteGrid() {
  if (Grid == nullptr || Grid->DataSet == nullptr) return;
  DataSet = Grid->DataSet;
  if (Title.empty()) Title = DataSet->Name();
  if (Grid->FontSize > 0) TwipsPerPixel = Round(TwipsPerPixel * (10.0 / Grid->FontSize));
  const std::int64_t product = static_cast<std::int64_t>(Grid->HashWidth) * TwipsPerPixel * 30;
  CellPadding = Round(product * 0.125);
  // Has to follow the scale and the padding, since the column edges are computed from both.
  SplitColumns();

  TStringList lines;
  lines.Add("{\\rtf1\\ansi \\deff0{\\fonttbl");
  lines.Add("{\\f0\\froman Times New Roman;}{\\f1\\froman Times New Roman;}{\\f2\\fswiss Arial;}}");
  lines.Add("{\\colortbl\\red0\\green0\\blue0;}");
  lines.Add("{\\stylesheet{\\fs20 \\snext0 Normal;}}");
  lines.Add("{\\info{\\title " + RtfEscape(FileName) + "}}");
  lines.Add("\\paperw" + std::to_string(PaperWidth) + "\\paperh" + std::to_string(PaperHeight));
  lines.Add("\\margl" + std::to_string(MarginLeft) + "\\margr" + std::to_string(MarginRight) + "\\margt" +
            std::to_string(MarginTop) + "\\margb" + std::to_string(MarginBottom));
  if (Landscape) lines.Add("\\landscape");
  lines.Add("\\widowctrl\\hyphhotz200\\ftnbj\\ftnrestart \\pard \\sl0 ");
  lines.Add("{\\plain }\\sectd \\headery720\\footery720\\endnhere");
  lines.Add("{\\header \\pard \\qc\\sl0 ");
  lines.Add("{\\plain \\b\\f2 " + RtfEscape(Title) + " \\par}}");
  lines.Add("{\\footer \\pard \\qc\\sl0 {\\plain \\f2 \\chpgn \\par}}");
  lines.Add("");

  for (auto& table : Tables) {
    table->ShowTitles = true;
    table->WriteHeaderRow();
  }
  DataSet->First();
  while (!DataSet->Eof()) {
    // One pass over the dataset feeds all tables. Each gathers its own lines, because the tables
    // stand one after another in the document.
    for (auto& table : Tables) table->WriteDataRow();
    DataSet->Next();
  }
  for (auto& table : Tables) table->EndTable();
  for (std::size_t i = 0; i < Tables.size(); ++i) {
    lines.AddStrings(Tables[i]->Lines);
    // A page break parts one table from the next; the last is followed by an empty line instead.
    lines.Add(i + 1 < Tables.size() ? "\\page \\par" : "");
  }
  lines.Add("}");
  SaveDocument(lines);
}

void TRTFFile::SaveDocument(const TStringList& Lines) {
  try {
    std::string text;
    for (int i = 0; i < Lines.Count(); ++i) {
      text += Lines[i];
      text += "\r\n";
    }
    TReplacingFile file(FileName);
    file.Append(text);
    file.Commit();
  } catch (const std::exception&) {
    // Failures in building, writing or committing all end in this one message, and the launch
    // below is not reached.
    throw Exception("Not able to create a table output file " + FileName +
                    ". Check the file is not already opened by a word processor");
  }
  if (!AutoLaunch) return;
  // A missing program for RTF files is not this writer's concern: the result is ignored.
  if (LaunchToPrinter)
    Shell().ShellExecute(0, "print", FileName, "", "", SW_HIDE);
  else
    Shell().ShellExecute(0, "open", FileName, "", "", SW_SHOWNORMAL);
}
