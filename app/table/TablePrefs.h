// A table window's preference string: the comma text of four decimal integers, its
// height and width (0 and 0 when maximized) and whether the grid shows row lines and
// column lines (1 or 0), for example "215,429,1,0".
//
// Reading applies the positions in order and stops at the first one that is missing or
// not a number, so a damaged string keeps what came before the damage.
#pragma once

#include <optional>
#include <string>

struct TTablePrefs {
  bool Maximized = false;
  int Height = 0;
  int Width = 0;
  bool RowLines = true;
  bool ColLines = true;
};

// The preference string of a window in that state.
std::string TablePrefsText(const TTablePrefs& prefs);

// What a preference string asks for, position by position; a position after the first
// damaged one is empty. An empty string asks for nothing.
struct TTablePrefsRequest {
  std::optional<bool> Maximize;  // true: maximize; false: Height (and Width when set)
  std::optional<int> Height;
  std::optional<int> Width;
  std::optional<bool> RowLines;
  std::optional<bool> ColLines;
};

TTablePrefsRequest ReadTablePrefs(const std::string& prefs);
