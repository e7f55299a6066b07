// The clipboard as the program's text sees it: Windows-1252 text in and out, converted
// at this one place.
#pragma once

#include <string>

// Puts text on the clipboard as plain text.
void ClipboardSetText(const std::string& text);
// The clipboard's plain text ("" when it holds none).
std::string ClipboardText();
