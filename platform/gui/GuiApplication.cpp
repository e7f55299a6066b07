// Exception sink to message dialog, and the guarded event delivery.
#include "platform/gui/GuiApplication.h"

#include "platform/gui/DialogService.h"
#include "platform/gui/GuiGuard.h"

TGuiApplication::TGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallExceptionDialog();
}

TGuiApplication::~TGuiApplication() { Application().OnException = nullptr; }

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

void InstallExceptionDialog() {
  Application().OnException = [](TObject*, const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
  };
}
