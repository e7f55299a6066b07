// Renders a table window's grid to a PNG, so that the look of the data-aware controls
// can be reviewed by a person and not only their behaviour tested.
//
//   svgridshot <out.png> [<table.svi>] [--page-down N]
//
// With a table path the table is opened as it is; without one a sample table of
// 10,000 records is made in a temporary folder (through the engine's table creation)
// and removed afterwards. The window holds what a table window shows: the navigator
// on top and the grid below, the grid with default drawing off and the owner-draw
// handler that stretches graphic fields over their cells and draws every other cell
// the default way with the focus rectangle. --page-down presses Page Down N times in
// the grid before the picture is taken. Runs without a screen with
// QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "component/Sandrovel.h"
#include "engine/common/SVcomm.h"
#include "engine/include/sandrovel.h"
#include "platform/core/DateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/DBNavigator.h"
#include "platform/gui/GridView.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

namespace {

// Creates the sample table's file set; "" or the engine's failure text.
std::string CreateSampleTable(const std::string& path) {
  sv_test::TableDesign design;
  design.Field("CustNo", 'I').Field("Company", 'S', 30).Field("City", 'S', 20).Field("Balance", 'C');
  design.Field("Rating", 'F').Field("Active", 'B').Field("Since", 'D').Index("", {0});
  return sv_test::CreateTable(path, design);
}

void FillSampleTable(TSandrovel& ds) {
  // Windows-1252 text on purpose: the accented letters must show as such.
  const char* companies[] = {"Caf\xe9 du Nord", "M\xfcller & S\xf6hne", "Blue Heron Supply", "Aster Tools",
                             "Ni\xf1o Imports",  "Quayside Marine",    "Lumen Optics",      "Harrow & Vale"};
  const char* cities[] = {"Li\xe8ge", "K\xf6ln", "Portland", "Leeds", "M\xe1laga", "Bergen", "Turku", "York"};
  ds.DisableControls();
  for (int i = 1; i <= 10000; ++i) {
    ds.AppendRecord({Variant(1000 + i), Variant(std::string(companies[i % 8]) + " " + std::to_string(i)),
                     Variant(cities[(i * 3) % 8]), Variant((i * 37 % 100000) / 100.0), Variant((i % 50) / 10.0),
                     Variant(i % 3 != 0), Variant::FromDateTime(EncodeDate(1990 + i % 30, 1 + i % 12, 1 + i % 28))});
  }
  ds.First();
  ds.EnableControls();
}

// The table window's cell drawing: graphic fields stretched over the cell, every other
// cell drawn the default way with the focus rectangle on the focused cell.
void DrawCell(TDBGrid* grid, QPainter& painter, const QRect& rect, int dataCol, TColumn* column,
              TGridDrawState state) {
  TField* field = column->Field();
  if (field != nullptr && field->DataType() == ftGraphic) {
    QImage picture;
    const std::string bytes = field->AsString();
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    painter.fillRect(rect, grid->palette().base());
    if (!picture.isNull()) painter.drawImage(rect, picture);
    return;
  }
  grid->DefaultDrawColumnCell(painter, rect, dataCol, column, state);
  if (state.Contains(gdFocused)) grid->DrawFocusRect(painter, rect);
}

int Run(const std::string& out, std::string table, int pageDowns) {
  std::unique_ptr<sv_test::TempDir> scratch;
  if (table.empty()) {
    try {
      scratch = std::make_unique<sv_test::TempDir>("svgridshot");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "svgridshot: %s\n", e.what());
      return 1;
    }
    table = *scratch / "customer.svi";
    if (const std::string failure = CreateSampleTable(table); !failure.empty()) {
      std::fprintf(stderr, "svgridshot: %s\n", failure.c_str());
      return 1;
    }
  }

  int status = 0;
  try {
    TSandrovel ds;
    ds.SetTableName(table);
    ds.Open();
    if (scratch) FillSampleTable(ds);
    TDataSource source;
    source.SetDataSet(&ds);

    QWidget window;
    window.setWindowTitle(QString::fromStdString(std::filesystem::path(table).filename().string()));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* nav = new TDBNavigator(&window);
    nav->SetDataSource(&source);
    auto* grid = new TDBGrid(&window);
    grid->DefaultDrawing = false;
    grid->OnDrawColumnCell = DrawCell;
    QFont title = grid->TitleFont();
    title.setBold(true);
    grid->SetTitleFont(title);
    layout->addWidget(nav);
    layout->addWidget(grid, 1);
    window.resize(720, 360);
    grid->SetDataSource(&source);
    window.show();
    grid->setFocus();
    for (int i = 0; i < pageDowns; ++i) {
      QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QCoreApplication::sendEvent(grid->View(), &pageDown);
    }
    QApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(out), "PNG")) {
      std::fprintf(stderr, "svgridshot: cannot write %s\n", out.c_str());
      status = 1;
    } else {
      std::printf("%s: %d records, current record %d\n", out.c_str(), ds.RecordCount(), ds.RecNo());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "svgridshot: %s\n", e.what());
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::string table;
  int pageDowns = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--page-down" && i + 1 < argc) {
      pageDowns = std::atoi(argv[++i]);
    } else if (out.empty()) {
      out = arg;
    } else if (table.empty()) {
      table = arg;
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty() || pageDowns < 0) {
    std::fprintf(stderr, "usage: svgridshot <out.png> [<table.svi>] [--page-down N]\n");
    return 2;
  }
  QApplication app(argc, argv);
  return Run(out, table, pageDowns);
}
