// Exception sink to message dialog, and the guarded event delivery.
#include "platform/gui/GuiApplication.h"

#include <QCursor>
#include <QStatusTipEvent>

#include "platform/gui/AnsiText.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/GuiGuard.h"

// Ties the application and screen objects to Qt while this object lives: the constructor sets the
// hooks and the destructor empties them, so none calls into a destroyed QApplication. Events pass
// through notify, which returns false for a handler that raised.
TGuiApplication::TGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  InstallExceptionDialog();
  Application().OnProcessMessages = [] { QApplication::processEvents(); };
  Screen().OnCursorChange = [](TCursor cursor) {
    // Popping before pushing keeps at most one cursor from this hook on Qt's override stack; with
    // none there, the pop does nothing.
    QApplication::restoreOverrideCursor();
    if (cursor == crHourGlass) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  };
}

TGuiApplication::~TGuiApplication() {
  Application().OnException = nullptr;
  Application().OnProcessMessages = nullptr;
  Screen().OnCursorChange = nullptr;
}

bool TGuiApplication::notify(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    Guarded([&] {
      if (QStringToAnsi(tip) != Application().Hint()) Application().SetHint(QStringToAnsi(tip));
    });
  }
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

void InstallExceptionDialog() {
  Application().OnException = [](TObject*, const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
  };
}
