// The install run's user interface with windows: each kind of message goes to the dialog
// service with its type and buttons, a question is OK only on OK, the interface is the
// run's one while it lives, and Terminate leaves the event loop once it runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>

#include "installer/wizard/QtInstallUserInterface.h"
#include "platform/gui/ScriptedDialogService.h"

namespace {

TEST(QtInstallUserInterfaceTest, MessagesGoThroughTheDialogServiceWithTheirTypeAndButtons) {
  ScriptedDialogService dialogs;
  TQtInstallUserInterface ui;
  EXPECT_EQ(&InstallUserInterface(), &ui);
  ui.ShowException(std::runtime_error("Disk full"));
  ui.ShowMessage("Setup is complete.");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text, "Disk full");
  EXPECT_EQ(dialogs.shown[0].type, mtError);
  EXPECT_EQ(dialogs.shown[0].buttons, TMsgDlgButtons{mbOK});
  EXPECT_EQ(dialogs.shown[1].text, "Setup is complete.");
  EXPECT_EQ(dialogs.shown[1].type, mtInformation);
  EXPECT_EQ(dialogs.shown[1].buttons, TMsgDlgButtons{mbOK});
}

TEST(QtInstallUserInterfaceTest, AQuestionIsOkOnlyWhenOkIsPressed) {
  const struct {
    TModalResult answer;
    bool expected;
  } cases[] = {{mrOk, true}, {mrCancel, false}, {mrNone, false}};
  for (const auto& c : cases) {
    ScriptedDialogService dialogs;
    TQtInstallUserInterface ui;
    dialogs.Answer(c.answer);
    EXPECT_EQ(ui.Confirm("Cancel the setup?"), c.expected) << c.answer;
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].type, mtConfirmation);
    EXPECT_EQ(dialogs.shown[0].buttons, (TMsgDlgButtons{mbOK, mbCancel}));
  }
}

TEST(QtInstallUserInterfaceTest, TerminateAskedBeforeTheLoopStillEndsItAndTheOldInterfaceComesBack) {
  TInstallUserInterface* before = &InstallUserInterface();
  {
    TQtInstallUserInterface ui;
    EXPECT_FALSE(ui.Terminated());
    ui.Terminate();
    EXPECT_TRUE(ui.Terminated());
    // A loop the quit never reaches ends here instead of hanging (the timer dies with
    // the test, so it cannot end a later test's loop).
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
      timedOut = true;
      QCoreApplication::exit(1);
    });
    watchdog.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
  }
  EXPECT_EQ(&InstallUserInterface(), before);
}

}  // namespace
