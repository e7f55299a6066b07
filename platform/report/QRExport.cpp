// The export filter registry and the spreadsheet filter.
#include "platform/report/QRExport.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/core/FileStream.h"

namespace {

// Keeps the program's list of export filter classes and turns the texts of a report into a
// one-sheet BIFF worksheet. The list is a static inside a function, so it exists by the first
// registration, even one made during static initialisation. The spreadsheet filter gathers texts
// between NewPage and EndPage; EndPage then gives them rows and files them by horizontal anchor.
// Columns can be numbered only when the anchors of the whole report are known, so Worksheet does
// that, and Finish writes the result.
std::vector<TQRExportFilterClass>& Registry() {
  static std::vector<TQRExportFilterClass> registry;
  return registry;
}

// The horizontal point a text is aligned on: its left edge, centre or right edge.
std::int32_t Anchor(const TQRTextItem& text) {
  // Right-aligned texts of different widths share a column this way: X 1000 with width 500 and X
  // 1200 with width 300 both give 1500.
  switch (text.Alignment) {
    case taCenter:
      return text.X + text.Width / 2;
    case taRightJustify:
      return text.X + text.Width;
    default:
      return text.X;
  }
}

class BiffWriter {
 public:
  void Record(std::uint16_t type, const std::vector<std::uint8_t>& body) {
    U16(out, type);
    U16(out, static_cast<std::uint16_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  static void U16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  std::vector<std::uint8_t> out;
};

}  // namespace

void RegisterExportFilter(const TQRExportFilterClass& filterClass) {
  auto& registry = Registry();
  for (TQRExportFilterClass& known : registry) {
    // The comparison is exact, so "XLS" and "xls" would be two entries.
    if (known.Extension == filterClass.Extension) {
      known = filterClass;
      return;
    }
  }
  registry.push_back(filterClass);
}

const std::vector<TQRExportFilterClass>& ExportFilterClasses() { return Registry(); }

std::string ExportFilterDialogFilter() {
  std::string filter = "Report file (*.QRP)|*.QRP";
  for (const TQRExportFilterClass& c : Registry()) {
    filter += "|" + c.Description + " (*." + c.Extension + ")|*." + c.Extension;
  }
  return filter;
}

void TQRXLSFilter::NewPage(const TQRPage&) { pageTexts_.clear(); }

void TQRXLSFilter::TextOut(const TQRTextItem& text) { pageTexts_.push_back(text); }

void TQRXLSFilter::EndPage() {
  // The distinct lines of the page, top to bottom, become the next rows.
  std::set<std::int32_t> lines;
  // Goes before the lines are gathered, so that a line of empty texts takes no row, and an empty
  // Text below can only mean a new cell.
  std::erase_if(pageTexts_, [](const TQRTextItem& text) { return text.Text.empty(); });
  for (const TQRTextItem& text : pageTexts_) lines.insert(text.Y);
  std::map<std::int32_t, int> rowOf;
  // The set runs in ascending Y and nextRow_ carries on over the pages: Y 500 and 1200 on the
  // first page become rows 0 and 1, and Y 500 on the next page becomes row 2.
  for (std::int32_t y : lines) rowOf[y] = nextRow_++;
  for (const TQRTextItem& text : pageTexts_) {
    Cell& cell = rows_[rowOf[text.Y]][Anchor(text)];
    if (cell.Text.empty()) {
      cell = {text.Text, text.IsNumber, text.Number};
    } else {
      // Two texts on one spot of a line share the cell.
      cell.Text += " " + text.Text;
      cell.IsNumber = false;
    }
  }
  pageTexts_.clear();
}

std::vector<std::uint8_t> TQRXLSFilter::Worksheet() const {
  std::set<std::int32_t> anchors;
  for (const auto& [row, cells] : rows_) {
    for (const auto& [anchor, cell] : cells) anchors.insert(anchor);
  }
  // Checked before row and column numbers are narrowed to 16 bits below.
  if (nextRow_ > kMaxRows || static_cast<int>(anchors.size()) > kMaxColumns) {
    throw EQRError("The report is too large for a spreadsheet (" + std::to_string(nextRow_) + " rows, " +
                   std::to_string(anchors.size()) + " columns)");
  }
  std::map<std::int32_t, std::uint16_t> columnOf;
  // The right side is evaluated before columnOf[anchor] adds its entry, so the columns count from
  // 0, left to right.
  for (std::int32_t anchor : anchors) columnOf[anchor] = static_cast<std::uint16_t>(columnOf.size());

  BiffWriter w;
  std::vector<std::uint8_t> b;
  BiffWriter::U16(b, 0x0002);  // version
  BiffWriter::U16(b, 0x0010);  // worksheet
  w.Record(0x0009, b);         // BOF
  b.clear();
  BiffWriter::U16(b, 1252);
  w.Record(0x0042, b);  // CODEPAGE
  b.clear();
  BiffWriter::U16(b, 0);
  // A full sheet of 65536 rows would wrap to 0 in 16 bits, hence the cap.
  BiffWriter::U16(b, static_cast<std::uint16_t>(std::min(nextRow_, 0xFFFF)));
  BiffWriter::U16(b, 0);
  BiffWriter::U16(b, static_cast<std::uint16_t>(columnOf.size()));
  w.Record(0x0000, b);  // DIMENSIONS
  for (const auto& [row, cells] : rows_) {
    for (const auto& [anchor, cell] : cells) {
      b.clear();
      BiffWriter::U16(b, static_cast<std::uint16_t>(row));
      BiffWriter::U16(b, columnOf[anchor]);
      b.insert(b.end(), {0, 0, 0});  // cell attributes
      if (cell.IsNumber) {
        std::uint8_t bits[8];
        std::memcpy(bits, &cell.Number, 8);
        b.insert(b.end(), bits, bits + 8);
        w.Record(0x0003, b);  // NUMBER
      } else {
        // The length is stored in one byte: uncapped, 300 would be written as 44 with 300 bytes
        // after it.
        const std::size_t n = std::min<std::size_t>(cell.Text.size(), 255);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), cell.Text.begin(), cell.Text.begin() + static_cast<std::ptrdiff_t>(n));
        w.Record(0x0004, b);  // LABEL
      }
    }
  }
  w.Record(0x000A, {});  // EOF
  return std::move(w.out);
}

void TQRXLSFilter::Finish() {
  // Built before the file is opened, so a report that is too large raises its error without
  // creating a file.
  const std::vector<std::uint8_t> bytes = Worksheet();
  TFileStream file(FileName(), fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TQRExcelFilter::TQRExcelFilter(TComponent* owner) : TComponent(owner) {
  // The entry holds nothing of this component, so it stays usable after the component is gone; a
  // second component just replaces it.
  RegisterExportFilter({"Excel spreadsheet", "XLS",
                        [](const std::string& fileName) { return std::make_unique<TQRXLSFilter>(fileName); }});
}
