// The gradient backdrop (see the header).
#include "installer/engine/cmp_TBackDrop.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "installer/engine/cmp_Rotate3DLabel.h"

namespace {

TBackdrop* gTagHolder = nullptr;

std::int32_t Rgb(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

std::int32_t ResolvedRgb(std::int32_t color) {
  const QColor c = ColorToQColor(color);
  return Rgb(c.red(), c.green(), c.blue());
}

}  // namespace

int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const long long q = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -q : q);
}

std::vector<TGradientStrip> GradientStrips(std::int32_t first, std::int32_t second, bool mirrored, int extent) {
  const int from[3] = {first & 0xFF, (first >> 8) & 0xFF, (first >> 16) & 0xFF};
  const int diff[3] = {(second & 0xFF) - from[0], ((second >> 8) & 0xFF) - from[1], ((second >> 16) & 0xFF) - from[2]};
  const int count = mirrored ? 128 : 256;
  const int divisor = mirrored ? 127 : 255;
  std::vector<TGradientStrip> strips;
  for (int i = 0; i < count; ++i) {
    const std::int32_t color = Rgb(from[0] + MulDiv(i, diff[0], divisor), from[1] + MulDiv(i, diff[1], divisor),
                                   from[2] + MulDiv(i, diff[2], divisor));
    strips.push_back({MulDiv(i, extent, 256), MulDiv(i + 1, extent, 256), color});
    if (mirrored) strips.push_back({MulDiv(255 - i, extent, 256), MulDiv(256 - i, extent, 256), color});
  }
  return strips;
}

TBackdrop::TBackdrop(QWidget* owner) : QWidget(owner) {
  if (owner != nullptr) {
    setGeometry(owner->rect());
    owner->installEventFilter(this);
  }
}

TBackdrop::~TBackdrop() {
  if (gTagHolder == this) gTagHolder = nullptr;
}

void TBackdrop::Changed() { repaint(); }

void TBackdrop::SetDirection(TDirection value) {
  if (value == direction_) return;
  direction_ = value;
  Changed();
}

void TBackdrop::SetStartColor(std::int32_t value) {
  if (value == startColor_) return;
  startColor_ = value;
  Changed();
}

void TBackdrop::SetEndColor(std::int32_t value) {
  if (value == endColor_) return;
  endColor_ = value;
  Changed();
}

void TBackdrop::SetTag(int value) {
  if (value == tag_) return;
  tag_ = value;
  if (value == -1) {
    TBackdrop* previous = gTagHolder;
    gTagHolder = this;
    if (previous != nullptr && previous != this) previous->tag_ = 0;
  } else if (gTagHolder == this) {
    gTagHolder = nullptr;
  }
}

void TBackdrop::Assign(const TBackdrop& source) {
  direction_ = source.direction_;
  endColor_ = source.endColor_;
  startColor_ = source.startColor_;
  update();
}

bool TBackdrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return false;
}

void TBackdrop::paintEvent(QPaintEvent*) {
  struct Args {
    bool rows, mirrored, startFirst;
  };
  static constexpr Args kArgs[] = {
      {true, false, true},    // bdUp
      {true, false, false},   // bdDown
      {false, false, true},   // bdLeft
      {false, false, false},  // bdRight
      {true, true, false},    // bdHorzIn
      {true, true, true},     // bdHorzOut
      {false, true, true},    // bdVertIn
      {false, true, false},   // bdVertOut
  };
  const Args a = kArgs[direction_ <= bdVertOut ? direction_ : bdUp];
  const std::int32_t start = ResolvedRgb(startColor_);
  const std::int32_t end = ResolvedRgb(endColor_);
  const int extent = a.rows ? height() : width();
  QPainter painter(this);
  for (const TGradientStrip& s : GradientStrips(a.startFirst ? start : end, a.startFirst ? end : start, a.mirrored, extent)) {
    if (s.to <= s.from) continue;
    const QColor colour(s.color & 0xFF, (s.color >> 8) & 0xFF, (s.color >> 16) & 0xFF);
    if (a.rows) {
      painter.fillRect(0, s.from, width(), s.to - s.from, colour);
    } else {
      painter.fillRect(s.from, 0, s.to - s.from, height(), colour);
    }
  }
}

TBackdrop* TagHolderBackdrop() { return gTagHolder; }
