// The setup program's main window (see the header).
#include "installer/wizard/product/SndvlInstallMainWindow.h"

#include <QEvent>

#include "installer/wizard/product/SndvlInstallMain.h"
#include "platform/gui/AnsiText.h"

// Builds the window around the main form and passes activations on to it. The label is a child of
// the backdrop, which is a child of the window, so Qt deletes both with it; a resize refits the
// two by hand, as no layout manages them.
TMainFormWindow::TMainFormWindow(TMainForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(AnsiToQString("Sandrovel"));
  // The window is still hidden, so Qt holds the resize event back until it is shown; by then the
  // children that resizeEvent uses exist.
  resize(582, 478);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  BackDrop = new TBackdrop(this);
  BackDrop->setObjectName(QStringLiteral("BackDrop"));
  BackDrop->SetTag(-1);
  BackDrop->setGeometry(rect());

  ProductLabel = new TRotate3DLabel(BackDrop);
  ProductLabel->setObjectName(QStringLiteral("ProductLabel"));
  ProductLabel->SetTag(-1);
  ProductLabel->SetCaption("Sandrovel");
  QFont labelFont(QStringLiteral("Arial"));
  labelFont.setPixelSize(24);
  labelFont.setBold(true);
  ProductLabel->setFont(labelFont);
  ProductLabel->LabelStyle().SetAShadeLTSet(false);
  ProductLabel->setGeometry(0, 0, BackDrop->width(), 65);
}

void TMainFormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // ActivationChange arrives on losing activation too; the second test lets only a gain through.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) form_.Activate();
}

void TMainFormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  BackDrop->setGeometry(rect());
  ProductLabel->setGeometry(0, 0, BackDrop->width(), 65);
}
