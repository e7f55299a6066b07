// Clipboard text through Qt's clipboard.
#include "platform/gui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/gui/AnsiText.h"

// Passes text to and from Qt's clipboard, converting on the way; characters outside Windows-1252
// are read back as "?".
void ClipboardSetText(const std::string& text) { QGuiApplication::clipboard()->setText(AnsiToQString(text)); }

std::string ClipboardText() { return QStringToAnsi(QGuiApplication::clipboard()->text()); }
