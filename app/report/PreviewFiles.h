// What the preview window's save and load buttons do with the report printer, without
// the window and its file dialogs: save the pages as a report file or through one of
// the registered export filters, chosen by the save dialog's filter index, and load a
// report file when it exists.
#pragma once

#include <string>

class TQRPrinter;

// The message of a load whose file does not exist.
inline constexpr const char* kReportFileNotFound = "File not found";

// Saves printer's pages to fileName: filter index 1 (the report file, first in
// ExportFilterDialogFilter) as a report file; index k >= 2 through a filter of the
// registered export filter class k - 2. Raises EQRError for an index that names no
// filter, and the stream errors when the file cannot be written.
void SaveReportAs(const TQRPrinter& printer, const std::string& fileName, int filterIndex);

// Loads the report file fileName into printer and returns true; returns false and
// leaves printer as it was when there is no such file. A damaged file raises EQRError
// (printer unchanged).
bool LoadReportIfExists(TQRPrinter& printer, const std::string& fileName);
