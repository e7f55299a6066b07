// Writing and reading table window preference strings.
#include "app/table/TablePrefs.h"

#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

// Turns a table window's state into a short comma text and back, using optionals on the way in so
// that a caller can tell an absent value from a zero.
std::string TablePrefsText(const TTablePrefs& prefs) {
  TStringList list;
  list.Add(IntToStr(prefs.Maximized ? 0 : prefs.Height));
  list.Add(IntToStr(prefs.Maximized ? 0 : prefs.Width));
  list.Add(prefs.RowLines ? "1" : "0");
  list.Add(prefs.ColLines ? "1" : "0");
  return list.CommaText();
}

TTablePrefsRequest ReadTablePrefs(const std::string& prefs) {
  TTablePrefsRequest request;
  if (prefs.empty()) return request;
  TStringList list;
  list.SetCommaText(prefs);
  std::int32_t height = 0;
  if (list.Count() < 1 || !TryStrToInt(list[0], height)) return request;
  // Height alone decides: "0,x,1,0" maximizes, skips the bad width and still sets both line flags,
  // while "215,x,1,0" returns with only Maximize and Height set.
  if (height == 0) {
    request.Maximize = true;
  } else {
    request.Maximize = false;
    request.Height = height;
    std::int32_t width = 0;
    if (list.Count() < 2 || !TryStrToInt(list[1], width)) return request;
    request.Width = width;
  }
  // A grid-line position is on unless it is the text "0".
  if (list.Count() < 3) return request;
  request.RowLines = list[2] != "0";
  if (list.Count() < 4) return request;
  request.ColLines = list[3] != "0";
  return request;
}
