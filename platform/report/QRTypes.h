// The basic types of the banded report layer: paper sizes with their dimensions, page
// orientation, the units the report is designed in, fonts and text alignment, and the
// report layer's error class.
//
// Positions of report controls and band heights are screen pixels at zoom 100 (96 per
// inch); the pages the report produces are measured in hundredths of a millimetre.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Exception.h"
#include "platform/db/DBTypes.h"

// A failure of the report layer (a damaged report file, no printer, a bad argument).
class EQRError : public Exception {
 public:
  using Exception::Exception;
};

// The paper sizes a report knows. Default means "the printer's own paper".
enum TQRPaperSize {
  Default,
  Letter,
  LetterSmall,
  Tabloid,
  Ledger,
  Legal,
  Statement,
  Executive,
  A3,
  A4,
  A4Small,
  A5,
  B4,
  B5,
  Folio,
  Quarto,
  qr10X14,
  qr11X17,
  Note,
  Env9,
  Env10,
  Env11,
  Env12,
  Env14,
  CSheet,
  DSheet,
  ESheet,
  Custom,
};
constexpr int kQRPaperSizeCount = Custom + 1;

enum TQROrientation { poPortrait, poLandscape };
enum TQRUnit { MM, Inches, Pixels, Characters, Native };
// Text alignment: the class library's (taLeftJustify, taRightJustify, taCenter).
using TQRAlignment = TAlignment;

// Width and height of a paper size in portrait, in hundredths of a millimetre.
// Default and Custom give Letter's dimensions.
struct TQRPaperDimensions {
  std::int32_t width;
  std::int32_t height;
};
TQRPaperDimensions PaperDimensions(TQRPaperSize size);

// Screen pixels (96 per inch) to hundredths of a millimetre and back, rounded.
std::int32_t PixelsToUnits(double pixels);
double UnitsToPixels(std::int32_t units);
// Millimetres to screen pixels (rounded down: a band never reaches past its margin).
int MillimetresToPixels(double millimetres);

// A font of report text: face name, size in points and style.
struct TQRFont {
  std::string Name = "Arial";
  double Size = 9.75;  // 13 pixels
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

  // Height of a line of this font in screen pixels.
  int PixelHeight() const;
  // Sets the size from a height in screen pixels.
  void SetPixelHeight(int pixels) { Size = pixels * 72.0 / 96.0; }
  bool operator==(const TQRFont&) const = default;
};
