// Font values, their point size and their stored properties.
#include "platform/core/Font.h"

#include <cmath>

#include "platform/core/ClassRegistry.h"

// Another TFont is copied whole, all fields at once; a source of a different class is left to the
// base class to deal with.
void TFont::Assign(const TPersistent& source) {
  if (const auto* other = dynamic_cast<const TFont*>(&source)) {
    *this = *other;
    return;
  }
  TPersistent::Assign(source);
}

// The default height of -11 gives 8.25 and so 8 points. A positive height gives a negative size.
int TFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / 96.0)); }

// 8 points give 10.67, stored as -11, which Size reads back as 8. Heights are whole pixels, so
// setting a size can replace a height that had the same point size.
void TFont::SetSize(int points) { height_ = -static_cast<int>(std::lround(points * 96.0 / 72.0)); }

void RegisterFontClass() {
  TClassBuilder<TFont> b("TFont", "TPersistent");
  b.Integer("Charset", &TFont::Charset, &TFont::SetCharset);
  // The names belong to the property added last, so this must directly follow the Charset line.
  // The form reader accepts them, in any case, in place of the number.
  b.Info().properties.back().idents = {
      {"ANSI_CHARSET", 0},        {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
      {"MAC_CHARSET", 77},        {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
      {"JOHAB_CHARSET", 130},     {"GB2312_CHARSET", 134},     {"CHINESEBIG5_CHARSET", 136},
      {"GREEK_CHARSET", 161},     {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
      {"HEBREW_CHARSET", 177},    {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},
      {"RUSSIAN_CHARSET", 204},   {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
      {"OEM_CHARSET", 255}};
  // The form reader refuses numbers outside these limits before the setter is called; SetCharset
  // itself checks nothing.
  b.Info().properties.back().minValue = 0;
  b.Info().properties.back().maxValue = 255;
  b.Integer("Color", &TFont::Color, &TFont::SetColor);
  // Red is in the lowest byte and blue in the third. The system colours have the top bit set and
  // are therefore negative as 32-bit integers.
  b.Info().properties.back().idents = {
      {"clBlack", 0},          {"clMaroon", 0x80},       {"clGreen", 0x8000},
      {"clNavy", 0x800000},    {"clWhite", 0xFFFFFF},    {"clRed", 0xFF},
      {"clBlue", 0xFF0000},    {"clWindowText", clWindowText},
      {"clBtnText", static_cast<std::int32_t>(0x80000012u)},
      {"clCaptionText", static_cast<std::int32_t>(0x80000009u)}};
  b.Integer("Height", &TFont::Height, &TFont::SetHeight);
  b.String("Name", &TFont::Name, &TFont::SetName);
  // The reader stores the position of a name in this list, so the names must stay in the order of
  // TFontPitch.
  b.Enum<TFontPitch>("Pitch", {"fpDefault", "fpVariable", "fpFixed"}, &TFont::Pitch, &TFont::SetPitch,
                     fpDefault);
  // A name's position is its bit number: fsBold with fsUnderline is read as 1 + 4 = 5. The order
  // must match TFontStyle.
  b.Set<TFontStyles>("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style,
                     &TFont::SetStyle);
}
