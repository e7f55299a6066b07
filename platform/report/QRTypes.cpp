// Paper dimensions and unit conversions of the report layer.
#include "platform/report/QRTypes.h"

#include <cmath>

namespace {

// Portrait width and height in hundredths of a millimetre, in TQRPaperSize order.
constexpr TQRPaperDimensions kPaper[kQRPaperSizeCount] = {
    {21590, 27940},  // Default (Letter)
    {21590, 27940},  // Letter
    {21590, 27940},  // LetterSmall
    {27940, 43180},  // Tabloid
    {43180, 27940},  // Ledger
    {21590, 35560},  // Legal
    {13970, 21590},  // Statement
    {18415, 26670},  // Executive
    {29700, 42000},  // A3
    {21000, 29700},  // A4
    {21000, 29700},  // A4Small
    {14800, 21000},  // A5
    {25000, 35300},  // B4
    {17600, 25000},  // B5
    {21590, 33020},  // Folio
    {21500, 27500},  // Quarto
    {25400, 35560},  // 10x14
    {27940, 43180},  // 11x17
    {21590, 27940},  // Note
    {9843, 22543},   // Envelope 9
    {10478, 24130},  // Envelope 10
    {11430, 26353},  // Envelope 11
    {12065, 27940},  // Envelope 12
    {12700, 29210},  // Envelope 14
    {43180, 55880},  // C sheet
    {55880, 86360},  // D sheet
    {86360, 111760}, // E sheet
    {21590, 27940},  // Custom (Letter)
};

}  // namespace

TQRPaperDimensions PaperDimensions(TQRPaperSize size) {
  const int i = static_cast<int>(size);
  return (i >= 0 && i < kQRPaperSizeCount) ? kPaper[i] : kPaper[Letter];
}

std::int32_t PixelsToUnits(double pixels) { return static_cast<std::int32_t>(std::lround(pixels * 2540.0 / 96.0)); }

double UnitsToPixels(std::int32_t units) { return units * 96.0 / 2540.0; }

int MillimetresToPixels(double millimetres) { return static_cast<int>(std::floor(millimetres * 96.0 / 25.4)); }

int TQRFont::PixelHeight() const { return static_cast<int>(std::lround(Size * 96.0 / 72.0)); }
