// The headless run's picture and its end (see the header).
#include "app/main/HeadlessShot.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace {

// How often the end of the run looks again for what is still open.
constexpr int kFinishStepMs = 50;

// The visible top-level windows other than `main`, the active modal one last (on top).
QList<QWidget*> WindowsOver(QWidget* main) {
  QList<QWidget*> windows;
  QWidget* modal = QApplication::activeModalWidget();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != main && w != modal && w->isVisible()) windows.append(w);
  }
  if (modal != nullptr && modal != main && modal->isVisible()) windows.append(modal);
  return windows;
}

void Dismiss(QWidget* w) {
  w->close();
  if (w->isVisible()) w->hide();
}

bool IsMessageOrDialog(const QWidget* w) {
  return qobject_cast<const QDialog*>(w) != nullptr || w->isModal();
}

}  // namespace

THeadlessShot::THeadlessShot(QString file, int delayMs, std::function<QWidget*()> mainWindow)
    : file_(std::move(file)), mainWindow_(std::move(mainWindow)) {
  takeTimer_.setSingleShot(true);
  connect(&takeTimer_, &QTimer::timeout, this, [this] { Take(); });
  connect(&finishTimer_, &QTimer::timeout, this, [this] { FinishStep(); });
  takeTimer_.start(delayMs);
}

void THeadlessShot::Restart() {
  if (!taken_) takeTimer_.start();
}

void THeadlessShot::Take() {
  QWidget* main = mainWindow_();
  if (main != nullptr && !main->isVisible()) main = nullptr;
  QList<QWidget*> over;
  for (QWidget* w : WindowsOver(main)) {
    if (IsMessageOrDialog(w)) over.append(w);
  }
  if (main == nullptr && over.isEmpty()) {  // nothing to picture yet: wait for the main window
    takeTimer_.start();
    return;
  }
  taken_ = true;
  QPixmap picture;
  QPoint origin;
  if (main != nullptr) {
    picture = main->grab();
    origin = main->mapToGlobal(QPoint(0, 0));
  } else if (!over.isEmpty()) {
    picture = over.last()->grab();
    origin = over.last()->mapToGlobal(QPoint(0, 0));
    over.removeLast();
  }
  {
    QPainter painter(&picture);
    for (QWidget* w : over) {
      const QPixmap part = w->grab();
      QRect place(w->mapToGlobal(QPoint(0, 0)) - origin, part.size() / part.devicePixelRatio());
      // A window that stands off the picture (no window was active to centre it on) is
      // drawn in the middle, as a message over the main window.
      if (!picture.rect().contains(place)) place.moveCenter(picture.rect().center());
      painter.drawPixmap(place.topLeft(), part);
    }
  }
  for (QWidget* w : WindowsOver(nullptr)) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      std::fprintf(stderr, "%s: message shown: %s\n", qPrintable(QApplication::applicationName()),
                   qPrintable(box->text()));
    }
  }
  saved_ = !picture.isNull() && picture.save(file_);
  if (!saved_) std::fprintf(stderr, "%s: cannot save %s\n", qPrintable(QApplication::applicationName()), qPrintable(file_));
  finishTimer_.start(kFinishStepMs);
  FinishStep();
}

void THeadlessShot::FinishStep() {
  // One window a step: the modal one on top first, then the main window, then the rest.
  // A window that refuses to go (its close or Cancel vetoed) is hidden.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
      if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    } else {
      Dismiss(modal);
    }
    return;
  }
  if (QWidget* main = mainWindow_(); main != nullptr && main->isVisible()) {
    Dismiss(main);
    return;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) {
      Dismiss(w);
      return;
    }
  }
  QCoreApplication::exit(0);
}
