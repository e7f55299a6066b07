// The application object and its exception sink.
#include "platform/core/Application.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/Errors.h"

// Exceptions caught elsewhere pass through HandleException, which sorts them by type, then
// Deliver, which picks the installed handler or standard error. The setters store a new value
// before they run its hook, so a hook that reads it back sees the new one. The application and the
// screen are function-local statics, made on first use.
TApplication& Application() {
  static TApplication application;
  return application;
}

void TApplication::HandleException(TObject* sender) noexcept {
  const std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const EAbort&) {
    // Silent by design.
  } catch (const std::exception& e) {
    Deliver(sender, e);
  } catch (...) {
    Deliver(sender, Exception("Unknown exception"));
  }
}

void TApplication::Deliver(TObject* sender, const std::exception& e) noexcept {
  if (!OnException) {
    ShowException(e);
    return;
  }
  // Deliver is noexcept, so an exception leaving the handler would end the process; it is shown
  // directly, not passed to OnException again, which could raise once more.
  try {
    OnException(sender, e);
  } catch (const std::exception& inner) {
    ShowException(inner);
  } catch (...) {
    ShowException(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception& e) noexcept {
  std::fprintf(stderr, "%s\n", e.what());
}

void TApplication::SetHint(const std::string& hint) {
  hint_ = hint;
  if (OnHint) OnHint(this);
}

std::string TApplication::ExeName() const {
  if (!exeName_.empty()) return exeName_;
  std::error_code error;
  // The error_code overload reports an unreadable link through error instead of raising.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

void TApplication::SetArguments(int argc, const char* const* argv) {
  arguments_.clear();
  // Skips argv[0]: for {"prog", "-b"} arguments_[0] is "-b", which ParamStr(1) returns.
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

std::string TApplication::ParamStr(int i) const {
  if (i == 0) return ExeName();
  if (i < 1 || i > ParamCount()) return {};
  return arguments_[static_cast<std::size_t>(i - 1)];
}

void TApplication::ProcessMessages() {
  if (OnProcessMessages) OnProcessMessages();
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (OnCursorChange) OnCursorChange(cursor);
}

void TScreen::ActiveFormChanged() {
  if (OnActiveFormChange) OnActiveFormChange(this);
}
