// The class library's font as data: face name, height, character set, colour, pitch
// and style. Windows read these values from stored forms; the GUI layer maps them to its
// own fonts at the widget boundary. Sizes are in points at 96 pixels per inch, the
// screen resolution stored forms are written for; Height is in pixels, negative for the
// character height (as forms store it).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Persistent.h"
#include "platform/core/Set.h"

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// Character sets by their Windows numbers.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
// The system's window-text colour, the default font colour.
constexpr std::int32_t clWindowText = static_cast<std::int32_t>(0x80000008u);

class TFont : public TPersistent {
 public:
  std::string_view ClassName() const override { return "TFont"; }
  void Assign(const TPersistent& source) override;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int Height() const { return height_; }
  void SetHeight(int height) { height_ = height; }
  // Points: -Height * 72 / 96, rounded; setting stores the matching negative height.
  int Size() const;
  void SetSize(int points);
  int Charset() const { return charset_; }
  void SetCharset(int charset) { charset_ = charset; }
  std::int32_t Color() const { return color_; }
  void SetColor(std::int32_t color) { color_ = color; }
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch) { pitch_ = pitch; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) { style_ = style; }

  friend bool operator==(const TFont& a, const TFont& b) {
    return a.name_ == b.name_ && a.height_ == b.height_ && a.charset_ == b.charset_ &&
           a.color_ == b.color_ && a.pitch_ == b.pitch_ && a.style_ == b.style_;
  }

 private:
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  int charset_ = DEFAULT_CHARSET;
  std::int32_t color_ = clWindowText;
  TFontPitch pitch_ = fpDefault;
  TFontStyles style_;
};

// Registers TFont's stored properties (done by RegisterCoreClasses).
void RegisterFontClass();
