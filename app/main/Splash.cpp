// The splash window.
#include "app/main/Splash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "app/common/Resources.h"
#include "platform/gui/GuiGuard.h"

// Shows a picture window, centred on the primary screen, that ends itself: the constructor starts
// a one-shot timer and shows the window, the timer closes it, and closing deletes it. A global
// pointer names the latest one.
TSplashForm* SplashForm = nullptr;

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  SplashForm = this;
  setObjectName(QStringLiteral("SplashForm"));
  // Closing frees the object, so it must be created with new, as main does.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(322, 244);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(3);
  Panel1->setGeometry(0, 0, 322, 244);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(SplashPicture());
  // The 3-pixel frame leaves 322 - 6 = 316 by 244 - 6 = 238 for the picture.
  Image1->setGeometry(3, 3, 316, 238);
  Label1 = new QLabel(QStringLiteral("(Version 2.1)"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSize(12);
  font.setBold(true);
  Label1->setFont(font);
  Label1->setStyleSheet(QStringLiteral("color: #00ffff; background: transparent;"));
  Label1->move(88, 192);
  Label1->adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
  Timer1->start(2500);
  show();
}

TSplashForm::~TSplashForm() {
  // An older splash going away must not clear the pointer to a newer one.
  if (SplashForm == this) SplashForm = nullptr;
}

void TSplashForm::Timer1Timer() { close(); }
