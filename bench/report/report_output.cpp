// report_output: the cost of the table window's report on a table of 12 columns laid
// out in two band rows, against a plain scan of the same table through the dataset that
// reads the display text of every field (the least any report of the table must do).
//
// For each record count (default 10^4) it creates and fills an engine table and times:
//   scan         First/Next over the dataset, every field's display text read
//   first page   from the start of the run until its first page is finished
//   all pages    the whole run, every page made
//   pdf          the pages drawn into a PDF file through the Qt printer
//   file         the pages saved to a report file and loaded again
//   spreadsheet  the report run into the spreadsheet filter and written
// Each is the best of three runs, shown with its multiple of the scan.
//
// Usage: report_output [record count ...]
#include <QGuiApplication>
#include <QPrinter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report/QRPrintLayout.h"
#include "bench/BenchSupport.h"
#include "component/Sandrovel.h"
#include "platform/db/Field.h"
#include "platform/report/QRPainter.h"
#include "platform/report/QRReportFile.h"

namespace {

using bench::FieldDesign;
using bench::RecordImage;

const std::vector<FieldDesign> kDesign = {{"Id", 'I', 0},     {"Name", 'S', 20},   {"City", 'S', 16},
                                          {"Amount", 'F', 0}, {"Qty", 'I', 0},     {"Price", 'C', 0},
                                          {"Code", 'S', 8},   {"Ratio", 'F', 0},   {"Count", 'I', 0},
                                          {"Street", 'S', 24}, {"Zip", 'S', 6},    {"Score", 'F', 0}};

void Fill(int i, RecordImage& image) {
  image.PutInt(0, i);
  image.PutText(1, "Name " + std::to_string(i));
  image.PutText(2, "City " + std::to_string(i % 97));
  image.PutDouble(3, i * 1.5);
  image.PutInt(4, i % 1000);
  image.PutDouble(5, i * 0.25);
  image.PutText(6, "C" + std::to_string(i % 5000));
  image.PutDouble(7, 1.0 / (i + 1));
  image.PutInt(8, i * 7);
  image.PutText(9, std::to_string(i % 300) + " Main Street");
  image.PutText(10, std::to_string(10000 + i % 89999));
  image.PutDouble(11, (i % 100) / 3.0);
}

void Report(double seconds, double scan, const char* what) {
  std::printf("  %-12s %9.3f s  %7.1f x scan\n", what, seconds, scan > 0 ? seconds / scan : 0.0);
}

int Run(const std::string& dir, int count) {
  const std::string table = dir + "/report" + std::to_string(count) + ".svi";
  if (!bench::CreateTable(table, kDesign, {{"", {0}}}, count, Fill)) return 1;
  TSandrovel ds;
  ds.SetTableName(table);
  ds.Open();

  TReportGrid grid;
  for (const FieldDesign& f : kDesign) grid.Columns.push_back({f.Name, 80});
  grid.Font.SetPixelHeight(13);
  grid.TitleFont = grid.Font;
  TQRPrintLayout layout;
  layout.SetupReport(&ds, grid, "report.svi", false, false);
  std::printf("%d records, %zu band rows\n", count, layout.ReportBands.size() / 2);

  std::size_t checksum = 0;
  const double scan = bench::BestOf3([&] {
    for (ds.First(); !ds.Eof(); ds.Next()) {
      for (int f = 0; f < ds.FieldCount(); ++f) checksum += ds.Fields()[f]->DisplayText().size();
    }
  });
  Report(scan, scan, "scan");

  using Clock = std::chrono::steady_clock;
  double firstPage = 1e9;
  TQRPrinter printer;
  const double allPages = bench::BestOf3([&] {
    const Clock::time_point start = Clock::now();
    bool seen = false;
    printer.OnPageAvailable = [&](int) {
      if (seen) return;
      seen = true;
      firstPage = std::min(firstPage, std::chrono::duration<double>(Clock::now() - start).count());
    };
    layout.QuickRep1->Prepare(printer);
  });
  printer.OnPageAvailable = nullptr;
  Report(firstPage, scan, "first page");
  Report(allPages, scan, "all pages");
  std::printf("  (%d pages)\n", printer.PageCount());

  const std::string pdf = dir + "/report.pdf";
  Report(bench::BestOf3([&] {
           QPrinter qprinter(QPrinter::HighResolution);
           qprinter.setOutputFormat(QPrinter::PdfFormat);
           qprinter.setOutputFileName(QString::fromStdString(pdf));
           PrintReportPages(qprinter, printer.Pages());
         }),
         scan, "pdf");

  const std::string file = dir + "/report.QRP";
  Report(bench::BestOf3([&] {
           printer.Save(file);
           TQRPrinter loaded;
           loaded.Load(file);
           if (loaded.PageCount() != printer.PageCount()) std::abort();
         }),
         scan, "file");

  try {
    Report(bench::BestOf3([&] { layout.ExportToExcel(dir + "/report.xls"); }), scan, "spreadsheet");
  } catch (const EQRError& e) {
    std::printf("  %-12s %s\n", "spreadsheet", e.what());
  }
  std::printf("  (pdf %.1f MB, report file %.1f MB, checksum %zu)\n",
              std::filesystem::file_size(pdf) / 1e6, std::filesystem::file_size(file) / 1e6, checksum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  std::vector<int> counts = argc > 1 ? bench::RecordCounts(argc, argv) : std::vector<int>{10000};
  const std::string dir = sv_test::MakeTempDir("svreport");
  if (dir.empty()) return 1;
  int status = 0;
  for (int count : counts) status |= Run(dir, count);
  std::filesystem::remove_all(dir);
  return status;
}
