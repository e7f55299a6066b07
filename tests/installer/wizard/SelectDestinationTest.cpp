// The destination page and its dialog component on a fresh machine, the install
// component's destination set as a definition sets it (Program Files + "\Sandrovel"):
// typing, browsing (the product's subfolder appended, never stacked; a missing folder
// made for the browser and removed again; a blank destination opens the browser with
// no start folder), Next refusing a blank destination, and the component's own run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "installer/engine/cmp_TPathSpecifier.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_FileSystem.h"
#include "installer/wizard/dlgcmp_TSelectDestination.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "installer/wizard/ordlg_SelectDestination.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/ScriptedDialogService.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/wizard/WizardTestSupport.h"

namespace {

using ::testing::IsEmpty;

// The destination lives in the install component, the page edits it, and the browser changes it
// through the page. SetUp gives the component its product folder and builds the page; a test then
// types, browses or presses Next and compares the component with the edit. Browse queues its
// answer before it clicks, since the browser runs inside that click.
class SelectDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.component.SetDestDirType(PathSpecifiers()->FindSpecifier<TpsProgramFiles>());
    install.component.SetDestDir("\\Sandrovel");
    programFiles = install.component.GetFullDestDir();
    // Cuts the ten characters of "\Sandrovel" off the full path, so the tests need not assume
    // where Program Files is. "C:\Program Files\Sandrovel" has 26 characters and is left with the
    // first 16.
    programFiles.resize(programFiles.size() - std::string("\\Sandrovel").size());
    made.reset(SelectDestinationFormClass().create(nullptr));
    // made owns the form; page is a typed view of the same object and is valid as long as made
    // holds it.
    page = dynamic_cast<TSelectDestinationForm*>(made.get());
    ASSERT_NE(page, nullptr);
    page->UpdateDisplay();
  }
  // Answers the next browser: chooses folder (typed into its path edit), or cancels
  // when folder is null; records the folder it opened at.
  void Browse(const char* folder) {
    dialogs.AnswerForm([this, folder](TModalForm& form) {
      auto* window = dynamic_cast<TFolderBrowserWindow*>(&form);
      if (window == nullptr) return mrNone;
      // Recorded before anything is selected, so it is the folder the browser opened at and not
      // the one chosen.
      openedAt.push_back(window->SelectedPath());
      if (folder == nullptr) return mrCancel;
      window->SelectPath(folder);
      window->OKBtn->click();
      return window->ModalResult();
    });
    // The click returns after the browser has closed, so the destination and openedAt are settled
    // when Browse returns.
    page->BrowseBtn->click();
  }
  std::string Edit() const { return QStringToAnsi(page->edDestDir->text()); }

  TemporaryMachineFolder machine;
  ScriptedDialogService dialogs;
  // Declared before made, so the page is destroyed while the component it edits still exists.
  InstallComponentDouble install;
  std::string programFiles;
  std::unique_ptr<TBaseDornwellForm> made;
  TSelectDestinationForm* page = nullptr;
  std::vector<std::string> openedAt;
};

TEST_F(SelectDestinationTest, ShowsTheFullDestinationAndTakesATypedFolderExactly) {
  EXPECT_EQ(Edit(), programFiles + "\\Sandrovel");
  EXPECT_FALSE(page->GroupBox1->isHidden());
  // setText is enough here: the page passes the text on without a key event.
  page->edDestDir->setText(QStringLiteral("D:\\Tools"));
  // The specifier has to go along with the old folder. If it stayed, the full path would still be
  // built on Program Files and not be the typed text alone.
  EXPECT_EQ(install.component.DestDirType(), nullptr);
  EXPECT_EQ(install.component.DestDir(), "D:\\Tools");
  EXPECT_EQ(install.component.GetFullDestDir(), "D:\\Tools");
}

TEST_F(SelectDestinationTest, BrowsingAppendsTheProductsSubfolderOnceAndCancelKeepsTheDestination) {
  ASSERT_TRUE(ForceMachineDirectories("C:\\Data\\Apps"));
  struct Case {
    const char* chosen;  // null: cancelled
    const char* destination;
  };
  // The rows depend on their order, as each one starts from the destination the row before it
  // left. The second starts at C:\Data\Sandrovel and must not carry that subfolder over twice; the
  // cancelled one must show the second row's result again.
  const Case cases[] = {
      {"C:\\Data", "C:\\Data\\Sandrovel"},
      {"C:\\Data\\Apps", "C:\\Data\\Apps\\Sandrovel"},  // not ...\Sandrovel\Sandrovel
      {nullptr, "C:\\Data\\Apps\\Sandrovel"},
      {"C:\\", "C:\\Sandrovel"},  // the trailing backslash goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen != nullptr ? c.chosen : "(cancel)");
    Browse(c.chosen);
    // The component's own value, its full path and the edit have to agree after each browse,
    // including the cancelled one.
    EXPECT_EQ(install.component.DestDir(), c.destination);
    EXPECT_EQ(install.component.GetFullDestDir(), c.destination);
    EXPECT_EQ(Edit(), c.destination);
  }
  EXPECT_EQ(dialogs.unanswered, 0);
}

TEST_F(SelectDestinationTest, AMissingDestinationIsMadeForTheBrowserAndRemovedAgain) {
  const std::string destination = programFiles + "\\Sandrovel";
  // A precondition: if the folder existed already, the check after browsing would say nothing
  // about its removal.
  ASSERT_FALSE(MachineDirectoryExists(destination));
  Browse(nullptr);
  ASSERT_EQ(openedAt.size(), 1u);
  // The browser opens at the deepest folder that exists, so opening at the destination itself
  // shows that it had been made by then.
  EXPECT_EQ(openedAt[0], destination);
  EXPECT_FALSE(MachineDirectoryExists(destination));
  // The clean-up stops at the folder that was made; its parent stays.
  EXPECT_TRUE(MachineDirectoryExists(programFiles));
}

TEST_F(SelectDestinationTest, ABlankDestinationOpensTheBrowserWithoutAStartFolder) {
  // This clears the component's destination too, so the subfolder appended below cannot be taken
  // from the current path.
  page->edDestDir->setText(QString());
  ASSERT_TRUE(ForceMachineDirectories("C:\\Data"));
  Browse("C:\\Data");
  ASSERT_EQ(openedAt.size(), 1u);
  EXPECT_EQ(openedAt[0], "");
  // The product's subfolder is still the one the definition gave.
  EXPECT_EQ(install.component.DestDir(), "C:\\Data\\Sandrovel");
  // A blank destination is no error while browsing; the warning belongs to Next.
  EXPECT_THAT(dialogs.shown, IsEmpty());
}

TEST_F(SelectDestinationTest, NextRefusesABlankDestinationWithAWarningAndTheBoxStaysShown) {
  // An empty text and one of three spaces both count as blank.
  for (const char* blank : {"", "   "}) {
    page->edDestDir->setText(QString::fromLatin1(blank));
    page->UpdateDisplay();
    EXPECT_FALSE(page->GroupBox1->isHidden());
    page->Next();
  }
  // One warning for each turn of the loop, so neither kind of blank slipped through.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text, "Please enter the directory to install this program into.");
  EXPECT_EQ(dialogs.shown[0].type, mtWarning);
  EXPECT_EQ(dialogs.shown[0].buttons, TMsgDlgButtons{mbOK});
}

TEST_F(SelectDestinationTest, TheComponentRefusesToRunWithoutAContainer) {
  TSelectDestinationDlg dialog(nullptr);
  dialog.SetName("SelectDestinationDlg");
  EXPECT_EQ(dialog.Order, 45);
  // Written out instead of using EXPECT_THROW because the message is checked as well: it has to
  // name the component that lacks its container.
  try {
    dialog.ShowDialog();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot run this dialog SelectDestinationDlg with a blank Container property");
  }
}

TEST_F(SelectDestinationTest, ShownByItselfNextEndsOnlyWithADestination) {
  TSelectDestinationDlg dialog(nullptr);
  dialog.SetContainer(&install.component);
  // The whole exchange takes place in one window: the blank attempt must leave it open, and the
  // second click on the same button ends it.
  dialogs.AnswerForm([this](TModalForm& form) {
    auto* shown = dynamic_cast<TSelectDestinationForm*>(&form);
    if (shown == nullptr) return mrNone;
    // Shown outside a wizard, the page has no earlier page to go back to.
    EXPECT_TRUE(shown->PreviousBtn->isHidden());
    shown->edDestDir->setText(QString());
    shown->NextBtn->click();
    EXPECT_EQ(shown->ModalResult(), mrNone);
    shown->edDestDir->setText(QStringLiteral("D:\\Tools"));
    shown->NextBtn->click();
    return shown->ModalResult();
  });
  EXPECT_TRUE(dialog.ShowDialog());
  EXPECT_EQ(install.component.GetFullDestDir(), "D:\\Tools");
  // The one message is the warning of the blank attempt; the accepted destination adds none.
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

}  // namespace
