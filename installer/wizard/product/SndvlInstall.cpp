// The setup program's body: the application, the classes and units the definition
// needs, the main form read from the definition, the page forms the program keeps for
// its whole run, the main window and the event loop. The install run starts at the main
// window's first activation and ends the program through the user interface's
// Terminate. With SNDVL_SETUP_SHOTS set, the program goes through its windows by itself
// and saves pictures of them (SetupAutopilot.h). Built into the SndvlInstall program
// only (its main is left out of test builds with SV_SNDVL_NO_MAIN).
#include "installer/wizard/product/SndvlInstall.h"

#include <exception>
#include <memory>

#include "installer/engine/SetupLoader.h"
#include "installer/wizard/QtInstallUserInterface.h"
#include "installer/wizard/dlgcmp_ToolkitDialogs.h"
#include "installer/wizard/product/DelphiVer.h"
#include "installer/wizard/product/InstallCheck.h"
#include "installer/wizard/product/ReadMe.h"
#include "installer/wizard/product/SetupAutopilot.h"
#include "installer/wizard/product/SndvlInstallDefinition.h"
#include "installer/wizard/product/SndvlInstallMain.h"
#include "installer/wizard/product/SndvlInstallMainWindow.h"
#include "platform/core/Application.h"
#include "platform/core/FormReader.h"
#include "platform/gui/GuiApplication.h"

namespace {

// Registers the classes and units once per process, however often the routine runs.
void InitializeUnitsOnce() {
  static const bool done = [] {
    RegisterMainFormClasses();
    InitializeToolkitUnits();
    InitializeProductUnits();
    return true;
  }();
  (void)done;
}

// The install run names its program by Windows path (its folder is the source folder,
// BUILD.INF lies beside it, the resume command starts it again): a program started from
// the machine's drives takes its Windows path; one started from elsewhere keeps the
// host path, and a run that needs its folder then reports it missing.
void NameTheProgramOnTheMachine() {
  const std::string self = Application().ExeName();
  if (self.empty() || self.front() != '/') return;  // already a Windows path (a test sets one)
  try {
    Application().SetExeName(WindowsPathOnMachine(Machine(), self));
  } catch (const EMachinePath&) {
  }
}

}  // namespace

int SndvlInstallMain(int argc, char** argv, std::string_view definition, const SndvlInstallHooks& hooks) {
  TGuiApplication app(argc, argv);
  Application().SetArguments(argc, argv);
  NameTheProgramOnTheMachine();
  TQtInstallUserInterface ui;
  InitializeUnitsOnce();

  TMainForm form;
  try {
    ReadComponentText(definition, &form);
    form.DoCreate();
  } catch (const std::exception& e) {
    ui.ShowException(e);
    return 1;
  }
  SetMainForm(&form);
  ui.SetMainForm(&form);

  // Kept for the whole run and never shown: each wizard makes its own pages.
  auto versions = std::make_unique<TIDEVersionDialog>(nullptr);
  auto confirm = std::make_unique<TConfirmInstall>(nullptr);
  auto readMe = std::make_unique<TReadMeDialog>(nullptr);

  TMainFormWindow window(form);
  window.show();
  window.activateWindow();
  // Set in the environment, the program goes through its windows by itself.
  const std::unique_ptr<TSetupAutopilot> autopilot = TSetupAutopilot::FromEnvironment(&window);
  if (hooks.beforeLoop) hooks.beforeLoop(form);
  const int result = ui.Terminated() ? 0 : QApplication::exec();
  if (hooks.afterLoop) hooks.afterLoop(form);
  SetMainForm(nullptr);
  return result;
}

#ifndef SV_SNDVL_NO_MAIN
int main(int argc, char** argv) { return SndvlInstallMain(argc, argv, SndvlInstallDefinitionText()); }
#endif
