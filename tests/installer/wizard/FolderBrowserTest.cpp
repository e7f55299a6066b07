// The folder browser on a fresh machine, its window answered by the scripted dialog
// service (the action works the real window's controls): the start folder, typed
// folders created on OK, the create button with and without a typed folder, the name
// prompt and its cancel, the create veto, blank paths, and items that are no folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "installer/engine/routines_FileSystem.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/ScriptedDialogService.h"
#include "platform/machine/MachineFolder.h"

namespace {

using ::testing::IsEmpty;

// Types text into the browser's path edit as a user would (the key-up follows).
void Type(TOpenFolderDialog& dialog, const std::string& text) {
  dialog.PathEdit()->setText(AnsiToQString(text));
  // setText raises no key event by itself, so a key release is sent by hand; code that waits for
  // the key-up would otherwise not notice the new text.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
  // sendEvent delivers the event before it returns, so whatever the dialog does on the key-up is
  // done when Type ends, and the next line of a test can check it.
  QApplication::sendEvent(dialog.PathEdit(), &release);
}

// Each test queues one action per expected window with Answer, then calls Execute on the dialog;
// the actions run inside that call. The order matters, because a window that comes up before its
// answer is queued has nothing to end it.
class FolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here skips the test body, which relies on this folder existing and on
    // nothing existing below it.
    ASSERT_TRUE(ForceMachineDirectories("C:\\Program Files\\Corva"));
  }
  // Answers the next browser window with action, which returns how it ends.
  void Answer(std::function<void(TFolderBrowserWindow& window)> action) {
    // The action is copied into the callback because it runs later, during Execute, when Answer
    // has long returned. The tests' own lambdas capture locals by reference, so those locals have
    // to outlive the Execute call.
    dialogs.AnswerForm([action](TModalForm& form) {
      auto* window = dynamic_cast<TFolderBrowserWindow*>(&form);
      // A form of another kind gets mrNone and the action is skipped, so the test's recorded
      // values keep their initial state.
      if (window == nullptr) return mrNone;
      action(*window);
      // Read after the action, so an action ends the window by clicking one of its buttons; there
      // is no separate return value to keep in step.
      return window->ModalResult();
    });
  }

  // Members are destroyed in reverse order: the dialog goes first, then the scripted service, and
  // the machine's folder last.
  TemporaryMachineFolder machine;
  ScriptedDialogService dialogs;
  TOpenFolderDialog dialog{nullptr};
};

TEST_F(FolderBrowserTest, NearestExistingFolder) {
  struct Case {
    const char* path;
    const char* nearest;
  };
  // The answer keeps the caller's spelling and is not normalised: lower case stays lower case, and
  // a bare drive comes back as "C:" without a backslash. In the third row Quellant and Demos do
  // not exist, so two parts drop off and Corva remains. Blank input and an unknown drive both give
  // an empty string.
  const Case cases[] = {
      {"C:\\Program Files\\Corva", "C:\\Program Files\\Corva"},
      {"c:\\program files\\corva", "c:\\program files\\corva"},
      {"C:\\Program Files\\Corva\\Quellant\\Demos", "C:\\Program Files\\Corva"},
      {"C:\\Nowhere", "C:"},
      {"C:", "C:"},
      {"   ", ""},
      {"", ""},
      {"Q:\\Unknown drive", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TOpenFolderDialog::NearestExistingFolder(c.path), c.nearest);
  }
}

TEST_F(FolderBrowserTest, OpensAtTheDeepestExistingPartOfTheStartFolder) {
  struct Case {
    const char* folder;
    const char* selected;
  };
  // The selected path is spelled by the tree, not by the caller: the trailing backslash of
  // "Corva\" goes, while the drive "C:" gains one and becomes "C:\". NearestExistingFolder answers
  // "C:" for the same drive.
  const Case cases[] = {
      {"C:\\Program Files\\Corva\\Quellant\\Demos", "C:\\Program Files\\Corva"},
      {"C:\\Program Files\\Corva\\", "C:\\Program Files\\Corva"},
      {"C:", "C:\\"},
      {"", ""},  // no start folder: "My Computer"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    dialog.Folder = c.folder;
    std::string selected;
    std::string edit;
    Answer([&](TFolderBrowserWindow& w) {
      selected = w.SelectedPath();
      edit = QStringToAnsi(dialog.PathEdit()->text());
      w.CancelBtn->click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(edit, c.selected);
  }
  EXPECT_EQ(dialogs.unanswered, 0);
}

TEST_F(FolderBrowserTest, ATypedFolderIsCreatedWithItsParentsOnOK) {
  dialog.Folder = "C:\\Program Files";
  Answer([&](TFolderBrowserWindow& w) {
    // Two levels are missing here, Quellant and Demos below it, so creating just the last one
    // would fail.
    Type(dialog, "C:\\Program Files\\Corva\\Quellant\\Demos");
    // Typing an existing folder moves the selection; a new one leaves it.
    EXPECT_EQ(w.SelectedPath(), "C:\\Program Files");
    w.OKBtn->click();
  });
  ASSERT_TRUE(dialog.Execute());
  // The result is the typed path, although the tree's selection was still C:\Program Files when OK
  // was clicked.
  EXPECT_EQ(dialog.Folder, "C:\\Program Files\\Corva\\Quellant\\Demos");
  EXPECT_TRUE(MachineDirectoryExists("C:\\Program Files\\Corva\\Quellant\\Demos"));
  EXPECT_THAT(dialogs.inputs, IsEmpty());
}

TEST_F(FolderBrowserTest, OKIsIgnoredWhileTheTypedPathIsBlank) {
  dialog.Folder = "C:\\Program Files";
  bool stayedOpen = false;
  Answer([&](TFolderBrowserWindow& w) {
    Type(dialog, "   ");
    w.OKBtn->click();
    // mrNone means that the click did not end the window. The second check is combined with this
    // one, so either button closing the window turns the flag false.
    stayedOpen = w.ModalResult() == mrNone;
    dialog.CreateButton()->click();  // nothing to create either
    stayedOpen = stayedOpen && w.ModalResult() == mrNone;
    // Without this click the action would end with mrNone, which is no way out of the browser.
    w.CancelBtn->click();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(stayedOpen);
  // A cancelled run leaves Folder as it was, so the blanks typed into the edit do not leak into
  // it.
  EXPECT_EQ(dialog.Folder, "C:\\Program Files");
}

TEST_F(FolderBrowserTest, CreateButtonMakesATypedFolderAtOnceAndReopensThere) {
  dialog.Folder = "C:\\Program Files";
  std::string reopenedAt;
  // Nothing here clicks OK or Cancel: the create button has to end this window itself, and the
  // same Execute call then shows a second one, which takes the answer queued below.
  Answer([&](TFolderBrowserWindow&) {
    Type(dialog, "C:\\Program Files\\Corva\\New\\Deeper");
    dialog.CreateButton()->click();
  });
  Answer([&](TFolderBrowserWindow& w) {
    reopenedAt = w.SelectedPath();
    w.OKBtn->click();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_THAT(dialogs.inputs, IsEmpty());  // no name asked
  EXPECT_EQ(reopenedAt, "C:\\Program Files\\Corva\\New\\Deeper");
  EXPECT_EQ(dialog.Folder, "C:\\Program Files\\Corva\\New\\Deeper");
  EXPECT_TRUE(MachineDirectoryExists(dialog.Folder));
}

// Without a typed new folder the button asks for a name under the selected folder; a
// cancelled prompt creates nothing and leaves the browser open.
TEST_F(FolderBrowserTest, CreateButtonAsksForANameUnderTheSelectedFolder) {
  // The machine is shared by both turns, so each one uses its own name; "Sub" from the first turn
  // still exists in the second.
  for (bool withEdit : {true, false}) {
    SCOPED_TRACE(withEdit ? "with path edit" : "without path edit");
    dialog.ShowPathEdit = withEdit;
    dialog.Folder = "C:\\Program Files\\Corva";
    // The answers are used in order: nullopt cancels the first prompt, the name answers the
    // second. Both prompts belong to the same browser window.
    dialogs.inputAnswers.push_back(std::nullopt);
    dialogs.inputAnswers.push_back(withEdit ? "Sub" : "Other");
    bool openAfterCancel = false;
    std::string reopenedAt;
    Answer([&](TFolderBrowserWindow& w) {
      dialog.CreateButton()->click();
      openAfterCancel = w.ModalResult() == mrNone;
      dialog.CreateButton()->click();
    });
    // The second window appears because the folder was made. Cancelling it makes Execute return
    // false, yet the new folder stays on the machine.
    Answer([&](TFolderBrowserWindow& w) {
      reopenedAt = w.SelectedPath();
      w.CancelBtn->click();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(openAfterCancel);
    const std::string made = std::string("C:\\Program Files\\Corva\\") + (withEdit ? "Sub" : "Other");
    EXPECT_EQ(reopenedAt, made);
    EXPECT_TRUE(MachineDirectoryExists(made));
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(dialogs.inputs.size(), 2U);
    EXPECT_EQ(dialogs.inputs[0].caption, "New Folder");
    EXPECT_EQ(dialogs.inputs[0].prompt, "Name of the new folder:");
    EXPECT_EQ(dialogs.inputs[0].value, "");
    // The service keeps collecting prompts, so without this the second turn would count four
    // instead of two.
    dialogs.inputs.clear();
  }
}

TEST_F(FolderBrowserTest, TheCreateVetoStopsTheButton) {
  int asked = 0;
  // The handler answers through the reference: allow set to false stops the creation, and the
  // window stays open. The counter proves that one click asks once.
  dialog.OnCreateFolder = [&](TObject* sender, bool& allow) {
    ++asked;
    EXPECT_EQ(sender, &dialog);
    allow = false;
  };
  dialog.Folder = "C:\\Program Files";
  bool open = false;
  Answer([&](TFolderBrowserWindow& w) {
    Type(dialog, "C:\\Program Files\\Vetoed");
    dialog.CreateButton()->click();
    open = w.ModalResult() == mrNone;
    w.CancelBtn->click();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(open);
  EXPECT_FALSE(MachineDirectoryExists("C:\\Program Files\\Vetoed"));
  EXPECT_THAT(dialogs.inputs, IsEmpty());
}

TEST_F(FolderBrowserTest, ItemsThatAreNoFoldersHideTheCreateButton) {
  dialog.Folder = "C:\\Program Files";
  Answer([&](TFolderBrowserWindow& w) {
    EXPECT_FALSE(dialog.CreateButton()->isHidden());
    EXPECT_TRUE(w.OKBtn->isEnabled());
    // The root item has no folder path, so there is nothing to create in and nothing to return.
    // Selecting a real folder again below has to bring the button back.
    w.Tree->setCurrentItem(w.Tree->topLevelItem(0));  // "My Computer"
    EXPECT_TRUE(dialog.CreateButton()->isHidden());
    EXPECT_FALSE(w.OKBtn->isEnabled());
    EXPECT_TRUE(w.SelectPath("C:\\Program Files\\Corva"));
    EXPECT_FALSE(dialog.CreateButton()->isHidden());
    // The added controls sit below the shortened tree.
    EXPECT_EQ(dialog.PathEdit()->x(), w.Tree->x());
    EXPECT_EQ(dialog.PathEdit()->width(), w.Tree->width());
    // QRect::bottom() is y + height - 1, so the 1 leads to the first row below the tree and 15 is
    // the gap. A tree at y 10 with height 100 has its bottom at 109, which puts the edit at 125.
    EXPECT_EQ(dialog.PathEdit()->y(), w.Tree->geometry().bottom() + 1 + 15);
    EXPECT_EQ(dialog.CreateButton()->x(), w.Tree->x());
    w.show();
    // Pending layout and paint events are handled before the picture is taken.
    QApplication::processEvents();
    const std::string file = std::string(SV_SHOT_DIR) + "/toolkit_folder_browser.png";
    EXPECT_TRUE(w.grab().save(QString::fromStdString(file))) << file;
    w.hide();
    w.OKBtn->click();
  });
  // Nothing was typed, so OK returns the folder selected in the tree.
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Folder, "C:\\Program Files\\Corva");
}

}  // namespace
