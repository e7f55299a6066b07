// The about box.
#include "app/main/About.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/common/Resources.h"

// Lays out a fixed-size box at set pixel positions: a sunken panel holding the icon, the
// twice-drawn product name and the version line, with a default OK button below. The constructor
// makes every widget, and running the box modally reports whether it was left through OK.
TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About Quellant"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(298, 218);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setGeometry(8, 8, 281, 161);
  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  // The leading :: is needed: inside the class the plain name means the label member, which hides
  // the resource function.
  ProgramIcon->setPixmap(::ProgramIcon());
  ProgramIcon->setGeometry(24, 8, 32, 32);

  QFont nameFont;
  // Qt tries the families in this order, so the second serves where the first is not installed.
  nameFont.setFamilies({QStringLiteral("Swis721 BlkEx BT"), QStringLiteral("DejaVu Sans")});
  nameFont.setPixelSize(24);
  nameFont.setBold(true);
  nameFont.setItalic(true);
  nameFont.setUnderline(true);
  // The navy copy lies under the blue one, one pixel lower and two to the left.
  ProductShadow = new QLabel(QStringLiteral("Quellant"), Panel1);
  ProductShadow->setObjectName(QStringLiteral("ProductShadow"));
  ProductShadow->setFont(nameFont);
  ProductShadow->setStyleSheet(QStringLiteral("color: navy; background: transparent;"));
  ProductShadow->move(84, 9);
  // No layout manages the labels, so each takes the size of its text here, after the font is set.
  ProductShadow->adjustSize();
  ProductName = new QLabel(QStringLiteral("Quellant"), Panel1);
  ProductName->setObjectName(QStringLiteral("ProductName"));
  ProductName->setFont(nameFont);
  ProductName->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
  ProductName->move(86, 8);
  ProductName->adjustSize();

  Version = new QLabel(Panel1);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setText(QStringLiteral("Quellant - Version 2.1"));
  Version->move(8, 56);
  Version->adjustSize();

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  OKButton->setGeometry(111, 180, 75, 25);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TModalResult TAboutBox::ExecuteModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }
