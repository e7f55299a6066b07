// The windows as a person sees them: the main window with the demo tables fish (grid
// view, pictures in their cells) and customer (form view), the about box and the
// splash. Each picture is written to the build folder for review.
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "app/main/About.h"
#include "app/table/Childwin.h"
#include "app/main/Splash.h"
#include "component/Sandrovel.h"
#include "platform/gui/DBGrid.h"
#include "platform/gui/GridView.h"
#include "tools/DemoTables.h"

namespace {

using ScreenshotTest = AppWindowTest;

// The model column of the grid column titled title, or -1.
int ModelColumn(TDBGrid* grid, const QString& title) {
  QAbstractItemModel* model = grid->View()->model();
  for (int c = 0; c < model->columnCount(); ++c) {
    if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == title) return c;
  }
  return -1;
}

TEST_F(ScreenshotTest, MainWindowWithFishInGridAndCustomerInFormView) {
  MakeDemoTables(dir_.string());
  TMainForm& main = Main();
  main.resize(980, 640);
  main.OpenTableWindow(PathOf("fish.svi"));
  TMDIChild* fish = main.TableWindows().back();
  fish->setGeometry(0, 0, 600, 420);
  main.OpenTableWindow(PathOf("customer.svi"));
  TMDIChild* customer = main.TableWindows().back();
  customer->setGeometry(380, 150, 560, 380);
  customer->FormViewItemClick();
  Pump();
  // Bring the picture column into view.
  fish->DBGrid1->SetSelectedIndex(7);
  Pump();
  const int column = ModelColumn(fish->DBGrid1, QStringLiteral("Graphic"));
  ASSERT_GE(column, 0);
  const QRect cell = fish->DBGrid1->View()->visualRect(fish->DBGrid1->View()->model()->index(1, column));
  ASSERT_TRUE(cell.isValid());
  const QImage grid = fish->DBGrid1->View()->viewport()->grab().toImage();
  const QColor centre = grid.pixelColor(cell.center());
  EXPECT_NE(centre, fish->DBGrid1->palette().base().color()) << "the picture cell is empty";
  SaveShot(fish->DBGrid1, "quellant_fish_grid");
  SaveShot(&main, "quellant_main_window");
  EXPECT_EQ(main.StatusText(spRecord), "Rec 1 of 250");
  EXPECT_TRUE(dialogs_.shown.empty());
}

TEST_F(ScreenshotTest, AboutBoxNamesTheProductAndVersion) {
  TAboutBox box(&Main());
  box.show();
  Pump();
  EXPECT_EQ(box.windowTitle().toStdString(), "About Quellant");
  EXPECT_EQ(box.Version->text().toStdString(), "Quellant - Version 2.1");
  EXPECT_EQ(box.Version->pos(), QPoint(8, 56));
  EXPECT_EQ(box.ProductName->text().toStdString(), "Quellant");
  EXPECT_EQ(box.size(), QSize(298, 218));
  EXPECT_TRUE(box.OKButton->isDefault());
  SaveShot(&box, "quellant_about");
  box.OKButton->click();
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

// The splash goes by itself 2.5 seconds after its start (a coarse timer may fire a little
// early, so it is only required to stay for two); how much later it goes depends on the
// machine's load, so only its going is waited for.
TEST_F(ScreenshotTest, SplashShowsAndClosesItselfAfterTwoAndAHalfSeconds) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  new TSplashForm();
  ASSERT_NE(SplashForm, nullptr);
  qint64 goneAfter = -1;
  QObject::connect(SplashForm, &QObject::destroyed, [&] { goneAfter = sinceStart.elapsed(); });
  EXPECT_TRUE(SplashForm->isVisible());
  EXPECT_EQ(SplashForm->size(), QSize(322, 244));
  EXPECT_EQ(SplashForm->Label1->text().toStdString(), "(Version 2.1)");
  EXPECT_EQ(SplashForm->Label1->pos(), QPoint(88, 192));
  SaveShot(SplashForm, "quellant_splash");
  EXPECT_TRUE(QTest::qWaitFor([&] { return goneAfter >= 0; }, 30000));
  EXPECT_GE(goneAfter, 2000);
  EXPECT_EQ(SplashForm, nullptr);
}

}  // namespace
