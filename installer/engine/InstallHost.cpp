// The host form's activation, the current user interface and the headless host.
#include "installer/engine/InstallHost.h"

#include <iostream>
#include <ostream>

#include "platform/core/Application.h"

namespace {

// Routes what a run shows and asks to the one current user interface, held in gPlugged, and runs
// the form's activation handler, passing its exceptions to the application. A headless host plugs
// itself in when built and puts its predecessor back when destroyed, so nested hosts must end in
// reverse order. With nothing plugged in, a console host made on first use answers.
TInstallUserInterface* gPlugged = nullptr;

}  // namespace

void TInstallHostForm::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TInstallHostForm::Activate() noexcept {
  if (!OnActivate) return;
  // A copy: the handler may put another one in its place while it runs.
  const std::function<void(TObject*)> handler = OnActivate;
  try {
    handler(this);
  } catch (...) {
    Application().HandleException(this);
  }
}

TInstallUserInterface& InstallUserInterface() {
  if (gPlugged != nullptr) return *gPlugged;
  // Never deleted, so the reference handed out stays valid until the process ends.
  static THeadlessInstallHost* console = [] {
    TInstallUserInterface* before = gPlugged;
    auto* host = new THeadlessInstallHost(&std::cout);
    gPlugged = before;  // the default is never current by itself
    return host;
  }();
  return *console;
}

TInstallUserInterface* SetInstallUserInterface(TInstallUserInterface* ui) {
  TInstallUserInterface* previous = gPlugged;
  gPlugged = ui;
  return previous;
}

THeadlessInstallHost::THeadlessInstallHost(std::ostream* console)
    : console_(console), previous_(SetInstallUserInterface(this)) {}

THeadlessInstallHost::~THeadlessInstallHost() {
  // A host that is no longer current leaves the pointer alone, so a user interface plugged in
  // later stays.
  if (gPlugged == this) SetInstallUserInterface(previous_);
}

void THeadlessInstallHost::Put(const std::string& line) {
  log.push_back(line);
  if (console_ != nullptr) *console_ << line << std::endl;
}

void THeadlessInstallHost::ShowException(const std::exception& e) { Put(std::string("error: ") + e.what()); }

void THeadlessInstallHost::ShowMessage(const std::string& text) { Put("message: " + text); }

bool THeadlessInstallHost::Confirm(const std::string& text) {
  Put("question: " + text);
  if (answers.empty()) return defaultAnswer;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<std::string> THeadlessInstallHost::Errors() const {
  std::vector<std::string> errors;
  for (const std::string& line : log) {
    // The prefix is 7 characters and must start the line: "error: disk full" gives "disk full".
    if (line.rfind("error: ", 0) == 0) errors.push_back(line.substr(7));
  }
  return errors;
}
