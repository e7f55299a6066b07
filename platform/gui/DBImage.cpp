// The data-aware image: reading the field's bytes as a picture, drawing it, and the
// clipboard commands.
#include "platform/gui/DBImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/db/Field.h"
#include "platform/gui/GuiGuard.h"

// Shows the bytes of the linked field as a picture and moves pictures between the field and the
// clipboard. Load runs on each data change the link reports and decodes the field into picture_,
// which painting and copying then use without going back to the field. Cut and paste go the other
// way: they first ask the link for edit mode and change the field only if they get it.
TDBImage::TDBImage(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  link_.OnDataChange = [this] { Load(); };
  link_.OnFocusControl = [this] { setFocus(); };
  Load();
}

void TDBImage::SetDataSource(TDataSource* source) { link_.SetDataSource(source); }

void TDBImage::SetDataField(std::string_view name) { link_.SetFieldName(name); }

void TDBImage::SetStretch(bool on) {
  stretch_ = on;
  update();
}

void TDBImage::SetCenter(bool on) {
  center_ = on;
  update();
}

void TDBImage::Load() {
  // Cleared first, so a null field or bytes that cannot be decoded leave no picture instead of the
  // previous record's.
  picture_ = QImage();
  if (TField* field = link_.Field(); field != nullptr && !field->IsNull()) {
    const std::string bytes = field->AsString();
    picture_.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  update();
}

void TDBImage::CopyToClipboard() {
  if (!picture_.isNull()) QGuiApplication::clipboard()->setImage(picture_);
}

void TDBImage::CutToClipboard() {
  // Edit mode is secured before the clipboard is touched, so a refused cut changes nothing.
  if (picture_.isNull() || !link_.Edit()) return;
  CopyToClipboard();
  link_.Field()->Clear();
}

void TDBImage::PasteFromClipboard() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull() || !link_.Edit()) return;
  StorePicture(image);
}

void TDBImage::StorePicture(const QImage& image) {
  // Callers must have edit mode already. The string is built with its length, as the bitmap's
  // bytes can include zeros.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  link_.Field()->SetAsString(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TDBImage::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // A button released outside the control is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
    Guarded([this] { OnClick(this); });
  }
}

void TDBImage::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  Guarded([this] {
    if (picture_.isNull()) return;
    QPainter painter(this);
    const QRect area = contentsRect();
    if (stretch_) {
      painter.drawImage(area, picture_);
      return;
    }
    QPoint at = area.topLeft();
    // A picture 120 wide in an area of 200 starts 40 in; one 300 wide starts at -50, and the clip
    // cuts both sides equally.
    if (center_) at += QPoint((area.width() - picture_.width()) / 2, (area.height() - picture_.height()) / 2);
    painter.setClipRect(area);
    painter.drawImage(at, picture_);
  });
}
