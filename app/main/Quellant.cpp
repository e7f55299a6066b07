// The program body of Quellant: sets the application's title and help file, creates the
// forms that live for the whole run in their fixed order, and runs the message loop.
// The program ends when the main window closes; its settings are saved as it goes.
//
// The engine library is bound first: without it (no "Sandrovel.dll" beside the program or
// in the machine's system folder) the program says so on standard error and, where it can
// show windows, in an error message, and does not start.
//
// With the environment variable QUELLANT_SCREENSHOT set to a file name, the program
// saves a picture of what is on the screen (its main window, with any message that is up)
// to that file three seconds after start-up (once the splash has gone) and ends, so the
// look can be reviewed on a machine without a screen (app/main/HeadlessShot.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/main/HeadlessShot.h"
#include "app/main/Main.h"
#include "app/table/QDlg.h"
#include "app/table/control.h"
#include "app/main/Splash.h"
#include "app/designer/TbDesigner.h"
#include "component/SVImport.h"
#include "platform/core/Application.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GuiApplication.h"
#include "platform/report/QtPrinterHost.h"

namespace {

// True when a message box can be shown and answered: the run is not the headless
// screenshot run, and a display is at hand (a platform that draws nowhere is none).
bool CanAskTheUser() {
  if (const char* shot = std::getenv("QUELLANT_SCREENSHOT"); shot != nullptr && *shot != '\0') return false;
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr && *platform != '\0') {
    const std::string name = platform;
    return name.rfind("offscreen", 0) != 0 && name.rfind("minimal", 0) != 0;
  }
  for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(display); value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    SVEngineExports();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Quellant: %s\n", e.what());
    if (CanAskTheUser()) {
      TGuiApplication app(argc, argv);
      MessageDlg(e.what(), mtError, {mbOK});
    }
    return 1;
  }
  TGuiApplication app(argc, argv);
  Application().Title = "Quellant";
  Application().HelpFile = "Quellant.hlp";
  Application().SetArguments(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quellant"));
  // The one printer of the run: printer setup and every report print on it.
  TQtPrinterHost printerHost;
  SetPrinterHost(&printerHost);

  // The headless run's timer runs before any window is made, so a message shown while
  // they are made cannot keep the run from ending.
  std::unique_ptr<TMainForm> mainForm;
  std::optional<THeadlessShot> shot;
  if (const char* file = std::getenv("QUELLANT_SCREENSHOT"); file != nullptr && *file != '\0') {
    shot.emplace(QString::fromLocal8Bit(file), 3000, [&mainForm]() -> QWidget* { return mainForm.get(); });
  }

  // The forms of the run, in their order: the main window, the control panel, the table
  // designer (owned by the main window), the quick dialog, the splash last (it shows
  // itself). The two tool windows outlive the main window, whose table windows tell them
  // of their closing.
  mainForm = std::make_unique<TMainForm>();
  auto controlForm = std::make_unique<TControlForm>();
  auto* designer = new TTableDesigner(mainForm->AppDir, mainForm.get());  // owned by the main window
  auto qdlgForm = std::make_unique<TQDlgForm>();
  mainForm->SetTools({controlForm.get(), qdlgForm.get(), designer});
  new TSplashForm();
  mainForm->show();
  if (shot) shot->Restart();

  const int status = app.exec();
  mainForm.reset();
  qdlgForm.reset();
  controlForm.reset();
  return shot && !shot->Saved() ? 1 : status;
}
