// The install run's messages and questions through the dialog service, and the end of
// the program through the Qt application.
#include "installer/wizard/QtInstallUserInterface.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/gui/DialogService.h"

TQtInstallUserInterface::TQtInstallUserInterface() : previous_(SetInstallUserInterface(this)) {}

TQtInstallUserInterface::~TQtInstallUserInterface() { SetInstallUserInterface(previous_); }

void TQtInstallUserInterface::ShowException(const std::exception& e) {
  MessageDlg(e.what(), mtError, TMsgDlgButtons{mbOK});
}

void TQtInstallUserInterface::ShowMessage(const std::string& text) {
  MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK});
}

bool TQtInstallUserInterface::Confirm(const std::string& text) {
  return MessageDlg(text, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) == mrOk;
}

void TQtInstallUserInterface::Terminate() {
  terminated_ = true;
  // Queued, so the handler that asked returns first and the quit reaches the main loop
  // even when it was asked before the loop started.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
  }
}
