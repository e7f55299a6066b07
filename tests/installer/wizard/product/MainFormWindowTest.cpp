// The setup program's main window: its size, backdrop and product label as the user sees
// them, and that activating the window runs the main form's activation handler once per
// activation.
#include <gtest/gtest.h>

#include <QApplication>

#include "installer/wizard/product/SndvlInstallMain.h"
#include "installer/wizard/product/SndvlInstallMainWindow.h"
#include "platform/gui/AnsiText.h"

namespace {

TEST(MainFormWindowTest, BackdropAndLabelFillTheWindowAndActivationReachesTheForm) {
  TMainForm form;
  int activations = 0;
  form.OnActivate = [&activations](TObject*) { ++activations; };
  TMainFormWindow window(form);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(QStringToAnsi(window.windowTitle()), "Sandrovel");
  EXPECT_EQ(window.size(), QSize(582, 478));
  EXPECT_EQ(window.BackDrop->geometry(), window.rect());
  EXPECT_EQ(window.ProductLabel->geometry(), QRect(0, 0, 582, 65));
  EXPECT_EQ(window.ProductLabel->Caption(), "Sandrovel");
  EXPECT_TRUE(window.ProductLabel->font().bold());
  EXPECT_EQ(window.ProductLabel->Tag(), -1);
  EXPECT_EQ(window.BackDrop->Tag(), -1);
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  ASSERT_TRUE(window.isActiveWindow());
  EXPECT_EQ(activations, 1);
  const std::string file = std::string(SV_SHOT_DIR) + "/product_main_window.png";
  EXPECT_TRUE(window.grab().save(QString::fromStdString(file))) << file;
}

}  // namespace
