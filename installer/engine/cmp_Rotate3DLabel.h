// A label that draws its caption at any whole-degree angle with a raised, sunken or
// shadowed look, over a transparent or an opaque rotated background. The installer's
// main window carries one with the product name on its backdrop.
//
// Colours are 32-bit values 0x00BBGGRR, or system colours (high bit set) resolved to
// RGB before drawing.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Persistent.h"

enum T3DEffectShort : std::uint8_t { A3dNormal, A3dResit, A3dRaised, A3dShadowed };
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// RGB of a colour value (a system colour through the application's palette).
QColor ColorToQColor(std::int32_t color);

class TLabelStyle : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TLabelStyle"; }

  T3DEffectShort AStyle3D() const { return style3D_; }
  std::int32_t Angle() const { return angle_; }
  std::int32_t AHShadeOffSet() const { return hOffset_; }
  std::int32_t AShadeRightBottom() const { return shadow_; }
  std::int32_t AShadeLeftTop() const { return highlight_; }
  bool AShadeLTSet() const { return ltSet_; }
  std::int32_t AVShadeOffSet() const { return vOffset_; }
  std::int32_t SavedHighlight() const { return savedHighlight_; }

  // Each writer does nothing for the stored value. An angle outside 0..359 is stored
  // as 0.
  void SetAngle(std::int32_t value);
  void SetAStyle3D(T3DEffectShort value);
  void SetAShadeRightBottom(std::int32_t value);
  // Ignored while AShadeLTSet is on.
  void SetAShadeLeftTop(std::int32_t value);
  // The offsets repaint only a shadowed style.
  void SetAHShadeOffSet(std::int32_t value);
  void SetAVShadeOffSet(std::int32_t value);
  // On: saves the highlight and forces white; off: puts the saved highlight back.
  void SetAShadeLTSet(bool value);
  // Copies the published values (not the saved highlight, not the event), then changes.
  void Assign(const TPersistent& source) override;
  // Sets the style without a change event (the label's opaque paint uses it).
  void ForceStyle3D(T3DEffectShort value) { style3D_ = value; }

  std::function<void(TLabelStyle* sender)> OnChange;

 private:
  void Changed();

  T3DEffectShort style3D_ = A3dRaised;
  std::int32_t angle_ = 0;
  std::int32_t hOffset_ = 5;
  std::int32_t savedHighlight_ = 0xFFFFFF;
  std::int32_t shadow_ = 0x808080;
  std::int32_t highlight_ = 0xFFFFFF;
  bool ltSet_ = false;
  std::int32_t vOffset_ = -5;
};

// Where the caption starts (the top-left of its unrotated text cell, turned about that
// point) for a label of size width x height and text of size textWidth x textHeight.
struct TLabelTextOrigin {
  int x;
  int y;
};
TLabelTextOrigin RotatedTextOrigin(TAlignment alignment, int angle, int width, int height, int textWidth,
                                   int textHeight);

class TRotate3DLabel : public QWidget {
 public:
  explicit TRotate3DLabel(QWidget* owner = nullptr);
  ~TRotate3DLabel() override;

  TLabelStyle& LabelStyle() { return style_; }
  // Assigns style into the label's own and repaints.
  void SetLabelStyle(const TLabelStyle& style);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  std::int32_t Color() const { return color_; }
  void SetColor(std::int32_t color);
  bool MyTransparent() const { return myTransparent_; }
  void SetMyTransparent(bool value);
  // At most one label in the process holds Tag -1: taking it gives the previous
  // holder Tag 0.
  int Tag() const { return tag_; }
  void SetTag(int value);
  // Copies caption, style, font, geometry and MyTransparent of another label.
  void Assign(const TRotate3DLabel& source);

  double CosAngle() const { return cos_; }
  double SinAngle() const { return sin_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TLabelStyle style_;
  std::string caption_;
  TAlignment alignment_ = taLeftJustify;
  std::int32_t color_ = static_cast<std::int32_t>(0x8000000Fu);  // the button face
  bool myTransparent_ = true;
  int tag_ = 0;
  double cos_ = 1.0;
  double sin_ = 0.0;
};

// The label that holds Tag -1, or null.
TRotate3DLabel* TagHolderLabel();
