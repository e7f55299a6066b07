// The rotated 3D label's style rules and placement, the single Tag -1 holders, and the
// backdrop's gradient checked by its pixels.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <memory>

#include "installer/engine/cmp_Rotate3DLabel.h"
#include "installer/engine/cmp_TBackDrop.h"

namespace {

// Tests the decorative controls on three levels: a style object on its own, the arithmetic for
// text origin and gradient strips, and whole controls painted with grab() and read back by pixel.
// The watcher counts the style's change signals, so a test can tell a silently stored value from
// one that asks for a repaint. Colour integers carry red in the lowest byte, so 0x0000FF is red,
// whereas QColor takes red first.
struct StyleWatch {
  TLabelStyle style;
  int changes = 0;
  StyleWatch() {
    // The handler keeps this object's address, so a StyleWatch has to stay where it was built.
    style.OnChange = [this](TLabelStyle*) { ++changes; };
  }
};

TEST(LabelStyle, WritersStoreAndSignalAsTheirRulesSay) {
  struct Case {
    const char* what;
    std::function<void(TLabelStyle&)> setUp;  // runs before counting
    std::function<void(TLabelStyle&)> write;
    std::function<bool(const TLabelStyle&)> stored;
    int changes;
  };
  // Rows without a set-up rely on the defaults, among them a raised style and a white highlight.
  // An angle out of range goes to 0 and does not wrap: 725 gives 0, not 5.
  const Case cases[] = {
      {"angle 360 becomes 0", nullptr, [](TLabelStyle& s) { s.SetAngle(360); },
       [](const TLabelStyle& s) { return s.Angle() == 0; }, 1},
      {"angle 725 becomes 0", [](TLabelStyle& s) { s.SetAngle(10); }, [](TLabelStyle& s) { s.SetAngle(725); },
       [](const TLabelStyle& s) { return s.Angle() == 0; }, 1},
      {"angle -1 becomes 0", [](TLabelStyle& s) { s.SetAngle(10); }, [](TLabelStyle& s) { s.SetAngle(-1); },
       [](const TLabelStyle& s) { return s.Angle() == 0; }, 1},
      {"angle 45", nullptr, [](TLabelStyle& s) { s.SetAngle(45); },
       [](const TLabelStyle& s) { return s.Angle() == 45; }, 1},
      {"the same value is no change", nullptr, [](TLabelStyle& s) { s.SetAStyle3D(A3dRaised); },
       [](const TLabelStyle& s) { return s.AStyle3D() == A3dRaised; }, 0},
      {"offset on a raised style: stored, no repaint", nullptr, [](TLabelStyle& s) { s.SetAHShadeOffSet(9); },
       [](const TLabelStyle& s) { return s.AHShadeOffSet() == 9; }, 0},
      {"offset on a shadowed style repaints", [](TLabelStyle& s) { s.SetAStyle3D(A3dShadowed); },
       [](TLabelStyle& s) { s.SetAVShadeOffSet(3); }, [](const TLabelStyle& s) { return s.AVShadeOffSet() == 3; },
       1},
      {"highlight ignored while forced white",
       [](TLabelStyle& s) {
         // Red has to be written before the forcing is switched on, since a later write is
         // ignored.
         s.SetAShadeLeftTop(0x0000FF);
         s.SetAShadeLTSet(true);
       },
       [](TLabelStyle& s) { s.SetAShadeLeftTop(0x00FF00); },
       [](const TLabelStyle& s) { return s.AShadeLeftTop() == 0xFFFFFF; }, 0},
      {"switching off restores the saved highlight, silently",
       [](TLabelStyle& s) {
         s.SetAShadeLeftTop(0x0000FF);
         s.SetAShadeLTSet(true);
       },
       [](TLabelStyle& s) { s.SetAShadeLTSet(false); },
       [](const TLabelStyle& s) { return s.AShadeLeftTop() == 0x0000FF; }, 0},
      {"switching on over a coloured highlight repaints", [](TLabelStyle& s) { s.SetAShadeLeftTop(0x0000FF); },
       [](TLabelStyle& s) { s.SetAShadeLTSet(true); },
       [](const TLabelStyle& s) { return s.AShadeLeftTop() == 0xFFFFFF && s.SavedHighlight() == 0x0000FF; }, 1},
      {"switching on over white is silent", nullptr, [](TLabelStyle& s) { s.SetAShadeLTSet(true); },
       [](const TLabelStyle& s) { return s.AShadeLTSet(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StyleWatch w;
    if (c.setUp) c.setUp(w.style);
    // Set-up calls can signal too, so the count restarts here and holds only what the write under
    // test causes.
    w.changes = 0;
    c.write(w.style);
    EXPECT_TRUE(c.stored(w.style));
    EXPECT_EQ(w.changes, c.changes);
  }
}

TEST(LabelStyle, AssignCopiesThePublishedValuesAndSignalsOnce) {
  TLabelStyle source;
  source.SetAngle(30);
  source.SetAStyle3D(A3dShadowed);
  source.SetAHShadeOffSet(2);
  source.SetAShadeLeftTop(0x123456);
  StyleWatch w;
  // Several values change but one signal is expected, so Assign cannot signal for each value. The
  // watcher's own handler has to survive the copy, or the count would stay 0.
  w.style.Assign(source);
  EXPECT_EQ(w.style.Angle(), 30);
  EXPECT_EQ(w.style.AStyle3D(), A3dShadowed);
  EXPECT_EQ(w.style.AHShadeOffSet(), 2);
  EXPECT_EQ(w.style.AShadeLeftTop(), 0x123456);
  EXPECT_EQ(w.changes, 1);
}

TEST(RotatedLabel, TextOriginByAlignment) {
  // 200 x 100 label, text 80 x 20.
  struct Case {
    TAlignment alignment;
    int angle;
    int x, y;
  };
  // For centred text the origin is the text's top left corner turned about the label's centre
  // (100, 50). At 0 degrees that is 100 - 40 = 60 and 50 - 10 = 40; at 90 it is 100 - 10 = 90 and
  // 50 + 40 = 90; at 180 it is 140 and 60.
  const Case cases[] = {
      {taCenter, 0, 60, 40},        {taLeftJustify, 0, 0, 40},  {taRightJustify, 0, 120, 40},
      {taRightJustify, 90, 120, 90},  // still Width minus the unrotated text width
      {taCenter, 90, 90, 90},       {taCenter, 180, 140, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const TLabelTextOrigin o = RotatedTextOrigin(c.alignment, c.angle, 200, 100, 80, 20);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
  }
}

TEST(RotatedLabel, AnOpaquePaintLeavesThePlainStyleBehind) {
  TRotate3DLabel label;
  label.resize(120, 60);
  label.SetCaption("Setup");
  label.SetMyTransparent(false);
  (void)label.grab();
  // Painting writes to the style: the default raised style has become A3dNormal, and going back to
  // transparent below does not restore it.
  EXPECT_EQ(label.LabelStyle().AStyle3D(), A3dNormal);
  label.SetMyTransparent(true);
  (void)label.grab();
  EXPECT_EQ(label.LabelStyle().AStyle3D(), A3dNormal);
}

TEST(RotatedLabel, OpaqueBackgroundIsPaintedInTheLabelsColour) {
  TRotate3DLabel label;
  label.resize(200, 100);
  label.SetCaption("Setup");
  label.SetColor(0x0000FF);  // red
  label.SetMyTransparent(false);
  const QImage image = label.grab().toImage();
  // Inside the background's margin, left of the text.
  const int textWidth = QFontMetrics(label.font()).horizontalAdvance("Setup");
  // The background is 10 pixels wider than the text and centred on x = 100. For a text of 40
  // pixels it starts at 75 and the text at 80, so the sample at 77 falls in the margin.
  EXPECT_EQ(image.pixelColor(100 - (textWidth + 10) / 2 + 2, 50), QColor(255, 0, 0));
  EXPECT_NE(image.pixelColor(2, 2), QColor(255, 0, 0));
}

// Counts the pixels of exactly that colour.
int CountColour(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour ? 1 : 0;
  }
  return n;
}

TEST(RotatedLabel, EachStyleDrawsItsShadesAroundTheText) {
  // Shadow and highlight are the integers 0x0000FF and 0xFF0000 set below, in QColor's order. All
  // three differ from each other and from the white background, so an exact match tells which
  // layer was drawn.
  const QColor text(0, 128, 0), shadow(255, 0, 0), highlight(0, 0, 255);
  struct Case {
    T3DEffectShort style;
    bool shadowDrawn, highlightDrawn;
  };
  const Case cases[] = {
      {A3dNormal, false, false}, {A3dRaised, true, true}, {A3dResit, true, true}, {A3dShadowed, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    TRotate3DLabel label;
    label.resize(80, 200);
    label.SetCaption("Setup");
    QFont f = label.font();
    f.setPointSize(20);
    label.setFont(f);
    label.setAutoFillBackground(true);
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, Qt::white);
    label.setPalette(p);
    label.LabelStyle().SetAngle(90);
    label.LabelStyle().SetAStyle3D(c.style);
    label.LabelStyle().SetAShadeRightBottom(0x0000FF);
    label.LabelStyle().SetAShadeLeftTop(0xFF0000);
    label.SetAlignment(taCenter);
    const QImage image = label.grab().toImage();
    EXPECT_GT(CountColour(image, text), 0);
    // Only presence is compared, since the number of pixels depends on the font.
    EXPECT_EQ(CountColour(image, shadow) > 0, c.shadowDrawn);
    EXPECT_EQ(CountColour(image, highlight) > 0, c.highlightDrawn);
  }
}

TEST(TagHolders, OneLabelAndOneBackdropHoldMinusOne) {
  auto first = std::make_unique<TRotate3DLabel>();
  TRotate3DLabel second;
  TBackdrop backdrop;
  first->SetTag(-1);
  EXPECT_EQ(TagHolderLabel(), first.get());
  backdrop.SetTag(-1);  // the backdrops keep their own record
  EXPECT_EQ(TagHolderLabel(), first.get());
  EXPECT_EQ(TagHolderBackdrop(), &backdrop);
  second.SetTag(-1);
  // Taking -1 resets the former holder's tag to 0, so the two labels do not both carry it.
  EXPECT_EQ(first->Tag(), 0);
  EXPECT_EQ(TagHolderLabel(), &second);
  second.SetTag(5);
  EXPECT_EQ(TagHolderLabel(), nullptr);
  first->SetTag(-1);
  first.reset();
  // A destroyed holder has to clear the record, or it would point to freed memory.
  EXPECT_EQ(TagHolderLabel(), nullptr);
  backdrop.SetTag(0);
  EXPECT_EQ(TagHolderBackdrop(), nullptr);
}

TEST(Gradient, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(1, 3, 2), 2);
  EXPECT_EQ(MulDiv(-1, 3, 2), -2);
  EXPECT_EQ(MulDiv(127, -255, 255), -127);
  EXPECT_EQ(MulDiv(1, 100, 256), 0);
}

TEST(Gradient, StripsCoverTheExtentOnceAtAnyHeight) {
  for (int extent : {1, 100, 255, 256, 300, 512}) {
    for (bool mirrored : {false, true}) {
      SCOPED_TRACE(extent);
      std::vector<int> covered(static_cast<std::size_t>(extent), 0);
      for (const TGradientStrip& s : GradientStrips(0, 0xFFFFFF, mirrored, extent)) {
        // A strip stops before its "to" position, so one with equal bounds covers nothing. A gap
        // leaves 0 and an overlap at least 2; both fail the check for 1.
        for (int p = s.from; p < s.to; ++p) ++covered[static_cast<std::size_t>(p)];
      }
      for (int p = 0; p < extent; ++p) ASSERT_EQ(covered[static_cast<std::size_t>(p)], 1) << p;
    }
  }
}

QImage Paint(TDirection direction, std::int32_t start, std::int32_t end, int width, int height) {
  TBackdrop backdrop;
  backdrop.resize(width, height);
  backdrop.SetDirection(direction);
  backdrop.SetStartColor(start);
  backdrop.SetEndColor(end);
  return backdrop.grab().toImage();
}

TEST(Backdrop, AnUpGradientOf512RowsStepsEveryTwoRows) {
  const QImage image = Paint(bdUp, 0x000000, 0xFFFFFF, 20, 512);
  for (int row = 0; row < 512; ++row) {
    // 256 strips over 512 rows give each strip two rows: rows 0 and 1 show grey 0, rows 510 and
    // 511 grey 255.
    const int expected = row / 2;
    ASSERT_EQ(image.pixelColor(10, row), QColor(expected, expected, expected)) << row;
  }
}

TEST(Backdrop, EachDirectionPutsItsColoursAtTheRightEdges) {
  const QColor start(0, 0, 255);  // StartColor 0xFF0000: blue
  const QColor end(0, 0, 0);
  struct Case {
    TDirection direction;
    QColor topLeft;   // first row or column
    QColor middle;    // middle row or column
    QColor bottomRight;
  };
  const QColor mid(0, 0, 127);  // half way, 256 strips over 256 pixels
  // Position 128 is strip 128 for bdUp, where blue is 255 - 128 = 127; the mirrored bdDown shows
  // strip 127 there, 255 - 127 = 128. The two In directions differ: bdHorzIn has the end colour at
  // its edges, bdVertIn the start colour.
  const Case cases[] = {
      {bdUp, start, QColor(0, 0, 127), end},   {bdDown, end, QColor(0, 0, 128), start},
      {bdLeft, start, QColor(0, 0, 127), end}, {bdRight, end, QColor(0, 0, 128), start},
      {bdHorzIn, end, start, end},             {bdHorzOut, start, end, start},
      {bdVertIn, start, end, start},           {bdVertOut, end, start, end},
  };
  (void)mid;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    const QImage image = Paint(c.direction, 0xFF0000, 0x000000, 256, 256);
    const bool rows = c.direction == bdUp || c.direction == bdDown || c.direction == bdHorzIn ||
                      c.direction == bdHorzOut;
    auto at = [&](int p) { return rows ? image.pixelColor(100, p) : image.pixelColor(p, 100); };
    EXPECT_EQ(at(0), c.topLeft);
    EXPECT_EQ(at(128), c.middle);
    EXPECT_EQ(at(255), c.bottomRight);
    // The comparison relies on the enum placing the two-sided directions from bdHorzIn on, after
    // the plain ones. Plain gradients are left out because their two middle positions differ, 128
    // and 127 for bdUp.
    if (c.direction >= bdHorzIn) {
      EXPECT_EQ(at(127), c.middle);  // both middle strips
    }
  }
}

TEST(Backdrop, APanelLowerThan256RowsSkipsTheEmptyStrips) {
  // 100 rows: strip 0 spans no row, so the top row shows strip 1 and the bottom row
  // strip 254 (the last strip is empty as well).
  const QImage image = Paint(bdUp, 0x000000, 0xFFFFFF, 10, 100);
  // Strip k starts at k * 100 / 256, rounded: strip 1 runs from 0.39 to 0.78, rounded 0 to 1, and
  // fills row 0; strip 254 runs from 99.2 to 99.6, rounded 99 to 100, and fills row 99.
  EXPECT_EQ(image.pixelColor(5, 0), QColor(1, 1, 1));
  EXPECT_EQ(image.pixelColor(5, 99), QColor(254, 254, 254));
}

}  // namespace
