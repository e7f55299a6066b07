// The Qt application object of a program with a user interface. It connects the
// application's exception sink to the dialog service, so an error raised in any
// handler is shown in an error message dialog with its message, and it guards event
// delivery as a last line: an exception that a handler failed to catch still reaches
// the sink instead of ending the program inside Qt. It also carries the application
// object's hooks: a control's status tip becomes the application's hint, the screen
// cursor becomes Qt's override cursor, and ProcessMessages processes pending events.
#pragma once

#include <QApplication>

class TGuiApplication : public QApplication {
 public:
  // REQUIRES argc and argv to outlive the object (Qt keeps them).
  TGuiApplication(int& argc, char** argv);
  ~TGuiApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;
};

// Makes the application's exception sink show each error in a message dialog of type
// error with an OK button (through the current dialog service).
void InstallExceptionDialog();
