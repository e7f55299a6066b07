// The data source progress window. See cvPrgFrm.h.
#include "docout/cvPrgFrm.h"

#include <QProgressBar>
#include <QPushButton>

#include "platform/gui/GuiGuard.h"

// Builds a small fixed-size window with a bar from 0 to 100 and a Cancel button; both are children
// of the form, which deletes them with itself.
TProgressForm::TProgressForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("ProgressForm"));
  setWindowTitle(QStringLiteral("Data source progress...."));
  // A dialog border without border icons, always on top.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  setFixedSize(248, 113);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setGeometry(16, 20, 216, 20);
  BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(87, 64, 75, 25);
  // The click just records the request: the window stays open until its user reads Tag and acts on
  // it.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { Tag = 1; }); });
}
