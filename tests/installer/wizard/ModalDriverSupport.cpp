// The scripted modal driver (see the header).
#include "ModalDriverSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "installer/engine/cmp_TBaseDornwellForm.h"
#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "installer/wizard/dlgcmp_TBaseDlg.h"
#include "platform/core/Exception.h"
#include "platform/gui/AnsiText.h"

namespace {
// Waiting time is counted in ticks of this length, not read from a clock. With the default limit
// of 5000 the driver gives up on tick 501, when the count reaches 5010.
constexpr int kTickMs = 10;
}

std::string ModalDriver::Window::Caption() const { return QStringToAnsi(window_->windowTitle()); }

QWidget* ModalDriver::Window::ShownPage() const {
  if (auto* wizard = dynamic_cast<TBaseFormContainer*>(window_)) return wizard->CurrentPage();
  return window_;
}

// The search covers the whole window and takes the first match. Wizard pages repeat their button
// names, so a step on a page needs ClickOnPage to hit the right one.
void ModalDriver::Window::Click(const std::string& name) {
  auto* button = Find<QAbstractButton>(name);
  if (button == nullptr || !button->isEnabled()) {
    // The failure is recorded and not thrown, so the rest of the step still runs.
    driver_.failures.push_back("no enabled button " + name + " in " + Caption());
    return;
  }
  button->click();
}

void ModalDriver::Window::SetField(const std::string& name, const std::string& text) {
  auto* edit = Find<QLineEdit>(name);
  if (edit == nullptr) {
    driver_.failures.push_back("no field " + name + " in " + Caption());
    return;
  }
  // setText also works on a read-only edit. It emits textChanged but not textEdited, so a handler
  // tied to the latter stays silent.
  edit->setText(AnsiToQString(text));
}

std::string ModalDriver::Window::Text(const std::string& name) {
  QWidget* w = Find<QWidget>(name);
  // qobject_cast of null is null, so a missing control falls through all four tests and ends in
  // the same failure as a control of another type.
  if (auto* l = qobject_cast<QLabel*>(w)) return QStringToAnsi(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return QStringToAnsi(b->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return QStringToAnsi(e->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return QStringToAnsi(g->title());
  driver_.failures.push_back("no text control " + name + " in " + Caption());
  return {};
}

void ModalDriver::Window::CheckText(const std::string& name, const std::string& expected) {
  const std::string actual = Text(name);
  if (actual != expected) {
    driver_.failures.push_back(name + " shows \"" + actual + "\", expected \"" + expected + "\"");
  }
}

ModalDriver::ModalDriver(int timeoutMs) : timeoutMs_(timeoutMs) {
  timer_.setInterval(kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

// Destroying the driver reports nothing: steps still queued are turned into failures by Finish
// alone.
ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::Expect(const std::string& caption, Action action) {
  steps_.push_back({caption, std::move(action)});
}

void ModalDriver::Start() {
  waitedMs_ = 0;
  timer_.start();
}

void ModalDriver::Finish() {
  timer_.stop();
  for (const Step& s : steps_) failures.push_back("window never came: " + s.caption);
  steps_.clear();
}

void ModalDriver::EndWindow(QWidget* window) {
  // TModalDialog is tried first because it keeps a modal result of its own; other dialogs are
  // ended through QDialog::done. A window that is neither is left as it is.
  if (auto* form = dynamic_cast<TModalDialog*>(window)) {
    form->SetModalResult(mrAbort);
  } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->done(static_cast<int>(mrAbort));
  }
}

void ModalDriver::Tick() {
  QWidget* window = QApplication::activeModalWidget();
  if (window == nullptr || !window->isVisible()) {
    waitedMs_ += kTickMs;
    if (!steps_.empty() && waitedMs_ > timeoutMs_) {
      failures.push_back("timed out waiting for " + steps_.front().caption);
      // Dropping the remaining steps keeps one missing window from being reported again on the
      // following ticks. Any modal window that still turns up is then unexpected and gets ended.
      steps_.clear();
    }
    return;
  }
  const std::string caption = QStringToAnsi(window->windowTitle());
  if (steps_.empty()) {
    failures.push_back("unexpected window: " + caption);
    EndWindow(window);
    return;
  }
  if (caption != steps_.front().caption) {
    // The same window still showing the page of the last step (the step did not move
    // on yet) is waited for; any other window is unexpected.
    waitedMs_ += kTickMs;
    // lastWindow_ is a QPointer and turns null when its window is destroyed, so a new window at
    // the same address is not taken for the old one.
    if (window == lastWindow_ && caption == lastCaption_ && waitedMs_ <= timeoutMs_) return;
    failures.push_back("unexpected window: " + caption + " (expected " + steps_.front().caption + ")");
    steps_.clear();
    EndWindow(window);
    return;
  }
  Step step = std::move(steps_.front());
  // The step leaves the queue before its action runs, so an action that throws is not tried again
  // on the next tick.
  steps_.pop_front();
  waitedMs_ = 0;
  lastWindow_ = window;
  lastCaption_ = caption;
  seen.push_back(caption);
  Window w(*this, window);
  try {
    step.action(w);
  } catch (const Exception& e) {
    failures.push_back("step in " + caption + " raised: " + e.Message());
  } catch (const std::exception& e) {
    failures.push_back("step in " + caption + " raised: " + e.what());
  }
}

TBaseInstallForm* CurrentPage(ModalDriver::Window& w) { return dynamic_cast<TBaseInstallForm*>(w.ShownPage()); }

void ClickOnPage(ModalDriver::Window& w, const char* name) {
  TBaseInstallForm* page = CurrentPage(w);
  // A fatal assertion returns from this helper but not from the step that called it, so the step
  // goes on.
  ASSERT_NE(page, nullptr);
  auto* button = page->findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  ASSERT_FALSE(button->isHidden()) << name;
  button->click();
}

void Photograph(QWidget* window, const std::string& name) {
  const std::string file = std::string(SV_SHOT_DIR) + "/" + name + ".png";
  EXPECT_TRUE(window->grab().save(QString::fromStdString(file))) << file;
}
