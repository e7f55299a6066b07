// Tests of the way errors reach the user: an exception raised in any event handler is
// caught before Qt's event loop and shown as an error message dialog with its text;
// the silent abort shows nothing; the scripted dialog service answers in order and
// counts dialogs nobody answered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/core/Errors.h"
#include "platform/gui/GuiGuard.h"
#include "platform/gui/ScriptedDialogService.h"

namespace {

// An object whose event handler raises whatever it is given.
class Raising : public QObject {
 public:
  std::function<void()> raise;

  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) raise();
    return QObject::event(e);
  }
};

TEST(ExceptionSinkTest, HandlerErrorsBecomeErrorDialogs) {
  ScriptedDialogService dialogs;
  Raising target;
  struct Case {
    std::function<void()> raise;
    const char* shown;  // null: nothing shown
  };
  const Case cases[] = {
      {[] { throw EDatabaseError("Field 'Name' is required"); }, "Field 'Name' is required"},
      {[] { throw std::runtime_error("plain library error"); }, "plain library error"},
      {[] { Abort(); }, nullptr},
      {[] { throw 42; }, "Unknown exception"},
  };
  for (const Case& c : cases) {
    dialogs.shown.clear();
    target.raise = c.raise;
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &event));
    if (c.shown == nullptr) {
      EXPECT_TRUE(dialogs.shown.empty());
      continue;
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.shown;
    EXPECT_EQ(dialogs.shown[0].text, c.shown);
    EXPECT_EQ(dialogs.shown[0].type, mtError);
    EXPECT_TRUE(dialogs.shown[0].buttons == TMsgDlgButtons{mbOK});
  }
}

TEST(ExceptionSinkTest, GuardedReportsWhetherTheBodyRaised) {
  ScriptedDialogService dialogs;
  EXPECT_TRUE(Guarded([] {}));
  EXPECT_FALSE(Guarded([] { throw EDatabaseError("Dataset not in edit or insert mode"); }));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Dataset not in edit or insert mode");
}

TEST(ExceptionSinkTest, ScriptedDialogsAnswerInOrder) {
  ScriptedDialogService outer;
  {
    ScriptedDialogService inner;
    inner.Answer(mrYes);
    inner.Answer(mrNo);
    EXPECT_EQ(MessageDlg("first?", mtConfirmation, {mbYes, mbNo}), mrYes);
    EXPECT_EQ(MessageDlg("second?", mtConfirmation, {mbYes, mbNo}), mrNo);
    EXPECT_EQ(MessageDlg("third?", mtConfirmation, {mbYes, mbNo}), mrNone);
    EXPECT_EQ(inner.unanswered, 1);
    EXPECT_EQ(inner.shown.size(), 3u);
  }
  // The inner service gave the dialogs back to the outer one.
  ShowMessage("Export complete");
  ASSERT_EQ(outer.shown.size(), 1u);
  EXPECT_EQ(outer.shown[0].type, mtInformation);
}

}  // namespace
