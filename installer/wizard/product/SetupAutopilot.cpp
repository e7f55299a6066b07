// The setup program going through its own windows (see the header).
#include "installer/wizard/product/SetupAutopilot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "installer/wizard/dlgcmp_TBaseContainer.h"
#include "platform/gui/AnsiText.h"

namespace {

constexpr int kTickMs = 400;
constexpr int kMovesBeforeEscape = 3;
constexpr int kMovesBeforeAbort = 6;

// The page a modal window shows: a wizard's current page, else the window itself.
QWidget* ShownPage(QWidget* window) {
  if (auto* wizard = dynamic_cast<TBaseFormContainer*>(window)) return wizard->CurrentPage();
  return window;
}

// "03-Choose-Destination-Location.png": letters and digits of the caption, the rest
// one dash.
std::string PictureName(std::size_t number, const std::string& caption) {
  std::string name = (number < 10 ? "0" : "") + std::to_string(number) + "-";
  bool dash = false;
  for (const char c : caption) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      if (dash && name.back() != '-') name += '-';
      name += c;
      dash = false;
    } else {
      dash = true;
    }
  }
  return name + ".png";
}

std::string Caption(const QWidget* window) {
  const QString title = window->windowTitle();
  return QStringToAnsi(title.isEmpty() ? window->objectName() : title);
}

// The button a person presses to go on: the page's "Next >", "Finish", "Proceed" or
// "OK" (a button that has the focus may have taken the default from it), else the
// window's default button (a message box's).
QPushButton* ForwardButton(QWidget* page) {
  auto usable = [](QPushButton* b) { return b != nullptr && b->isVisible() && b->isEnabled(); };
  for (const char* name : {"NextBtn", "FinishBtn", "ProceedBtn", "OKBtn"}) {
    auto* button = page->findChild<QPushButton*>(QLatin1String(name));
    if (usable(button)) return button;
  }
  for (QPushButton* button : page->findChildren<QPushButton*>()) {
    if (usable(button) && button->isDefault()) return button;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<TSetupAutopilot> TSetupAutopilot::FromEnvironment(QWidget* mainWindow) {
  const char* folder = std::getenv(kSetupShotsVariable);
  if (folder == nullptr || *folder == '\0') return nullptr;
  std::filesystem::create_directories(folder);
  return std::make_unique<TSetupAutopilot>(folder, mainWindow);
}

TSetupAutopilot::TSetupAutopilot(std::filesystem::path folder, QWidget* mainWindow)
    : folder_(std::move(folder)), mainWindow_(mainWindow) {
  timer_.setInterval(kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
}

void TSetupAutopilot::Save(QWidget* window) {
  const std::filesystem::path file = folder_ / PictureName(pictures_.size() + 1, Caption(window));
  if (!window->grab().save(QString::fromStdString(file.string()))) {
    std::fprintf(stderr, "Could not save %s\n", file.c_str());
    return;
  }
  pictures_.push_back(file);
  std::printf("Saved %s\n", file.c_str());
  std::fflush(stdout);
}

void TSetupAutopilot::MoveOn(QWidget* page) {
  QPushButton* button = ForwardButton(page);
  if (button == nullptr) {
    PressEscape(page);
    return;
  }
  // From the event loop: the move may open a modal window of its own, which this
  // timer must be free to handle.
  QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

void TSetupAutopilot::PressEscape(QWidget* page) {
  QWidget* target = page->focusWidget() != nullptr ? page->focusWidget() : page;
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

void TSetupAutopilot::Tick() {
  if (mainWindow_ != nullptr && mainWindow_->isVisible() && !modelessSeen_.contains(mainWindow_.data())) {
    modelessSeen_.insert(mainWindow_.data());
    Save(mainWindow_);
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) {
    // The copy and status windows come and go while the install works.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == mainWindow_ || !window->isVisible() || modelessSeen_.contains(window)) continue;
      modelessSeen_.insert(window);
      Save(window);
    }
    return;
  }
  QWidget* page = ShownPage(modal);
  if (page == nullptr) return;
  const std::string key = Caption(modal) + "|" + QStringToAnsi(page->objectName());
  // A window is pictured when it first comes and moved on at the next tick.
  if (seen_.insert(key).second) {
    Save(modal);
    return;
  }
  const int moves = moves_[key]++;
  if (moves < kMovesBeforeEscape) {
    MoveOn(page);
  } else if (moves < kMovesBeforeAbort) {
    PressEscape(page);
  } else if (auto* form = dynamic_cast<TModalDialog*>(modal)) {
    QMetaObject::invokeMethod(form, [form] { form->SetModalResult(mrAbort); }, Qt::QueuedConnection);
  }
}
