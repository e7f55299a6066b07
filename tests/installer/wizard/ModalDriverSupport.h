// A script for modal windows: a test lists, in order, the windows it expects (by
// caption) and what to do in each (click a button by object name, type into a field,
// check a text), then starts the code that shows them. The driver watches the active
// modal window from a timer inside the modal loop and runs each step once its window is
// up. A window that is not the next one expected, or a step whose window does not come
// within the time limit, is a failure: the driver records it and ends that window with
// mrAbort, so a broken test fails instead of hanging.
//
//   ModalDriver driver;
//   driver.Expect("Welcome", [](ModalDriver::Window& w) { w.Click("NextBtn"); });
//   driver.Start();
//   manager.RunWizard();
//   driver.Finish();   // records the steps that never ran as failures
//   EXPECT_THAT(driver.failures, IsEmpty());
//
// Inside a step, CurrentPage and ClickOnPage work on the page a wizard shows:
//   driver.Expect("Welcome", [](ModalDriver::Window& w) { ClickOnPage(w, "NextBtn"); });
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TBaseInstallForm;

class ModalDriver {
 public:
  // The window of a step, with the actions a step performs in it.
  class Window {
   public:
    Window(ModalDriver& driver, QWidget* window) : driver_(driver), window_(window) {}
    QWidget* Widget() const { return window_; }
    std::string Caption() const;
    // The page the window shows: a wizard's current page (each page of a wizard has
    // its own buttons of the same names), else the window itself.
    QWidget* ShownPage() const;
    // Clicks the button of that object name (a failure when there is none or it is off).
    void Click(const std::string& name);
    // Types text into the edit of that name.
    void SetField(const std::string& name, const std::string& text);
    // The text of the label, button or edit of that name ("" and a failure when none).
    std::string Text(const std::string& name);
    // Records a failure unless the named control shows expected.
    void CheckText(const std::string& name, const std::string& expected);
    template <class T>
    T* Find(const std::string& name) const {
      return window_->findChild<T*>(QString::fromStdString(name));
    }

   private:
    ModalDriver& driver_;
    QWidget* window_;
  };
  using Action = std::function<void(Window& window)>;

  explicit ModalDriver(int timeoutMs = 5000);
  ~ModalDriver();

  // Queues a step for the window whose caption is caption.
  void Expect(const std::string& caption, Action action);
  void Start();
  // Stops watching; steps that never ran become failures.
  void Finish();

  std::vector<std::string> failures;
  // The captions of the windows the steps ran in, in order.
  std::vector<std::string> seen;

 private:
  struct Step {
    std::string caption;
    Action action;
  };
  void Tick();
  void EndWindow(QWidget* window);

  std::deque<Step> steps_;
  QTimer timer_;
  int timeoutMs_;
  int waitedMs_ = 0;
  QPointer<QWidget> lastWindow_;
  std::string lastCaption_;
};

// The page of the window: a wizard's current page, else the window itself when it is a
// page (null when it is not).
TBaseInstallForm* CurrentPage(ModalDriver::Window& w);
// Clicks the button of that object name on CurrentPage(w); a fatal failure of the test
// when there is no page, no such button or it is hidden.
void ClickOnPage(ModalDriver::Window& w, const char* name);

// Saves a picture of the window as <build folder>/<name>.png; a failure of the test when
// it cannot be written.
void Photograph(QWidget* window, const std::string& name);
