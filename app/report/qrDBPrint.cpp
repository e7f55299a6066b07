// The report form: the grid handed to the layout, and the preview window opened from
// the report's preview.
#include "app/report/qrDBPrint.h"

#include <QEvent>

#include "app/report/qlPrev.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridColumn.h"
#include "platform/gui/GridColumns.h"
#include "platform/report/QRPainter.h"

TReportGrid ReportGridOf(TDBGrid& grid) {
  TReportGrid result;
  for (int i = 0; i < grid.Columns().Count(); ++i) {
    result.Columns.push_back({grid.Columns()[i]->FieldName(), grid.Columns()[i]->Width()});
  }
  result.Font = ReportFontOf(grid.Font());
  result.TitleFont = ReportFontOf(grid.TitleFont());
  return result;
}

TQRPrintForm::TQRPrintForm(QWidget* owner) : QWidget(owner), QuickRep1(Layout.QuickRep1) {
  setObjectName(QStringLiteral("QRPrintForm"));
  hide();
  QuickRep1->OnPreview = [this](TQRPrinter* printer) { QuickRep1Preview(printer); };
  if (owner != nullptr) owner->installEventFilter(this);
}

bool TQRPrintForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Close) {
    for (TForm2* preview : Previews()) preview->close();
  }
  return QWidget::eventFilter(watched, event);
}

TQRPrintForm::~TQRPrintForm() {
  // A preview shows the report's printer, which goes with the layout: the windows go
  // first.
  for (TForm2* preview : Previews()) delete preview;
}

void TQRPrintForm::SetupReport(TDataSet* DataSet, TDBGrid* Grid, const std::string& Title, bool FramedRows,
                               bool Spare) {
  Layout.SetupReport(DataSet, ReportGridOf(*Grid), Title, FramedRows, Spare);
}

void TQRPrintForm::ExportToExcel(const std::string& FileName) { Layout.ExportToExcel(FileName); }

void TQRPrintForm::QuickRep1Preview(TQRPrinter* printer) {
  auto* preview = new TForm2(this, printer);
  preview->ShowPreview();
}

TForm2* TQRPrintForm::Preview() const {
  const std::vector<TForm2*> previews = Previews();
  return previews.empty() ? nullptr : previews.back();
}

std::vector<TForm2*> TQRPrintForm::Previews() const {
  // Picked out by their class: the form's other children are not preview windows.
  std::vector<TForm2*> previews;
  for (QObject* child : children()) {
    if (auto* preview = dynamic_cast<TForm2*>(child)) previews.push_back(preview);
  }
  return previews;
}
