// Tests of the headless run's picture and end: whatever is up when the picture is due (a
// message shown before the main window exists, a message over the main window, nothing),
// the picture is saved with it, the message's text goes to standard error, every window
// goes and the event loop ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/main/HeadlessShot.h"
#include "platform/gui/QtDialogService.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kMessage[] = "The table C:\\APP\\__flds._SV cannot be opened for exclusive use";

enum class Up { MessageBeforeMainWindow, MessageOverMainWindow, Nothing };

TEST(HeadlessShotTest, ThePictureShowsWhatIsUpAndTheRunEnds) {
  for (Up up : {Up::MessageBeforeMainWindow, Up::MessageOverMainWindow, Up::Nothing}) {
    SCOPED_TRACE(static_cast<int>(up));
    const std::string file = (std::filesystem::temp_directory_path() / "headless_shot_test.png").string();
    std::filesystem::remove(file);
    std::unique_ptr<QWidget> main;
    QtDialogService dialogs;
    ::testing::internal::CaptureStderr();
    THeadlessShot shot(QString::fromStdString(file), 300, [&main] { return main.get(); });

    // As while the program's windows are made: a message's own event loop, no main window.
    if (up == Up::MessageBeforeMainWindow) dialogs.MessageDlg(kMessage, mtError, TMsgDlgButtons{mbOK});
    main = std::make_unique<QWidget>();
    main->setObjectName("MainForm");
    main->resize(420, 300);
    main->show();
    shot.Restart();  // as the program does once its main window shows
    if (up == Up::MessageOverMainWindow) {
      QTimer::singleShot(0, main.get(), [&dialogs] { dialogs.MessageDlg(kMessage, mtError, TMsgDlgButtons{mbOK}); });
    }
    QTimer guard;  // a run that does not end fails instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(30000);
    const int status = QCoreApplication::exec();
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shot.Saved());
    EXPECT_FALSE(main->isVisible());
    const QImage picture(QString::fromStdString(file));
    ASSERT_FALSE(picture.isNull());
    const QImage alone = main->grab().toImage().convertToFormat(picture.format());
    switch (up) {
      case Up::MessageBeforeMainWindow:  // the message alone: the main window was not there
        EXPECT_NE(picture.size(), alone.size());
        EXPECT_THAT(errors, HasSubstr(std::string("message shown: ") + kMessage));
        break;
      case Up::MessageOverMainWindow:  // the main window with the message on it
        EXPECT_EQ(picture.size(), alone.size());
        EXPECT_NE(picture, alone);
        EXPECT_THAT(errors, HasSubstr(std::string("message shown: ") + kMessage));
        break;
      case Up::Nothing:
        EXPECT_EQ(picture, alone);
        EXPECT_THAT(errors, Not(HasSubstr("message shown")));
        break;
    }
    std::filesystem::remove(file);
  }
}

}  // namespace
