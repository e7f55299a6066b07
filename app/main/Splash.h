// The start-up splash: a borderless window that stays on top, with the product picture
// and its version, shown on creation and closed by its own timer 2500 ms later (it then
// frees itself).
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

class TSplashForm : public QWidget {
 public:
  // Shows the window and starts its timer.
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  QFrame* Panel1;
  QLabel* Image1;
  QLabel* Label1;
  QTimer* Timer1;

 private:
  void Timer1Timer();
};

// The splash of the run while it exists, else null.
extern TSplashForm* SplashForm;
