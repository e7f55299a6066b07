// The printer as a text file: lines written to it are printed one under the other in a
// fixed-pitch font, a new page begun when one is full, tabs set every eight columns.
// The class library's way for a program to print plain lines; here over a QPrinter, so
// the lines reach the native printer or, in tests, a PDF file.
//
// TPrintDialog is the print dialog through which the user confirms printing; it is
// shown through the dialog service, so tests answer it (and point its printer at a PDF
// file) without a screen.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <memory>
#include <string>

#include "platform/gui/ModalForm.h"

// Text of the failure to begin printing.
inline constexpr const char* SPrinterNotOpened = "Unable to open the printer";

class TPrinterTextFile {
 public:
  // REQUIRES printer to outlive the file.
  explicit TPrinterTextFile(QPrinter& printer) : printer_(printer) {}
  // Closes the file when it is still open.
  ~TPrinterTextFile();
  TPrinterTextFile(const TPrinterTextFile&) = delete;
  TPrinterTextFile& operator=(const TPrinterTextFile&) = delete;

  // Begins the print job on the first page. Raises Exception SPrinterNotOpened when the
  // printer cannot be opened.
  void Rewrite();
  // Prints line (Windows-1252) on the next line, on a new page when this one is full.
  // REQUIRES an open file.
  void WriteLn(const std::string& line);
  // Ends the print job; nothing when the file is not open.
  void CloseFile();
  bool IsOpen() const { return painter_ != nullptr; }

 private:
  QPrinter& printer_;
  std::unique_ptr<QPainter> painter_;
  int lineHeight_ = 0;
  int ascent_ = 0;
  int y_ = 0;
  int pageBottom_ = 0;
};

// The print dialog over one printer of its own.
class TPrintDialog : public TModalForm {
 public:
  TPrintDialog() : printer_(QPrinter::HighResolution) {}
  QPrinter& Printer() { return printer_; }
  std::string FormName() const override { return "PrintDialog1"; }
  // The Qt print dialog; mrOk when the user confirmed it.
  TModalResult ExecuteModal() override;

 private:
  QPrinter printer_;
};
