// The setup program's main routine run whole, offscreen, on a fresh machine folder: the
// program makes its own application, so this test is a program of its own. Started from
// a distribution folder that lacks its archive, the program shows the incomplete page
// and the error, then ends by itself with nothing installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "installer/engine/cmp_TCustomInstall.h"
#include "installer/wizard/product/SndvlInstall.h"
#include "installer/wizard/product/SndvlInstallDefinition.h"
#include "installer/wizard/product/SndvlInstallMain.h"
#include "platform/core/Application.h"
#include "platform/gui/DialogService.h"
#include "platform/machine/MachineFolder.h"
#include "tests/installer/wizard/ModalDriverSupport.h"

namespace {

using ::testing::IsEmpty;

// Records message boxes and answers OK, so a "really cancel?" question is confirmed.
class MessageRecorder : public TDialogService {
 public:
  MessageRecorder() : previous_(SetDialogs(this)) {}
  ~MessageRecorder() override { SetDialogs(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    shown.push_back(text);
    return mrOk;
  }
  std::vector<std::string> shown;

 private:
  TDialogService* previous_;
};

// Clicks the shown button of that name on the wizard's current page.
void ClickShown(ModalDriver::Window& w, const char* name) {
  for (QPushButton* button : w.Widget()->findChildren<QPushButton*>(QString::fromLatin1(name))) {
    if (button->isVisible()) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no " << name << " shown in " << w.Caption();
}

TEST(SndvlInstallProgramTest, WithoutItsArchiveTheProgramShowsTheFailureAndEndsWithNothingInstalled) {
  TemporaryMachineFolder machine;
  MessageRecorder dialogs;
  std::unique_ptr<ModalDriver> driver;
  std::vector<std::string> failures;
  bool aborted = false;
  bool terminated = false;
  bool loopRan = false;

  SndvlInstallHooks hooks;
  hooks.beforeLoop = [&](TMainForm&) {
    loopRan = true;
    driver = std::make_unique<ModalDriver>();
    driver->Expect("Setup incomplete", [](ModalDriver::Window& w) { ClickShown(w, "FinishBtn"); });
    driver->Start();
    // A run that never ends the program fails the test instead of hanging it.
    QTimer::singleShot(30000, qApp, [] { QApplication::exit(2); });
  };
  hooks.afterLoop = [&](TMainForm& form) {
    driver->Finish();
    failures = driver->failures;
    driver.reset();
    aborted = form.Install1() != nullptr && form.Install1()->Aborted();
    terminated = InstallUserInterface().Terminated();
  };

  // The program as it sits in its distribution folder on the machine.
  const std::filesystem::path program = machine->HostPath("C:\\DIST\\SETUP.EXE");
  std::filesystem::create_directories(program.parent_path());
  std::ofstream(program) << "the setup program";
  Application().SetExeName("C:\\DIST\\SETUP.EXE");

  int argc = 2;
  char name[] = "SndvlInstall";
  char source[] = "-sC:\\DIST";
  char* argv[] = {name, source, nullptr};
  EXPECT_EQ(SndvlInstallMain(argc, argv, SndvlInstallDefinitionText(), hooks), 0);

  Application().SetExeName("");
  EXPECT_TRUE(loopRan);
  EXPECT_THAT(failures, IsEmpty());
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(terminated);
  // The error names the missing archive, once.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_THAT(dialogs.shown[0], ::testing::HasSubstr("files.1"));
  EXPECT_FALSE(std::filesystem::exists(machine->HostPath("C:\\Program Files\\Sandrovel")));
}

}  // namespace
