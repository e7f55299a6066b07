// The copy window (see the header).
#include "installer/wizard/ordlg_CopyFile.h"

#include <QFrame>
#include <QPainter>

#include "platform/gui/AnsiText.h"
#include "platform/gui/GuiGuard.h"

namespace {

// Builds the window shown during a copy and updates it from status records. The constructor places
// the controls at fixed positions, with two bars that run from 0 to 100, so the values given to
// them are percentages. UpdateStatus then takes either a file status or a download status and
// switches between the unpacking and transfer pictures, which share one spot. It repaints at once
// after each call, and the Cancel button is passed on to the base form's Cancel.
QProgressBar* MakeBar(QWidget* parent, const char* name, int top) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setGeometry(150, top, 220, 14);
  return bar;
}

TTranslateLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int glid, int left, int top) {
  auto* label = new TTranslateLabel(AnsiToQString(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->GLID = glid;
  label->setGeometry(left, top, 90, 14);
  return label;
}

// A small picture of its own: a box being unpacked, or an arrow for a transfer.
QPixmap Picture(bool transfer) {
  QPixmap p(32, 32);
  // A new pixmap has undefined contents, so it is cleared to transparent before anything is drawn.
  p.fill(Qt::transparent);
  QPainter painter(&p);
  painter.setRenderHint(QPainter::Antialiasing);
  if (transfer) {
    painter.setBrush(QColor(0, 102, 204));
    painter.setPen(Qt::NoPen);
    // The shaft is 8 wide (x 12 to 20), the head widens to 22 (x 5 to 27) at y 16, and the tip is
    // at (16, 29).
    const QPointF arrow[] = {{12, 2}, {20, 2}, {20, 16}, {27, 16}, {16, 29}, {5, 16}, {12, 16}};
    painter.drawPolygon(arrow, 7);
  } else {
    painter.setPen(QPen(QColor(96, 64, 0), 1.5));
    painter.setBrush(QColor(224, 176, 96));
    painter.drawRect(4, 12, 24, 16);
    painter.drawLine(4, 12, 10, 4);
    painter.drawLine(28, 12, 22, 4);
  }
  return p;
}

}  // namespace

TCopyFileForm::TCopyFileForm(QWidget* owner) : TBaseDuringCopyForm(owner) {
  setObjectName(QStringLiteral("CopyFileForm"));
  setWindowTitle(QStringLiteral("Copying installation files"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // A start size only, not a fixed one, so the window can still be resized when it is placed; the
  // controls have no layout and stay where they are.
  resize(466, 119);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  setFont(f);
  auto* header = MakeLabel(this, "lblProcessing", "Processing", 14, 60, 8);
  QFont bold = f;
  bold.setBold(true);
  header->setFont(bold);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("FilePanel"));
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setGeometry(60, 26, 310, 20);
  lblCopyingFile = new QLabel(QStringLiteral("---"), panel);
  lblCopyingFile->setObjectName(QStringLiteral("lblCopyingFile"));
  // Positions count from the panel, not the form: the label starts at 64, 28 in the window, and
  // its width of 302 leaves 4 pixels at either side of the 310 wide panel.
  lblCopyingFile->setGeometry(4, 2, 302, 16);
  MakeLabel(this, "lblFileProgress", "File progress", 15, 60, 56);
  ProgressBar1 = MakeBar(this, "ProgressBar1", 56);
  MakeLabel(this, "lblTotalProgress", "Total progress", 16, 60, 78);
  ProgressBar2 = MakeBar(this, "ProgressBar2", 78);
  UnZipImage = new QLabel(this);
  UnZipImage->setObjectName(QStringLiteral("UnZipImage"));
  UnZipImage->setPixmap(Picture(false));
  UnZipImage->setGeometry(14, 26, 32, 32);
  TransferBitmap = new QLabel(this);
  TransferBitmap->setObjectName(QStringLiteral("TransferBitmap"));
  TransferBitmap->setPixmap(Picture(true));
  // Same rectangle as UnZipImage. Being created later, this label lies on top, and its filled
  // background keeps the box from showing through the transparent parts of the arrow.
  TransferBitmap->setGeometry(14, 26, 32, 32);
  TransferBitmap->setAutoFillBackground(true);
  TransferBitmap->setVisible(false);
  CancelBtn = new TTranslateBitBtn(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->GLID = 6;
  CancelBtn->setGeometry(382, 22, 75, 25);
  SetCancelButton(CancelBtn);
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Guarded([this] { Cancel(); }); });
}

void TCopyFileForm::UpdateStatus(TFileStatusParameter* fileStatus, TDownloadStatusParameter* downloadStatus) {
  // A file status wins when both are given. It also hides the transfer picture, which brings the
  // unpacking picture back after a download.
  if (fileStatus != nullptr) {
    TransferBitmap->setVisible(false);
    // QProgressBar ignores a value outside its range, so a percentage below 0 or above 100 leaves
    // the bar where it was.
    ProgressBar2->setValue(fileStatus->ContainerPercentDone);
    ProgressBar1->setValue(fileStatus->FilePercentDone);
    lblCopyingFile->setText(AnsiToQString(fileStatus->FileName));
  } else if (downloadStatus != nullptr) {
    // The total bar is left alone during a download: with the total at 40 and a download at 75,
    // the bars show 75 and 40.
    TransferBitmap->setVisible(true);
    ProgressBar1->setValue(downloadStatus->PercentDone);
    lblCopyingFile->setText(AnsiToQString(downloadStatus->FileName));
  }
  // repaint draws immediately instead of queuing a paint event, so progress shows even when the
  // caller does not return to the event loop between updates.
  repaint();
}

TFormClass CopyFileFormClass() {
  return {"TCopyFileForm", [](QWidget* owner) -> TBaseDornwellForm* { return new TCopyFileForm(owner); }};
}
