// The report form of the table window's print command: never shown itself, it holds the
// print layout (report/QRPrintLayout.h) and feeds it the columns and fonts of a table
// window's grid. Its report's preview opens the preview window (qlPrev.h), owned by this
// form, so the preview goes when the form goes; closing the owner closes the preview.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/report/QRPrintLayout.h"

class TDBGrid;
class TDataSet;
class TForm2;
class TQRPrinter;

// The grid's columns (field name and pixel width, in grid order) and its two fonts, as
// the layout takes them.
TReportGrid ReportGridOf(TDBGrid& grid);

class TQRPrintForm : public QWidget {
 public:
  // The form and its designed report; owner is the table window (freed with it).
  explicit TQRPrintForm(QWidget* owner = nullptr);
  // Closes and frees a preview window still open, then the report.
  ~TQRPrintForm() override;

  // The layout and its designed report.
  TQRPrintLayout Layout;
  TQuickRep* QuickRep1;

  // Lays the report out afresh for DataSet as Grid shows it, titled Title (see
  // TQRPrintLayout::SetupReport; Spare has no effect).
  void SetupReport(TDataSet* DataSet, TDBGrid* Grid, const std::string& Title, bool FramedRows, bool Spare);
  // Runs the report into the spreadsheet file FileName.
  void ExportToExcel(const std::string& FileName);
  // The report's preview event: opens the preview window on printer, owned by this form.
  void QuickRep1Preview(TQRPrinter* printer);
  // The preview window opened last and still there, or null.
  TForm2* Preview() const;

 protected:
  // A preview closes with the window that owns this form.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The preview windows this form owns, oldest first.
  std::vector<TForm2*> Previews() const;
};
