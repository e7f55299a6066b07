// The one crossing between the system's text and Qt's: everything below the user
// interface is 8-bit Windows-1252, Qt holds UTF-16. Every control converts here, so a
// byte shows as the same character in every control and comes back as the same byte.
//
// Qt has no Windows-1252 codec of its own in every build, so the table of the 32 bytes
// 0x80..0x9F that differ from Latin-1 lives here. Bytes with no character in
// Windows-1252 (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same number,
// so they too survive a round trip.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The Unicode text of Windows-1252 bytes.
QString AnsiToQString(std::string_view text);
// The Windows-1252 bytes of a Unicode text; a character that Windows-1252 cannot hold
// becomes "?".
std::string QStringToAnsi(const QString& text);

// Memo text: the stored form separates lines with CR LF, Qt's editors with LF.
QString AnsiMemoToQString(std::string_view text);
std::string QStringToAnsiMemo(const QString& text);
