// The program around the install component: the form an install definition sits on and
// what a run asks of the user interface (error and notice boxes, OK/Cancel questions, the
// end of the program). The engine opens no window itself: the wizard side plugs its Qt
// host in with SetInstallUserInterface and wraps its main window in a TInstallHostForm.
// Without one the headless host stands: it answers questions from a script and keeps a
// log of what it was shown (tests), and prints every message on a console stream (a
// console run).
//
// Usage:
//   THeadlessInstallHost host;                 // current while it lives
//   host.answers = {false};                    // the first question is answered Cancel
//   TInstallHostForm form;                     // the definition's form
//   host.SetMainForm(&form);
//   ... read the definition onto form ...
//   form.Activate();                           // the first activation starts the run
//   host.log;                                  // {"error: ...", "message: ...", ...}
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

// The form a definition sits on, as the engine sees it: its place and size, its
// maximized state and its activation handler. The window layer derives from it (or keeps
// one beside its window) and calls Activate each time the window becomes active.
class TInstallHostForm : public TComponent {
 public:
  explicit TInstallHostForm(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string_view ClassName() const override { return "TInstallHostForm"; }

  // Whether this is a plain form, whose activation handler the install component chains
  // (a custom form of another kind keeps its handler to itself).
  virtual bool IsPlainForm() const { return true; }
  virtual int Left() const { return left_; }
  virtual int Top() const { return top_; }
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }
  virtual void SetBounds(int left, int top, int width, int height);
  virtual void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  virtual void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  virtual bool Maximized() const { return maximized_; }
  virtual void Maximize() { maximized_ = true; }
  // Repaints the form now.
  virtual void Refresh() {}

  // The form's activation handler (null for none).
  std::function<void(TObject* sender)> OnActivate;
  // The window became active: runs OnActivate. An exception of the handler goes to the
  // application's exception handler (Application().HandleException), as for any event
  // handler of a window; it never leaves this call.
  void Activate() noexcept;

 private:
  int left_ = 0;
  int top_ = 0;
  int width_ = 640;
  int height_ = 480;
  bool maximized_ = false;
};

// A data module: a container of components without a window.
class TInstallDataModule : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TInstallDataModule"; }
};

// What a run asks of the user interface.
class TInstallUserInterface {
 public:
  virtual ~TInstallUserInterface() = default;
  // The program's main form, or null while there is none.
  virtual TInstallHostForm* MainForm() = 0;
  // Shows an error with its message, once (the application's standard error box).
  virtual void ShowException(const std::exception& e) = 0;
  // Shows a notice with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Asks a question with OK and Cancel; true for OK.
  virtual bool Confirm(const std::string& text) = 0;
  // Ends the program once the work under way returns (nothing is cut short).
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;
};

// The user interface of the run: the one plugged in, else a headless host printing on
// standard output.
TInstallUserInterface& InstallUserInterface();
// Plugs ui in (null: back to the headless default); returns the one before.
TInstallUserInterface* SetInstallUserInterface(TInstallUserInterface* ui);

// The user interface without windows. Current from its construction to its end.
class THeadlessInstallHost : public TInstallUserInterface {
 public:
  // console: where messages are printed as they come (null: nowhere).
  explicit THeadlessInstallHost(std::ostream* console = nullptr);
  ~THeadlessInstallHost() override;
  THeadlessInstallHost(const THeadlessInstallHost&) = delete;
  THeadlessInstallHost& operator=(const THeadlessInstallHost&) = delete;

  TInstallHostForm* MainForm() override { return mainForm_; }
  void SetMainForm(TInstallHostForm* form) { mainForm_ = form; }
  void ShowException(const std::exception& e) override;
  void ShowMessage(const std::string& text) override;
  // Takes the next scripted answer; with none left, defaultAnswer.
  bool Confirm(const std::string& text) override;
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }

  // Answers to the questions, in order.
  std::deque<bool> answers;
  bool defaultAnswer = false;
  // What was shown, in order: "error: <text>", "message: <text>", "question: <text>".
  std::vector<std::string> log;
  // The texts of the errors only.
  std::vector<std::string> Errors() const;

 private:
  void Put(const std::string& line);

  std::ostream* console_;
  TInstallHostForm* mainForm_ = nullptr;
  bool terminated_ = false;
  TInstallUserInterface* previous_;
};
