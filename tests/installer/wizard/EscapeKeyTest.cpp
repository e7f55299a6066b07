// The Esc key on every window of the setup: on a window with a Cancel button it does
// exactly what that button does; on one without it changes nothing. Each window is
// opened the same way twice: once Esc is pressed in it, once its Cancel button is
// clicked (or, without one, nothing is done); what the window, the wizard and the
// install component show afterwards, and how the window's run ended, must be the same.
// And keys reach only the page in front of a wizard: no Tab or Enter acts on a page
// behind it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "ModalDriverSupport.h"
#include "WizardTestSupport.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "installer/engine/routines_FileSystem.h"
#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "installer/wizard/ordlg_ChangeDisk.h"
#include "installer/wizard/ordlg_CopyFile.h"
#include "installer/wizard/ordlg_InstallStatus.h"
#include "installer/wizard/ordlg_SelectDestination.h"
#include "installer/wizard/ordlg_ToolkitPages.h"
#include "installer/wizard/ordlg_WelcomeDlg.h"
#include "installer/wizard/product/DelphiVer.h"
#include "installer/wizard/product/InstallCheck.h"
#include "installer/wizard/product/ReadMe.h"
#include "installer/wizard/product/SndvlInstallMain.h"
#include "installer/wizard/product/SndvlInstallMainWindow.h"
#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/machine/MachineFolder.h"
#include "tests/support/ScopedInstallerState.h"

namespace {

using ::testing::IsEmpty;

enum class Act { kEscape, kCancel, kNothing };

// The page a window shows: a wizard's current page, else the window itself.
QWidget* ShownPage(QWidget* window) {
  if (auto* wizard = dynamic_cast<TBaseFormContainer*>(window)) return wizard->CurrentPage();
  return window;
}

// Esc as a person presses it: to the widget with the focus, else to the page shown.
void PressEscape(QWidget* window) {
  QWidget* page = ShownPage(window);
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : page;
  QTest::keyClick(target, Qt::Key_Escape);
}

std::string Flag(bool on) { return on ? "1" : "0"; }

class EscapeKeyTest : public ::testing::Test {
 public:
  void SetUp() override { ClearRegistries(); }
  void TearDown() override {
    ClearRegistries();
    EXPECT_EQ(CurrentDialogManager(), nullptr);
  }

  // How a window and the install component look now.
  std::string State(QPointer<QWidget> window) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (window.isNull()) return "window gone" + Install();
    std::string s = "shown=" + Flag(window->isVisible());
    if (auto* form = dynamic_cast<TModalDialog*>(window.data())) s += " result=" + std::to_string(form->ModalResult());
    s += " caption=" + QStringToAnsi(window->windowTitle());
    if (auto* wizard = dynamic_cast<TBaseFormContainer*>(window.data())) {
      s += " page=" + QStringToAnsi(wizard->CurrentPage()->objectName()) + " hidden pages=";
      for (int i = 0; i < wizard->PageCount(); ++i) {
        if (wizard->Page(i)->isHidden()) s += QStringToAnsi(wizard->Page(i)->objectName()) + ";";
      }
    }
    return s + Install();
  }
  std::string Install() {
    return " asked=" + std::to_string(install.abortQuestions) + " copy stopped=" + Flag(SharedArchiveAborted()) +
           " downloads stopped=" + Flag(install.downloadsAborted);
  }
  // Presses Esc, clicks the shown page's Cancel or does nothing.
  static void Do(Act act, QWidget* window) {
    if (act == Act::kEscape) {
      PressEscape(window);
    } else if (act == Act::kCancel) {
      auto* cancel = ShownPage(window)->findChild<QPushButton*>("CancelBtn");
      ASSERT_NE(cancel, nullptr);
      cancel->click();
    }
  }

  // Runs a modal window that open() shows: acts in it (Esc pressed on the window itself
  // with onWindowItself) and records the state, ends it with mrAbort when it is still
  // up, and adds how open() came back.
  std::string RunModal(const std::string& caption, Act act, const std::function<void()>& open,
                       bool onWindowItself = false) {
    std::string state;
    ModalDriver driver;
    driver.Expect(caption, [&](ModalDriver::Window& w) {
      if (onWindowItself && act == Act::kEscape) {
        w.Widget()->setFocus();
        QTest::keyClick(w.Widget(), Qt::Key_Escape);
      } else {
        Do(act, w.Widget());
      }
      state = State(w.Widget());
      if (w.Widget()->isVisible()) dynamic_cast<TModalDialog*>(w.Widget())->SetModalResult(mrAbort);
    });
    driver.Start();
    std::string end = " ended";
    try {
      open();
    } catch (const EAIUserAbort&) {
      end = " ended by the user's abort";
    }
    driver.Finish();
    EXPECT_THAT(driver.failures, IsEmpty()) << caption;
    return state + end;
  }

  // A manager of that type on the install component.
  std::unique_ptr<TDialogManager> Manager(TManagerType type) {
    auto manager = std::make_unique<TDialogManager>(nullptr);
    manager->ManagerType = type;
    manager->SetContainer(&install.component);
    return manager;
  }

  // A wizard of the page class, with a page of the same manager behind it.
  std::string RunWizardPage(TFormClass formClass, TManagerType type, const std::string& caption, Act act,
                            bool onWizardItself) {
    const std::unique_ptr<TDialogManager> manager = Manager(type);
    RegisterPageClass(formClass, nullptr);
    RegisterPageClass(TestPageClass("Behind", 1000, type), nullptr);
    const std::string result = RunModal(caption, act, [&] { manager->RunWizard(); }, onWizardItself);
    ClearRegistries();
    return result;
  }

  TemporaryMachineFolder machine;
  ScopedInstallerState installerState;
  InstallComponentDouble install;
};

struct WindowCase {
  const char* what;
  bool hasCancel;
  std::function<std::string(EscapeKeyTest&, Act)> run;
};

// A page that its dialog component shows by itself at the component's notification.
template <class Dialog>
std::function<std::string(EscapeKeyTest&, Act)> ShownByItself(const char* caption, TInstallEvent event) {
  return [=](EscapeKeyTest& t, Act act) {
    Dialog dialog(nullptr);
    return t.RunModal(caption, act, [&] { dialog.HandleInstallEvent(nullptr, event, nullptr); });
  };
}

TEST_F(EscapeKeyTest, EscDoesWhatTheCancelButtonDoesOrNothing) {
  using T = EscapeKeyTest;
  auto page = [](TFormClass (*formClass)(), TManagerType type, const char* caption, bool itself = false) {
    return [=](T& t, Act act) { return t.RunWizardPage(formClass(), type, caption, act, itself); };
  };
  const WindowCase cases[] = {
      {"welcome page", true, page(WelcomeFormClass, dmBeforeInstall, "Welcome")},
      {"licence page", true, page(LicenseFormClass, dmBeforeInstall, "Software license agreement")},
      {"toolkit readme page", true, page(ReadmeFormClass, dmBeforeInstall, "Readme information")},
      {"destination page", true, page(SelectDestinationFormClass, dmBeforeInstall, "Choose Destination Location")},
      {"IDE version page", true, page(IDEVersionDialogClass, dmBeforeInstall, "Delphi version selection")},
      {"confirmation page", true, page(ConfirmInstallClass, dmBeforeInstall, "Confirm install details")},
      {"the wizard window itself", true, page(WelcomeFormClass, dmBeforeInstall, "Welcome", true)},
      {"product readme page", false, page(ReadMeDialogClass, dmAfterGoodInstall, "Installation complete")},
      {"reboot page", false, page(RebootFormClass, dmReboot, "Reboot windows")},
      {"good-install page", false, page(GoodInstallFormClass, dmAfterGoodInstall, "Setup complete")},
      {"bad-install page", false, page(BadInstallFormClass, dmAfterBadInstall, "Setup incomplete")},
      {"licence page shown by its component", true, ShownByItself<TLicenseDlg>("Software license agreement", TInstallEvent::License)},
      {"reboot page shown by its component", false, ShownByItself<TRebootDlg>("Reboot windows", TInstallEvent::Reboot)},
      {"bad-install page shown by its component", false, ShownByItself<TBadInstallationDlg>("Setup incomplete", TInstallEvent::BadInstallFirst)},
      {"change-disk form", true,
       [](T& t, Act act) {
         const std::unique_ptr<TDialogManager> manager = t.Manager(dmChangeDisk);
         TChangeDiskDlg dialog(nullptr);
         std::unique_ptr<TComponent> file = MakeInstallFile();
         TDiskParameter disk;
         disk.NewDisk = 2;
         disk.Path = "A:\\";
         TNoticeList list = {AsObject(file.get()), &disk};
         return t.RunModal("Setup needs the next disk", act,
                           [&] { manager->HandleInstallEvent(nullptr, TInstallEvent::NewDisk, &list); });
       }},
      {"folder browser", true,
       [](T& t, Act act) {
         TOpenFolderDialog browser(nullptr);
         browser.Folder = "C:\\";
         bool chosen = true;
         const std::string state = t.RunModal("Browse for Folder", act, [&] { chosen = browser.Execute(); });
         return state + " chosen=" + Flag(chosen) + " folder=" + browser.Folder;
       }},
      {"copy window", true,
       [](T& t, Act act) {
         const std::unique_ptr<TDialogManager> manager = t.Manager(dmDuringCopyFiles);
         TCopyFileDlg dialog(nullptr);
         TFileStatusParameter file;
         manager->HandleInstallEvent(nullptr, TInstallEvent::FileStatus, &file);
         QPointer<QWidget> window = manager->DuringCopyForms().at(0);
         Do(act, window);
         const std::string state = t.State(window);
         manager->HandleInstallEvent(nullptr, TInstallEvent::PassEnded, nullptr);
         QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         return state;
       }},
      {"status window", false,
       [](T& t, Act act) {
         TInstallStatusDlg dialog(nullptr);
         TMessageParameter message;
         message.Text = "Reading file information...";
         dialog.HandleInstallEvent(nullptr, TInstallEvent::ShowStatus, &message);
         Do(act, dialog.StatusForm());
         return t.State(dialog.StatusForm());
       }},
      {"setup main window", false,
       [](T& t, Act act) {
         TMainForm form;
         TMainFormWindow window(form);
         window.show();
         if (act == Act::kEscape) QTest::keyClick(&window, Qt::Key_Escape);
         return t.State(&window);
       }},
  };
  for (const WindowCase& c : cases) {
    for (const bool userAborts : {false, true}) {
      if (!c.hasCancel && !userAborts) continue;  // nothing asks the user
      SCOPED_TRACE(std::string(c.what) + (userAborts ? ", the user aborts" : ", the user goes on"));
      auto run = [&](Act act) {
        install.abortQuestions = 0;
        install.abortAnswer = userAborts;
        install.downloadsAborted = false;
        installerState.StartAfresh();
        return c.run(*this, act);
      };
      const std::string escape = run(Act::kEscape);
      const std::string other = run(c.hasCancel ? Act::kCancel : Act::kNothing);
      EXPECT_EQ(escape, other);
    }
  }
}

// A dialog service that runs the wizard itself and answers every other modal window
// and message at once, recording it: a key that reached a page behind would show here.
class RecordingDialogs : public TDialogService {
 public:
  RecordingDialogs() : previous_(SetDialogs(this)) {}
  ~RecordingDialogs() override { SetDialogs(previous_); }
  RecordingDialogs(const RecordingDialogs&) = delete;
  RecordingDialogs& operator=(const RecordingDialogs&) = delete;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    shown.push_back(text);
    return mrOk;
  }
  TModalResult ShowModal(TModalForm& form) override {
    if (form.FormName() == "BaseFormContainer") return TDialogService::ShowModal(form);
    shown.push_back(form.FormName());
    return mrCancel;
  }
  std::vector<std::string> shown;

 private:
  TDialogService* previous_;
};

// On the IDE page of a machine without an IDE, with the welcome, destination and
// confirmation pages behind it: Tab never takes the focus to a page behind (whose Next
// would pass the IDE page), Enter only warns; the wizard stays on the page.
TEST_F(EscapeKeyTest, KeysReachOnlyThePageInFront) {
  install.component.SetDestDirType(nullptr);
  install.component.SetDestDir("C:\\Sandrovel");
  const std::unique_ptr<TDialogManager> manager = Manager(dmBeforeInstall);
  for (TFormClass formClass :
       {WelcomeFormClass(), SelectDestinationFormClass(), IDEVersionDialogClass(), ConfirmInstallClass()}) {
    RegisterPageClass(formClass, nullptr);
  }
  RecordingDialogs dialogs;
  ModalDriver driver;
  auto next = [](ModalDriver::Window& w) { ShownPage(w.Widget())->findChild<QPushButton*>("NextBtn")->click(); };
  driver.Expect("Welcome", next);
  driver.Expect("Choose Destination Location", next);
  driver.Expect("Delphi version selection", [](ModalDriver::Window& w) {
    auto* wizard = dynamic_cast<TBaseFormContainer*>(w.Widget());
    TBaseInstallForm* page = wizard->CurrentPage();
    for (int i = 0; i < 12; ++i) {
      QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : wizard->focusWidget();
      QTest::keyClick(focus != nullptr ? focus : page, Qt::Key_Tab);
      QWidget* now = wizard->focusWidget();
      EXPECT_TRUE(now == nullptr || now == page || page->isAncestorOf(now))
          << "Tab took the focus to " << QStringToAnsi(now->objectName()) << " on "
          << QStringToAnsi(now->window()->objectName());
    }
    QTest::keyClick(page->findChild<QPushButton*>("NextBtn"), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(wizard->CurrentPage(), page);
    EXPECT_TRUE(wizard->isVisible());
    page->findChild<QPushButton*>("CancelBtn")->click();
  });
  driver.Start();
  EXPECT_THROW(manager->RunWizard(), EAIUserAbort);
  driver.Finish();
  EXPECT_THAT(driver.failures, IsEmpty());
  EXPECT_THAT(dialogs.shown, ::testing::ElementsAre("Either no Delphi products are selected or present on this "
                                                    "system. Installation is unable to proceed."));
}

}  // namespace
