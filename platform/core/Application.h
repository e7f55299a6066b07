// The application object: the client handle value the dataset layer hands to the
// engine when it connects, and the sink for exceptions that must not travel further
// (those raised inside callbacks of the engine, in destructors, in event handlers).
// A program with windows also keeps here its title, help file, the current hint with
// its handler, the program file and arguments, and a way to let pending window
// messages be processed; the screen object holds the cursor and the active-form
// change handler. All of it is Qt-free: the user-interface layer installs the hooks.
//
// HandleException passes the current exception to OnException when one is set (the
// user interface shows a message dialog there; tests capture the messages), else
// ShowException writes the message to standard error. EAbort is ignored: it is the
// class library's silent way to end an operation.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"

class TApplication : public TObject {
 public:
  using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

  // The value that identifies this process's main window to the engine.
  std::int32_t Handle() const { return handle_; }
  void SetHandle(std::int32_t handle) { handle_ = handle; }

  std::string Title;
  TExceptionEvent OnException;

  // The help file the help service opens ("" until a program sets it).
  std::string HelpFile;

  // The hint of the control under the mouse; setting it runs OnHint (when set).
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  std::function<void(TObject* sender)> OnHint;

  // The program file's full path, and the command-line arguments after it. Set once by
  // the program body (SetArguments); the program file defaults to the running one.
  std::string ExeName() const;
  void SetExeName(const std::string& path) { exeName_ = path; }
  void SetArguments(int argc, const char* const* argv);
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  int ParamCount() const { return static_cast<int>(arguments_.size()); }
  // Argument i (1 .. ParamCount()), "" outside that range; 0 gives ExeName().
  std::string ParamStr(int i) const;

  // Lets pending window messages be processed once (nothing without a window layer).
  void ProcessMessages();
  std::function<void()> OnProcessMessages;

  // REQUIRES being called inside a catch block (does nothing otherwise). Never raises:
  // a handler that raises has its own exception shown instead.
  void HandleException(TObject* sender = nullptr) noexcept;
  // Writes "<message>" to standard error.
  void ShowException(const std::exception& e) noexcept;

 private:
  void Deliver(TObject* sender, const std::exception& e) noexcept;

  std::int32_t handle_ = 1;
  std::string hint_;
  std::string exeName_;
  std::vector<std::string> arguments_;
};

// The process's one application object.
TApplication& Application();

enum TCursor { crDefault, crHourGlass };

// The screen: the mouse cursor shown over every window of the program and the handler
// run each time another form becomes the active one.
class TScreen : public TObject {
 public:
  TCursor Cursor() const { return cursor_; }
  // Shows cursor everywhere (through OnCursorChange, installed by the window layer).
  void SetCursor(TCursor cursor);
  std::function<void(TCursor cursor)> OnCursorChange;

  std::function<void(TObject* sender)> OnActiveFormChange;
  // Runs OnActiveFormChange (when set); the window layer calls it.
  void ActiveFormChanged();

 private:
  TCursor cursor_ = crDefault;
};

TScreen& Screen();

// Shows the hourglass for its lifetime and puts the default cursor back at its end,
// also when an exception ends the work.
class TCursorGuard {
 public:
  TCursorGuard() { Screen().SetCursor(crHourGlass); }
  ~TCursorGuard() { Screen().SetCursor(crDefault); }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;
};
