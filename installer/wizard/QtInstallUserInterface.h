// The install run's user interface in a program with windows: errors, notices and
// OK/Cancel questions are message dialogs of the dialog service (so tests answer them
// with the scripted double), and Terminate ends the application's event loop once the
// work under way has returned. Current from its construction to its end.
//
//   TQtInstallUserInterface ui;
//   ui.SetMainForm(&form);
//   ... window shown, app.exec() ...   // a run's Terminate leaves exec
#pragma once

#include "installer/engine/InstallHost.h"

class TQtInstallUserInterface : public TInstallUserInterface {
 public:
  TQtInstallUserInterface();
  ~TQtInstallUserInterface() override;
  TQtInstallUserInterface(const TQtInstallUserInterface&) = delete;
  TQtInstallUserInterface& operator=(const TQtInstallUserInterface&) = delete;

  TInstallHostForm* MainForm() override { return mainForm_; }
  void SetMainForm(TInstallHostForm* form) { mainForm_ = form; }
  // An error dialog with the message and an OK button.
  void ShowException(const std::exception& e) override;
  // An information dialog with an OK button.
  void ShowMessage(const std::string& text) override;
  // A confirmation dialog with OK and Cancel; true for OK.
  bool Confirm(const std::string& text) override;
  // Marks the program as ending and asks the application to quit from its event loop
  // (nothing under way is cut short; without an application only the mark is set).
  void Terminate() override;
  bool Terminated() const override { return terminated_; }

 private:
  TInstallHostForm* mainForm_ = nullptr;
  bool terminated_ = false;
  TInstallUserInterface* previous_;
};
