// The install component's own theme picture ("INSTALLTHEME1"): the picture the wizard
// pages show beside their texts unless a definition gives another. It is drawn here as
// an uncompressed 24-bit Windows bitmap, 117 pixels wide and 290 high.
#pragma once

#include <string>

inline constexpr int kInstallThemeWidth = 117;
inline constexpr int kInstallThemeHeight = 290;

// The encoded bitmap (the same bytes on every call).
const std::string& InstallThemeBitmap();
