// The default theme picture: a deep blue that lightens towards the bottom, crossed by
// soft diagonal bands, so a page without a picture of its own still has its side panel.
#include "installer/engine/InstallThemeBitmap.h"

#include <cmath>
#include <cstdint>

namespace {

void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string DrawTheme() {
  const int w = kInstallThemeWidth, h = kInstallThemeHeight;
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * h);
  std::string out;
  out.reserve(54 + imageSize);
  out += "BM";
  PutLE(out, 54 + imageSize, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);  // the information header
  PutLE(out, static_cast<std::uint32_t>(w), 4);
  PutLE(out, static_cast<std::uint32_t>(h), 4);  // rows stored bottom up
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, 0, 4);
  PutLE(out, imageSize, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;
    const double down = static_cast<double>(y) / (h - 1);
    for (int x = 0; x < w; ++x) {
      const double band = 0.5 + 0.5 * std::sin((x + y * 0.6) / 14.0);
      const double light = 0.12 * band;
      const auto channel = [&](double base, double end) {
        const double v = base + (end - base) * down + light * 255.0;
        return static_cast<char>(static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))));
      };
      out.push_back(channel(96, 176));  // blue
      out.push_back(channel(32, 112));  // green
      out.push_back(channel(16, 48));   // red
    }
    for (int pad = w * 3; pad < rowBytes; ++pad) out.push_back('\0');
  }
  return out;
}

}  // namespace

const std::string& InstallThemeBitmap() {
  static const std::string bitmap = DrawTheme();
  return bitmap;
}
