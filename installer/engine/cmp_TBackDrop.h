// A panel that fills itself with a colour gradient of 256 strips (128 mirrored ones),
// from StartColor to EndColor in one of eight directions. The installer's main window
// lies on one.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

enum TDirection : std::uint8_t { bdUp, bdDown, bdLeft, bdRight, bdHorzIn, bdHorzOut, bdVertIn, bdVertOut };

// Rounds a * b / c to the nearest integer, halves away from zero, in 64 bits.
int MulDiv(int a, int b, int c);

// One strip of a gradient: the span [from, to) along the extent and its colour
// (0x00BBGGRR).
struct TGradientStrip {
  int from;
  int to;
  std::int32_t color;
};
// The strips that paint a gradient from first to second (both RGB) over extent pixels;
// mirrored puts first at both ends and second in the middle (each strip then stands for
// two spans, listed one after the other).
std::vector<TGradientStrip> GradientStrips(std::int32_t first, std::int32_t second, bool mirrored, int extent);

class TBackdrop : public QWidget {
 public:
  explicit TBackdrop(QWidget* owner = nullptr);
  ~TBackdrop() override;

  TDirection Direction() const { return direction_; }
  std::int32_t StartColor() const { return startColor_; }
  std::int32_t EndColor() const { return endColor_; }
  // Each writer repaints at once when the value changes.
  void SetDirection(TDirection value);
  void SetStartColor(std::int32_t value);
  void SetEndColor(std::int32_t value);
  // At most one backdrop in the process holds Tag -1 (apart from the labels' holder).
  int Tag() const { return tag_; }
  void SetTag(int value);
  // Copies direction and colours of another backdrop.
  void Assign(const TBackdrop& source);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Fills the whole panel on its owner (the panel is aligned to the owner's client).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Changed();

  TDirection direction_ = bdUp;
  std::int32_t endColor_ = 0;
  std::int32_t startColor_ = 0xFF0000;
  int tag_ = 0;
};

// The backdrop that holds Tag -1, or null.
TBackdrop* TagHolderBackdrop();
