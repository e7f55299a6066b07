// Export filters: the formats besides the report file that a report's pages can be
// written in, and the registry of them that the preview's save dialog lists.
//
// A filter receives the texts of the pages in order (Start, then per page NewPage,
// TextOut for each text, EndPage, and Finish) and writes its file. The spreadsheet
// filter (TQRXLSFilter) writes the old Excel worksheet format (BIFF, a single sheet): each
// distinct text line of a page becomes a row, each distinct text position across the
// report a column; texts that show numbers are written as numbers, the others as text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/report/QRPageList.h"

class TQRExportFilter {
 public:
  explicit TQRExportFilter(std::string fileName) : fileName_(std::move(fileName)) {}
  virtual ~TQRExportFilter() = default;
  const std::string& FileName() const { return fileName_; }

  virtual void Start() {}
  virtual void NewPage(const TQRPage& page) { (void)page; }
  virtual void TextOut(const TQRTextItem& text) = 0;
  virtual void EndPage() {}
  // Writes the file. Raises the stream errors when it cannot be written.
  virtual void Finish() = 0;

 private:
  std::string fileName_;
};

// A registered filter class: what the save dialog shows and how to make one.
struct TQRExportFilterClass {
  std::string Description;  // "Excel spreadsheet"
  std::string Extension;    // "XLS"
  std::function<std::unique_ptr<TQRExportFilter>(const std::string& fileName)> Create;
};

// Adds a filter class (one with the same extension is replaced in its place).
void RegisterExportFilter(const TQRExportFilterClass& filterClass);
// The registered filter classes, in the order they were first registered.
const std::vector<TQRExportFilterClass>& ExportFilterClasses();
// The filter string of a save dialog: the report file first, then one entry per
// registered filter: "Report file (*.QRP)|*.QRP|Excel spreadsheet (*.XLS)|*.XLS".
std::string ExportFilterDialogFilter();

// The spreadsheet filter.
class TQRXLSFilter : public TQRExportFilter {
 public:
  using TQRExportFilter::TQRExportFilter;
  // The largest sheet the format holds.
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;

  void NewPage(const TQRPage& page) override;
  void TextOut(const TQRTextItem& text) override;
  void EndPage() override;
  // Raises EQRError when the cells do not fit in one sheet.
  void Finish() override;

  // The bytes of the worksheet for the cells gathered (Finish writes them).
  std::vector<std::uint8_t> Worksheet() const;

 private:
  struct Cell {
    std::string Text;
    bool IsNumber = false;
    double Number = 0;
  };
  std::vector<TQRTextItem> pageTexts_;
  // Rows (first: row index) of cells keyed by their text's horizontal anchor.
  std::map<int, std::map<std::int32_t, Cell>> rows_;
  int nextRow_ = 0;
};

// The component that makes the spreadsheet filter known to the registry.
class TQRExcelFilter : public TComponent {
 public:
  explicit TQRExcelFilter(TComponent* owner = nullptr);
};
