// Printing from the table window and the main window: the preview window on a demo
// table (page status, page keys, progress panel, a screenshot in the build folder), its
// save and load of report files, the spreadsheet export behind its save dialog, printer
// setup and printing through the printer host, and the number texts of the grid and the
// report. A recording printer host stands in for the printer; its preview wait runs the
// test's checks while the window shows.
#include <QAction>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "AppTestSupport.h"
#include "app/table/Childwin.h"
#include "app/report/qlPrev.h"
#include "app/report/qrDBPrint.h"
#include "component/Sandrovel.h"
#include "platform/db/Field.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridView.h"
#include "platform/gui/StatusBar.h"
#include "platform/report/QRPreview.h"
#include "platform/report/QRPrinter.h"
#include "platform/report/QRTypes.h"
#include "platform/report/QtPrinterHost.h"
#include "tools/DemoTables.h"

namespace {

// The printer of the tests: remembers what it printed; its setup dialog is answered
// with A4 landscape; the preview wait runs whilePreviewing while the window shows.
class RecordingPrinterHost : public TQRPrinterHost {
 public:
  RecordingPrinterHost() : previous_(SetPrinterHost(this)) {}
  ~RecordingPrinterHost() override { SetPrinterHost(previous_); }

  TQROrientation Orientation() override { return orientation; }
  std::optional<int> DeviceModePaperSize() override { return paper; }
  bool Setup() override {
    ++setups;
    orientation = poLandscape;
    paper = 9;
    return true;
  }
  void PrintPages(const TQRPageList& pages, const std::string& title) override {
    printed.push_back(pages);
    (void)title;
  }
  void WaitWhilePreviewing(TQRPrinter& printer) override {
    ++previews;
    if (whilePreviewing) whilePreviewing(printer);
  }

  TQROrientation orientation = poPortrait;
  std::optional<int> paper;
  int setups = 0;
  int previews = 0;
  std::vector<TQRPageList> printed;
  std::function<void(TQRPrinter&)> whilePreviewing;

 private:
  TQRPrinterHost* previous_;
};

std::string PageStatusOf(TForm2* preview) { return preview->StatusBar->PanelText(1); }

class PreviewWindowTest : public AppWindowTest {
 protected:
  // The open preview window, as the running print's report form has it (null when no
  // report form or no preview is open).
  TForm2* Preview() {
    auto* form = dynamic_cast<TQRPrintForm*>(Main().findChild<QWidget*>(QStringLiteral("QRPrintForm")));
    return form != nullptr ? form->Preview() : nullptr;
  }
};

class ReportWindowTest : public PreviewWindowTest {
 protected:
  // The demo table customer (250 records) in a table window.
  TMDIChild* OpenCustomer() {
    MakeDemoTables(dir_.string());
    Main().resize(900, 600);
    Main().OpenTableWindow(PathOf("customer.svi"));
    return Main().TableWindows().back();
  }
  std::string PageStatus() { return PageStatusOf(Preview()); }

  RecordingPrinterHost host;
};

TEST_F(ReportWindowTest, PreviewOfADemoTablePagesThroughItsReport) {
  TMDIChild* child = OpenCustomer();
  bool shown = false;
  host.whilePreviewing = [&](TQRPrinter& printer) {
    TForm2* const preview = Preview();
    ASSERT_NE(preview, nullptr);
    shown = true;
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle().toStdString(), "Preview");
    EXPECT_EQ(preview->QRPrinter, &printer);
    EXPECT_TRUE(child->Sndvl->ControlsDisabled());
    const int pages = printer.PageCount();
    ASSERT_GT(pages, 2);
    const std::string last = "Page " + std::to_string(pages) + " of " + std::to_string(pages);
    EXPECT_EQ(PageStatus(), "Page 1 of " + std::to_string(pages));
    EXPECT_EQ(preview->StatusBar->PanelText(0), "");  // the run is over
    EXPECT_EQ(preview->LastProgress(), 100);
    EXPECT_TRUE(preview->ZoomToWidth->isChecked());

    // The page keys, each from the page the one before left.
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int page;  // 0: the last page
    };
    const Key keys[] = {{Qt::Key_PageUp, Qt::NoModifier, 1},     {Qt::Key_PageDown, Qt::NoModifier, 2},
                        {Qt::Key_PageDown, Qt::ControlModifier, 0}, {Qt::Key_PageDown, Qt::NoModifier, 0},
                        {Qt::Key_PageUp, Qt::NoModifier, -1},    {Qt::Key_Home, Qt::NoModifier, 1},
                        {Qt::Key_End, Qt::NoModifier, 0},        {Qt::Key_PageUp, Qt::ControlModifier, 1},
                        {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, 2}};
    for (const Key& k : keys) {
      QTest::keyClick(preview->QRPreview, k.key, k.modifiers);
      const int expected = k.page > 0 ? k.page : pages + k.page;
      EXPECT_EQ(preview->QRPreview->PageNumber(), expected) << k.key << " " << k.modifiers;
      EXPECT_EQ(PageStatus(), "Page " + std::to_string(expected) + " of " + std::to_string(pages));
    }
    // The buttons, kept within the pages.
    preview->FirstPage->click();
    preview->PrevPage->click();
    EXPECT_EQ(PageStatus(), "Page 1 of " + std::to_string(pages));
    preview->LastPage->click();
    preview->NextPage->click();
    EXPECT_EQ(PageStatus(), last);
    preview->FirstPage->click();

    // The zoom buttons, one pressed at a time; printer setup goes to the printer.
    preview->ZoomFit->click();
    EXPECT_EQ(preview->QRPreview->ZoomState(), zsFitPage);
    preview->Zoom100->click();
    EXPECT_EQ(preview->QRPreview->ZoomState(), zsCustom);
    EXPECT_EQ(preview->QRPreview->Zoom(), 100);
    EXPECT_FALSE(preview->ZoomFit->isChecked());
    preview->ZoomToWidth->click();
    EXPECT_EQ(preview->QRPreview->ZoomState(), zsFitWidth);
    preview->PrintSetup->click();
    EXPECT_EQ(host.setups, 1);

    // The page-status panel shows all of its text.
    auto* panel = preview->StatusBar->findChild<QLabel*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    Pump();
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    SaveShot(preview, "quellant_preview_customer");
    preview->ExitButton->click();
    EXPECT_TRUE(printer.PreviewClosed());
  };
  Main().PrintPreviewItem->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(host.previews, 1);
  EXPECT_EQ(Preview(), nullptr);  // freed with the report form
  EXPECT_FALSE(child->Sndvl->ControlsDisabled());
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ReportWindowTest, ProgressPanelShowsStepsOfFiveAndIsEmptiedAtTheEnds) {
  TMDIChild* child = OpenCustomer();
  host.whilePreviewing = [&](TQRPrinter&) {
    ASSERT_NE(Preview(), nullptr);
    // LastProgress stays from the run (100); a fresh window starts from 0.
    TForm2 fresh(nullptr, nullptr);
    struct Step {
      int percent;
      const char* panel;
    };
    for (const Step& s : {Step{0, ""}, Step{3, ""}, Step{5, "5%"}, Step{9, "5%"}, Step{10, "10%"}, Step{12, "10%"},
                          Step{100, ""}}) {
      fresh.QRPreviewProgressUpdate(s.percent);
      EXPECT_EQ(fresh.StatusBar->PanelText(0), s.panel) << s.percent;
    }
  };
  child->PrintTable(0);
}

TEST_F(ReportWindowTest, SavedReportLoadsWithItsPagesAndDisablesPrinterSetup) {
  TMDIChild* customer = OpenCustomer();
  const std::string file = PathOf("customer.QRP");
  TQRPageList saved;
  host.whilePreviewing = [&](TQRPrinter& printer) {
    TForm2* const preview = Preview();
    ASSERT_NE(preview, nullptr);
    saved = printer.Pages();
    dialogs_.AnswerOpen(file);
    preview->SaveReport->click();
    ASSERT_FALSE(dialogs_.opened.empty());
    const auto& asked = dialogs_.opened.back();
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ(asked.Title, "Save report");
    EXPECT_EQ(asked.DefaultExt, "QRP");
    EXPECT_EQ(asked.Filter.substr(asked.Filter.find('|') + 1, 6), "*.QRP|") << asked.Filter;  // the report file first
    EXPECT_NE(asked.Filter.find("*.XLS"), std::string::npos) << asked.Filter;
    // The second filter writes the pages through the spreadsheet export.
    dialogs_.AnswerOpen(PathOf("pages.xls"));
    dialogs_.AnswerFilterIndex(2);
    preview->SaveReport->click();
    std::ifstream xls(PathOf("pages.xls"), std::ios::binary);
    EXPECT_EQ(xls.get(), 0x09);  // a BIFF stream's BOF record
  };
  customer->PrintTable(0);
  ASSERT_TRUE(std::filesystem::exists(file));

  // A one-page report of another table shows the saved pages after loading them.
  Main().OpenTableWindow(MakeSampleTable("sample.svi"));
  TMDIChild* sample = Main().TableWindows().back();
  host.whilePreviewing = [&](TQRPrinter& printer) {
    TForm2* const preview = Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(PageStatus(), "Page 1 of 1");
    EXPECT_TRUE(preview->PrintSetup->isEnabled());
    dialogs_.AnswerOpen(file);
    preview->LoadReport->click();
    const auto& asked = dialogs_.opened.back();
    EXPECT_FALSE(asked.Save);
    EXPECT_EQ(asked.Title, "Load report");
    EXPECT_EQ(asked.Filter, "Report file (*.QRP)|*.QRP");
    EXPECT_TRUE(printer.Pages() == saved);
    EXPECT_EQ(PageStatus(), "Page 1 of " + std::to_string(saved.PageCount()));
    EXPECT_EQ(preview->QRPreview->PageNumber(), 1);
    EXPECT_FALSE(preview->PrintSetup->isEnabled());
    // Printing prints the loaded pages.
    preview->Print->click();
    ASSERT_EQ(host.printed.size(), 1u);
    EXPECT_TRUE(host.printed[0] == saved);
  };
  sample->PrintTable(0);
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(dialogs_.unanswered, 0);
}

TEST_F(ReportWindowTest, LoadThatFindsNoReportChangesNothing) {
  Main().OpenTableWindow(MakeSampleTable("sample.svi"));
  TMDIChild* sample = Main().TableWindows().back();
  {
    std::ofstream damaged(PathOf("damaged.QRP"), std::ios::binary);
    damaged << "not a report file at all";
  }
  struct Case {
    const char* name;
    std::optional<std::string> answer;  // empty: the dialog is cancelled
    std::vector<std::string> messages;
    bool refused;  // the load raises (the application shows its message)
  };
  const Case cases[] = {
      {"missing file", PathOf("nowhere.QRP"), {"File not found"}, false},
      {"cancelled", std::nullopt, {}, false},
      {"damaged file", PathOf("damaged.QRP"), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.shown.clear();
    host.whilePreviewing = [&](TQRPrinter& printer) {
      TForm2* const preview = Preview();
      ASSERT_NE(preview, nullptr);
      const TQRPageList before = printer.Pages();
      if (c.answer) dialogs_.AnswerOpen(*c.answer);
      else dialogs_.CancelOpen();
      if (c.refused) {
        EXPECT_ANY_THROW(preview->LoadReportClick());
      } else {
        preview->LoadReportClick();
      }
      EXPECT_EQ(Messages(), c.messages);
      EXPECT_TRUE(printer.Pages() == before);
      EXPECT_EQ(PageStatus(), "Page 1 of 1");
      EXPECT_TRUE(preview->PrintSetup->isEnabled());
    };
    sample->PrintTable(0);
  }
}

TEST_F(ReportWindowTest, ExcelExportAsksForItsFileInASaveDialogThatConfirmsOverwriting) {
  TMDIChild* child = OpenCustomer();
  const std::string xls = PathOf("customers.xls");
  dialogs_.AnswerOpen(xls);
  auto* item = child->findChild<QAction*>(QStringLiteral("ExportExcelItem"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EQ(dialogs_.opened.size(), 1u);
  const auto& asked = dialogs_.opened[0];
  EXPECT_TRUE(asked.Save);
  EXPECT_EQ(asked.Filter, "Excel files (*.xls)|*.xls");
  EXPECT_TRUE(asked.Options.Contains(ofOverwritePrompt));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Export complete"});
  EXPECT_FALSE(child->Sndvl->ControlsDisabled());

  // An old-format spreadsheet (a BIFF stream, opening with its BOF record) holding the
  // grid's titles and values.
  std::ifstream in(xls, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 512u);
  EXPECT_EQ(bytes[0], '\x09');
  child->Sndvl->First();
  for (const std::string& text : {std::string("CustNo"), std::string("Company"), std::string("LastInvoiceDate"),
                                  child->Sndvl->FieldByName("Company")->AsString()}) {
    EXPECT_NE(bytes.find(text), std::string::npos) << text;
  }

  // Cancelled: no export and no message.
  std::filesystem::remove(xls);
  dialogs_.shown.clear();
  dialogs_.CancelOpen();
  item->trigger();
  EXPECT_FALSE(std::filesystem::exists(xls));
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ReportWindowTest, PrinterSetupReachesTheNextPrintedReport) {
  OpenCustomer();
  Main().PrintItem->trigger();
  ASSERT_EQ(host.printed.size(), 1u);
  const TQRPage& letter = host.printed[0].Page(1);
  EXPECT_LT(letter.Width, letter.Height);
  EXPECT_EQ(letter.Width, 21590);

  Main().PrinterSetupItem->trigger();
  EXPECT_EQ(host.setups, 1);
  Main().PrintBtn->click();
  ASSERT_EQ(host.printed.size(), 2u);
  const TQRPage& a4 = host.printed[1].Page(1);
  EXPECT_EQ(a4.Width, 29700);
  EXPECT_EQ(a4.Height, 21000);
  EXPECT_TRUE(dialogs_.shown.empty());
}

// Float and currency values whose 16th significant digit is an exact half: the table
// window's grid and the printed report show them rounded away from zero at the 15th.
TEST_F(ReportWindowTest, GridAndReportRoundHalvesAwayFromZero) {
  const std::vector<std::vector<std::string>>& shown = kHalvesShown;
  Main().resize(900, 600);
  Main().OpenTableWindow(MakeHalvesTable());
  TMDIChild* child = Main().TableWindows().back();
  Pump();
  QAbstractItemModel* model = child->DBGrid1->View()->model();
  for (int row = 0; row < 4; ++row) {
    for (int field = 0; field < 2; ++field) {
      int column = -1;
      for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == (field == 0 ? "Price" : "Cost")) {
          column = c;
        }
      }
      ASSERT_GE(column, 0);
      EXPECT_EQ(model->data(model->index(row, column), Qt::DisplayRole).toString().toStdString(), shown[row][field])
          << row << " " << field;
    }
  }
  SaveShot(child, "quellant_table_halves");

  Main().PrintItem->trigger();
  ASSERT_EQ(host.printed.size(), 1u);
  std::vector<std::string> texts;
  for (const TQRPage& page : host.printed[0].Pages())
    for (const TQRTextItem& text : page.Texts) texts.push_back(text.Text);
  for (const auto& row : shown)
    for (const std::string& value : row)
      EXPECT_NE(std::find(texts.begin(), texts.end(), value), texts.end()) << value;
  EXPECT_TRUE(dialogs_.shown.empty());
}

// The program's own printer host: the preview keeps the event loop running until the
// window closes, whether the user closes it or its table window.
class QtHostPreviewTest : public PreviewWindowTest {
 protected:
  QtHostPreviewTest() : previous_(SetPrinterHost(&host_)) {}
  ~QtHostPreviewTest() override { SetPrinterHost(previous_); }

  // Runs step once the preview window shows its pages, however long making the report
  // takes on a busy machine (at most five seconds).
  void WhenPreviewShows(std::function<void()> step) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [this, poll, started, step] {
      TForm2* const preview = Preview();
      const bool shown = preview != nullptr && preview->isVisible() && PageStatusOf(preview) != "Page 0 of 0";
      if (!shown && started->elapsed() < 5000) return;
      poll->stop();
      poll->deleteLater();
      step();
    });
    poll->start();
  }

  TQtPrinterHost host_;
  TQRPrinterHost* previous_;
};

TEST_F(QtHostPreviewTest, PreviewRunsUntilItsWindowOrItsTableWindowCloses) {
  Main().OpenTableWindow(MakeSampleTable("sample.svi"));
  TMDIChild* first = Main().TableWindows().back();
  bool seen = false;
  WhenPreviewShows([&] {
    TForm2* const preview = Preview();
    ASSERT_NE(preview, nullptr);
    seen = preview->isVisible();
    EXPECT_EQ(PageStatusOf(preview), "Page 1 of 1");
    preview->ExitButton->click();
  });
  first->PrintTable(0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_FALSE(first->Sndvl->ControlsDisabled());

  // Closing the table window closes its preview; the window goes afterwards.
  seen = false;
  QPointer<TMDIChild> watched(first);
  WhenPreviewShows([&] {
    TForm2* const preview = Preview();
    seen = preview != nullptr && preview->isVisible();
    first->close();
  });
  first->PrintTable(0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(Preview(), nullptr);
  Pump();
  EXPECT_TRUE(watched.isNull());
  EXPECT_TRUE(Main().TableWindows().empty());
}

// However soon the event loop frees closed windows (a nested loop frees them at once), a
// table window closed during its preview outlives the report that uses its children.
TEST_F(QtHostPreviewTest, ATableWindowClosedDuringItsPreviewGoesAfterTheReport) {
  Main().OpenTableWindow(MakeSampleTable("sample.svi"));
  QPointer<TMDIChild> first(Main().TableWindows().back());
  bool stillThere = false;
  WhenPreviewShows([&] {
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    stillThere = !first.isNull();
  });
  first->PrintTable(0);
  EXPECT_TRUE(stillThere);
  EXPECT_EQ(Preview(), nullptr);
  Pump();
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(Main().TableWindows().empty());
}

}  // namespace
