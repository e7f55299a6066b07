// The application object: the client handle value the dataset layer hands to the
// engine when it connects, and the sink for exceptions that must not travel further
// (those raised inside callbacks of the engine, in destructors, in event handlers).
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

#include "platform/core/Object.h"

class TApplication : public TObject {
 public:
  using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

  // The value that identifies this process's main window to the engine.
  std::int32_t Handle() const { return handle_; }
  void SetHandle(std::int32_t handle) { handle_ = handle; }

  std::string Title;
  TExceptionEvent OnException;

  // REQUIRES being called inside a catch block (does nothing otherwise). Never raises:
  // a handler that raises has its own exception shown instead.
  void HandleException(TObject* sender = nullptr) noexcept;
  // Writes "<message>" to standard error.
  void ShowException(const std::exception& e) noexcept;

 private:
  void Deliver(TObject* sender, const std::exception& e) noexcept;

  std::int32_t handle_ = 1;
};

// The process's one application object.
TApplication& Application();
