// The preview window's save and load of reports.
#include "app/report/PreviewFiles.h"

#include <filesystem>

#include "platform/report/QRExport.h"
#include "platform/report/QRPrinter.h"

// Turns a dialog's filter index into a native save or a run through an export filter, and loads a
// report only after checking that its file exists.
void SaveReportAs(const TQRPrinter& printer, const std::string& fileName, int filterIndex) {
  if (filterIndex == 1) {
    printer.Save(fileName);
    return;
  }
  const auto& classes = ExportFilterClasses();
  // Index 2 means classes[0]; 0 and negative indexes are refused here too.
  if (filterIndex < 2 || filterIndex - 2 >= static_cast<int>(classes.size())) {
    throw EQRError("There is no export filter number " + std::to_string(filterIndex));
  }
  const std::unique_ptr<TQRExportFilter> filter = classes[static_cast<std::size_t>(filterIndex - 2)].Create(fileName);
  printer.ExportToFilter(*filter);
}

bool LoadReportIfExists(TQRPrinter& printer, const std::string& fileName) {
  std::error_code error;
  // The error_code overload makes a failed lookup count as not found instead of throwing.
  if (!std::filesystem::is_regular_file(fileName, error)) return false;
  printer.Load(fileName);
  return true;
}
