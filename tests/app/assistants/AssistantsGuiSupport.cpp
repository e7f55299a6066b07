// The assistants' window test helpers.
#include "AssistantsGuiSupport.h"

#include <QApplication>
#include <QPixmap>

#include "platform/core/Application.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/GuiApplication.h"

namespace dataset_test {

void AssistantsGuiTest::SetUp() {
  DatasetTest::SetUp();
  // Errors of the windows' handlers go to the error dialog, as in the program.
  InstallExceptionDialog();
}

void AssistantsGuiTest::TearDown() {
  EXPECT_EQ(dialogs_.unanswered, 0);
  DatasetTest::TearDown();
}

void Press(QWidget& window, const char* name) {
  auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
  ASSERT_NE(button, nullptr) << name;
  ASSERT_TRUE(button->isEnabled()) << name;
  button->click();
}

void Screenshot(QWidget& window, const std::string& file) {
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(QString::fromStdString(std::string(SV_SHOT_DIR) + "/" + file)));
  window.hide();
}

}  // namespace dataset_test
