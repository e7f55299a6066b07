// The program's pictures, painted with QPainter so that no image files need to ship.
#include "app/common/Resources.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace {

// Paints small pictures into pixmaps at run time. Each toolbar picture is a plain function that
// draws on whatever painter it is handed. LoadBitmapResource looks that function up by name and
// passes it to Bitmap, which prepares the canvas and runs it. The splash picture and the icon
// bypass Bitmap and paint pixmaps of their own. No picture is kept, so each call paints a new one,
// and as QPixmap requires, the GUI application object must exist first.
const QColor kTransparent(255, 0, 255);  // fuchsia: the toolbar bitmaps' transparent colour

QPixmap Bitmap(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(16, 16);
  pixmap.fill(kTransparent);
  // Declared after pixmap, so it is destroyed first: a QPainter must not outlive the device it
  // paints on.
  QPainter painter(&pixmap);
  draw(painter);
  return pixmap;
}

// With a one-pixel pen drawRect covers w + 1 by h + 1 pixels: Page(p, 3, 1, 9, 13) fills columns 3
// to 12 and rows 1 to 14. The black pen and white brush stay set on the painter, so callers choose
// their own colours afterwards.
void Page(QPainter& p, int x, int y, int w, int h) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(x, y, w, h);
}

void OpenFolder(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(255, 255, 128));
  p.drawRect(1, 4, 11, 9);
  p.setBrush(QColor(192, 160, 0));
  p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(12, 13), QPoint(1, 13)}));
}

void NewPage(QPainter& p) {
  Page(p, 3, 1, 9, 13);
  p.setPen(QColor(0, 0, 128));
  for (int y = 4; y <= 11; y += 2) p.drawLine(5, y, 10, y);
  p.setPen(QColor(255, 200, 0));
  p.drawLine(12, 1, 14, 3);
  p.drawLine(14, 1, 12, 3);
}

void Printer(QPainter& p) {
  Page(p, 4, 1, 7, 5);
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(1, 6, 13, 6);
  // Drawn after the grey body so that it covers the body's lower edge.
  Page(p, 4, 10, 7, 4);
  p.setPen(Qt::green);
  p.drawPoint(12, 8);
}

void ViewMode(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 13, 13);
  p.setPen(QColor(128, 128, 128));
  for (int y = 4; y < 14; y += 3) p.drawLine(2, y, 13, y);
  p.drawLine(6, 2, 6, 13);
  // Comes last to cover the top of the column line just drawn; fillRect has no outline, so it
  // paints exactly rows 2 and 3.
  p.fillRect(2, 2, 12, 2, QColor(0, 0, 128));
}

void Scissors(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(4, 1, 10, 10);
  p.drawLine(11, 1, 5, 10);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 160), 1.5));
  p.drawEllipse(2, 10, 4, 4);
  p.drawEllipse(9, 10, 4, 4);
}

void CopyPages(QPainter& p) {
  Page(p, 1, 1, 8, 10);
  Page(p, 6, 4, 8, 10);
  p.setPen(QColor(0, 0, 128));
  for (int y = 7; y <= 12; y += 2) p.drawLine(8, y, 12, y);
}

void Clipboard(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(160, 96, 32));
  p.drawRect(1, 2, 10, 12);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(4, 1, 4, 2);
  Page(p, 7, 6, 7, 8);
}

void ControlPanel(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(1, 1, 13, 13);
  p.setPen(QColor(0, 0, 128));
  for (int x : {4, 8, 12}) p.drawLine(x, 3, x, 12);
  // The blue pen stays in force and outlines the red squares. Each one is centred on its line: x =
  // 3 with width 2 covers columns 3 to 5, around the line at 4.
  p.setBrush(QColor(255, 0, 0));
  p.drawRect(3, 8, 2, 2);
  p.drawRect(7, 4, 2, 2);
  p.drawRect(11, 9, 2, 2);
}

void Funnel(QPainter& p) {
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 128, 192));
  p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(14, 2), QPoint(9, 8), QPoint(9, 14), QPoint(6, 12), QPoint(6, 8)}));
}

void Magnifier(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(200, 240, 255));
  p.drawEllipse(QRectF(1.5, 1.5, 8, 8));
  p.setPen(QPen(QColor(96, 64, 0), 3));
  p.drawLine(QPointF(9, 9), QPointF(14, 14));
}

void Question(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 160));
  p.drawEllipse(QRectF(1, 1, 14, 14));
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  // The disc needed NoPen to stay without an outline, but drawText paints with the pen, so one is
  // set again here.
  p.setPen(QColor(0, 0, 160));
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace

QPixmap LoadBitmapResource(const std::string& name) {
  // Built once, on the first call. Names are compared exactly, including case.
  static const std::map<std::string, void (*)(QPainter&)> kBitmaps = {
      {"BMPMAIN1", OpenFolder}, {"BMPMAIN2", NewPage},      {"BMPMAIN3", Printer},   {"BMPMAIN4", ViewMode},
      {"BMPMAIN5", Scissors},   {"BMPMAIN6", CopyPages},    {"BMPMAIN7", Clipboard}, {"BMPMAIN8", ControlPanel},
      {"BMPMAIN9", Funnel},     {"BMPMAIN10", Magnifier},   {"BMPMAIN11", Question}};
  const auto it = kBitmaps.find(name);
  return it == kBitmaps.end() ? QPixmap() : Bitmap(it->second);
}

QPixmap SplashPicture() {
  QPixmap pixmap(316, 238);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 238);
  sky.setColorAt(0, QColor(0, 32, 96));
  sky.setColorAt(1, QColor(0, 112, 160));
  // A new pixmap's contents are undefined; this fill covers all of it, so no separate clearing is
  // needed.
  p.fillRect(pixmap.rect(), sky);
  // A table drawn in perspective-free outline: title row and record rows.
  p.setPen(QPen(QColor(160, 220, 255), 1));
  for (int row = 0; row < 6; ++row) {
    // Row tops run from 96 to 166 in steps of 14, so the last row ends at 180, where the column
    // lines end too.
    const QRect cell(40, 96 + row * 14, 236, 14);
    // The title row is opaque; record rows are white with alpha 40 or 20 in turn, letting the
    // gradient show through.
    p.fillRect(cell, row == 0 ? QColor(0, 64, 128) : QColor(255, 255, 255, row % 2 ? 40 : 20));
    p.drawRect(cell);
  }
  for (int x : {110, 190}) p.drawLine(x, 96, x, 180);
  QFont title(QStringLiteral("Times New Roman"));
  title.setPixelSize(44);
  title.setBold(true);
  title.setItalic(true);
  p.setFont(title);
  // The half-transparent black copy goes first, 3 pixels right and down, so the white text lands
  // on top as if casting a shadow.
  p.setPen(QColor(0, 0, 0, 120));
  p.drawText(QRect(3, 23, 316, 60), Qt::AlignCenter, QStringLiteral("Quellant"));
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(0, 20, 316, 60), Qt::AlignCenter, QStringLiteral("Quellant"));
  return pixmap;
}

QPixmap ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 64, 160));
  p.drawRect(2, 4, 27, 6);
  p.setBrush(Qt::white);
  // Tops at 10, 16 and 22; the last box ends at 28, as do the column lines.
  for (int row = 0; row < 3; ++row) p.drawRect(2, 10 + row * 6, 27, 6);
  p.drawLine(12, 10, 12, 28);
  p.drawLine(21, 10, 21, 28);
  return pixmap;
}
