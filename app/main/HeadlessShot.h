// The headless run of the program (QUELLANT_SCREENSHOT): a while after start-up a picture
// of what a person would see is saved, and the run ends, whatever is on the screen.
//
// The picture is the main window with every message or dialog that is up drawn over it
// where it stands, or in its middle when it stands off the window (a message shown
// before the main window exists is pictured alone). The texts of the messages that were
// up go to standard error, so a log shows them. Then the run ends: open dialogs are
// dismissed as their Cancel or close button would, the windows are closed (the main
// window saves its settings as usual) and the event loop ends; a message that comes up
// while closing is dismissed the same way.
//
// The timer starts when the object is made, before the program's windows: a message shown
// modally while they are made (its own event loop) still sees the picture taken and the
// run ended. Without a message the picture waits for the main window: the program calls
// Restart when it shows, and the delay counts from there.
//
// Usage:
//   TGuiApplication app(argc, argv);
//   std::unique_ptr<TMainForm> main;
//   THeadlessShot shot("out.png", 3000, [&] { return main.get(); });
//   main = std::make_unique<TMainForm>(); ...
//   main->show();
//   shot.Restart();
//   const int status = app.exec();
//   return shot.Saved() ? status : 1;
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

class THeadlessShot : public QObject {
 public:
  // `mainWindow` gives the main window, or null while there is none.
  THeadlessShot(QString file, int delayMs, std::function<QWidget*()> mainWindow);

  // Counts the delay again from now, unless the picture was taken.
  void Restart();
  // True once the picture was written to the file.
  bool Saved() const { return saved_; }

 private:
  void Take();
  void FinishStep();

  QString file_;
  std::function<QWidget*()> mainWindow_;
  QTimer takeTimer_;
  QTimer finishTimer_;
  bool taken_ = false;
  bool saved_ = false;
};
