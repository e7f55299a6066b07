// The application object and its exception sink.
#include "platform/core/Application.h"

#include <cstdio>

#include "platform/core/Errors.h"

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
