// The rotated 3D label (see the header).
#include "installer/engine/cmp_Rotate3DLabel.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "platform/gui/AnsiText.h"

namespace {

// The label whose tag is -1, or null. SetTag moves it from label to label, so at most one label
// holds it at a time.
TRotate3DLabel* gTagHolder = nullptr;
constexpr double kDegToRad = 0.017453292519943295;
constexpr std::int32_t kWhite = 0xFFFFFF;

// Truncates towards zero.
int T(double v) { return static_cast<int>(v); }

}  // namespace

// A negative value names a system colour by its low byte, so 0x80000005 gives the palette's Base;
// an index not listed falls back to the button colour. Other values carry red in the lowest byte,
// then green, then blue: 0x0000FF is red.
QColor ColorToQColor(std::int32_t color) {
  if (color < 0) {
    const QPalette palette = QApplication::palette();
    switch (color & 0xFF) {
      case 5:  // window
        return palette.color(QPalette::Base);
      case 8:  // window text
      case 18:  // button text
        return palette.color(QPalette::WindowText);
      case 15:  // button face
      default:
        return palette.color(QPalette::Button);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void TLabelStyle::Changed() {
  if (OnChange) OnChange(this);
}

void TLabelStyle::SetAngle(std::int32_t value) {
  if (value == angle_) return;
  // Angles outside 0 to 359 become 0 and are not wrapped: both 360 and -90 give 0.
  angle_ = value < 0 || value >= 360 ? 0 : value;
  Changed();
}

void TLabelStyle::SetAStyle3D(T3DEffectShort value) {
  if (value == style3D_) return;
  style3D_ = value;
  Changed();
}

void TLabelStyle::SetAShadeRightBottom(std::int32_t value) {
  if (value == shadow_) return;
  shadow_ = value;
  Changed();
}

void TLabelStyle::SetAShadeLeftTop(std::int32_t value) {
  // While ltSet_ is on the highlight is held at white, and a new colour is ignored and not
  // remembered.
  if (ltSet_ || value == highlight_) return;
  highlight_ = value;
  Changed();
}

void TLabelStyle::SetAHShadeOffSet(std::int32_t value) {
  if (value == hOffset_) return;
  hOffset_ = value;
  // The offsets are used only when the shadowed style is painted, so under another style the new
  // value is stored without a notice.
  if (style3D_ == A3dShadowed) Changed();
}

void TLabelStyle::SetAVShadeOffSet(std::int32_t value) {
  if (value == vOffset_) return;
  vOffset_ = value;
  if (style3D_ == A3dShadowed) Changed();
}

void TLabelStyle::SetAShadeLTSet(bool value) {
  if (value != ltSet_) {
    ltSet_ = value;
    if (value) {
      // The highlight must be saved before white replaces it, since switching the flag off
      // restores it from here.
      savedHighlight_ = highlight_;
      highlight_ = kWhite;
    } else {
      highlight_ = savedHighlight_;
    }
  }
  if (ltSet_ && (style3D_ == A3dResit || style3D_ == A3dRaised) && savedHighlight_ != kWhite) Changed();
}

// Copies the fields directly and gives one notice at the end, where the setters would give one for
// each change. OnChange is not copied, so the target keeps its own listener.
void TLabelStyle::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TLabelStyle*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  angle_ = other->angle_;
  style3D_ = other->style3D_;
  shadow_ = other->shadow_;
  highlight_ = other->highlight_;
  ltSet_ = other->ltSet_;
  hOffset_ = other->hOffset_;
  vOffset_ = other->vOffset_;
  Changed();
}

// Gives the point where the top left corner of the text lands after a counter-clockwise turn about
// the widget's centre. For 80x20 text centred in 200x50, angle 0 gives (60, 15) and angle 90 gives
// (90, 65), from where the text runs upwards. Left and right alignment set x from the unrotated
// width, while y follows the same formula for all alignments.
TLabelTextOrigin RotatedTextOrigin(TAlignment alignment, int angle, int width, int height, int textWidth,
                                   int textHeight) {
  const double c = std::cos(angle * kDegToRad);
  const double s = std::sin(angle * kDegToRad);
  const double hw = textWidth / 2.0;
  const double hh = textHeight / 2.0;
  const int cx = width / 2;
  const int cy = height / 2;
  int x = 0;
  if (alignment == taRightJustify) {
    x = width - textWidth;
  } else if (alignment == taCenter) {
    x = cx - T(hw * c) - T(hh * s);
  }
  return {x, cy + T(hw * s) - T(hh * c)};
}

TRotate3DLabel::TRotate3DLabel(QWidget* owner) : QWidget(owner) {
  QFont f = font();
  f.setFamily(QStringLiteral("Arial"));
  f.setBold(true);
  setFont(f);
  // Style setters repaint the label through this handler. Capturing this is sound because style_
  // is a member and goes with the label.
  style_.OnChange = [this](TLabelStyle*) { update(); };
}

TRotate3DLabel::~TRotate3DLabel() {
  // Without this TagHolderLabel would return a pointer to a destroyed label.
  if (gTagHolder == this) gTagHolder = nullptr;
}

void TRotate3DLabel::SetLabelStyle(const TLabelStyle& style) {
  style_.Assign(style);
  update();
}

void TRotate3DLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  update();
}

void TRotate3DLabel::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  update();
}

void TRotate3DLabel::SetColor(std::int32_t color) {
  color_ = color;
  update();
}

void TRotate3DLabel::SetMyTransparent(bool value) {
  if (value == myTransparent_) return;
  myTransparent_ = value;
  update();
}

void TRotate3DLabel::SetTag(int value) {
  if (value == tag_) return;
  tag_ = value;
  if (value == -1) {
    TRotate3DLabel* previous = gTagHolder;
    gTagHolder = this;
    // The former holder's tag is set directly, as gTagHolder already points to this label. A
    // holder that takes another tag itself clears the pointer in the branch below.
    if (previous != nullptr && previous != this) previous->tag_ = 0;
  } else if (gTagHolder == this) {
    gTagHolder = nullptr;
  }
}

// The alignment, colour and tag are not taken over. Copying a tag of -1 here would bypass SetTag
// and leave two labels with it.
void TRotate3DLabel::Assign(const TRotate3DLabel& source) {
  caption_ = source.caption_;
  style_.Assign(source.style_);
  setFont(source.font());
  setGeometry(source.geometry());
  myTransparent_ = source.myTransparent_;
  update();
}

void TRotate3DLabel::paintEvent(QPaintEvent*) {
  const int angle = style_.Angle();
  cos_ = std::cos(angle * kDegToRad);
  sin_ = std::sin(angle * kDegToRad);
  const QColor textColour = palette().color(QPalette::WindowText);
  // The effects are for transparent labels only. This must come before the style is read for the
  // offsets below and for the drawing passes.
  if (!myTransparent_) style_.ForceStyle3D(A3dNormal);
  int highlightOffset = 0;
  int shadowOffset = 0;
  // Raised puts the highlight one pixel up and left and the shadow one pixel down and right;
  // A3dResit swaps the two, so the text looks sunken.
  if (style_.AStyle3D() == A3dRaised) {
    highlightOffset = -1;
    shadowOffset = 1;
  } else if (style_.AStyle3D() == A3dResit) {
    highlightOffset = 1;
    shadowOffset = -1;
  }

  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  const QString text = AnsiToQString(caption_);
  const QFontMetrics metrics(font());
  int w = metrics.horizontalAdvance(text);
  int h = metrics.height();
  // Computed from the bare text size, so it has to come before w and h are enlarged for the
  // background.
  const TLabelTextOrigin origin = RotatedTextOrigin(alignment_, angle, width(), height(), w, h);

  if (!myTransparent_) {
    w += 10;
    h += 7;
    const int cx = width() / 2;
    const int cy = height() / 2;
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    // The four corners of the enlarged box, turned about the widget's centre with the signs used
    // in RotatedTextOrigin. For 80x20 text in 200x50 at angle 0 the box is 90x27, with corners
    // from (55, 12) to (145, 38).
    const QPoint corners[4] = {
        {cx - T(hw * cos_) - T(hh * sin_), cy + T(hw * sin_) - T(hh * cos_)},
        {cx + T(hw * cos_) - T(hh * sin_), cy - T(hw * sin_) - T(hh * cos_)},
        {cx + T(hw * cos_) + T(hh * sin_), cy - T(hw * sin_) + T(hh * cos_)},
        {cx - T(hw * cos_) + T(hh * sin_), cy + T(hw * sin_) + T(hh * cos_)},
    };
    painter.setPen(Qt::black);
    painter.setBrush(ColorToQColor(color_));
    painter.drawPolygon(corners, 4);
    // The text that follows is drawn on the label's colour as well.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(ColorToQColor(color_));
  }

  // Moves the painter's origin to the text's corner and then turns it; the other order would turn
  // the offset too. The angle is negated because QPainter turns clockwise for positive values.
  // drawText expects the baseline, hence the ascent, and save and restore keep the passes from
  // adding up.
  auto drawAt = [&](int x, int y, const QColor& colour) {
    painter.save();
    painter.setPen(colour);
    painter.translate(x, y);
    painter.rotate(-angle);
    painter.drawText(0, metrics.ascent(), text);
    painter.restore();
  };
  const T3DEffectShort style = style_.AStyle3D();
  if (style == A3dResit || style == A3dRaised || style == A3dShadowed) {
    if (style != A3dShadowed) {
      drawAt(origin.x + highlightOffset, origin.y + highlightOffset, ColorToQColor(style_.AShadeLeftTop()));
    }
    if (style == A3dShadowed) {
      drawAt(origin.x + style_.AHShadeOffSet(), origin.y + style_.AVShadeOffSet(),
             ColorToQColor(style_.AShadeRightBottom()));
    } else {
      drawAt(origin.x + shadowOffset, origin.y + shadowOffset, ColorToQColor(style_.AShadeRightBottom()));
    }
  }
  // Drawn last so that the text lies over its highlight and shadow.
  drawAt(origin.x, origin.y, textColour);
}

TRotate3DLabel* TagHolderLabel() { return gTagHolder; }
