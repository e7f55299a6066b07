// Windows-1252 <-> UTF-16 conversion and the memo line-break forms.
#include "platform/gui/AnsiText.h"

#include <array>

namespace {

// Unicode of bytes 0x80..0x9F; the unassigned bytes keep their C1 code.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178   // 98..9F
};

// Only 0x80 to 0x9F go through the table, indexed from 0x80: byte 0x80 takes entry 0 and becomes
// U+20AC, while 0xE9 stays U+00E9.
char16_t ToUnicode(unsigned char c) {
  return (c >= 0x80 && c <= 0x9F) ? kHigh[c - 0x80] : static_cast<char16_t>(c);
}

// Reverses ToUnicode by searching the table: U+2122 is entry 25, giving 0x80 + 25 = 0x99. U+0081
// is found at entry 1, so it returns to byte 0x81.
char ToAnsi(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == u) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

QString AnsiToQString(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  // Plain char may be signed; without the unsigned cast, bytes from 0x80 up could turn negative
  // and miss their range.
  for (char c : text) out.append(QChar(ToUnicode(static_cast<unsigned char>(c))));
  return out;
}

std::string QStringToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    // A lone surrogate skips this branch and still becomes one "?" in ToAnsi.
    if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;  // one character outside the basic plane: one "?"
      out.push_back('?');
      continue;
    }
    out.push_back(ToAnsi(ch.unicode()));
  }
  return out;
}

QString AnsiMemoToQString(std::string_view text) {
  QString out = AnsiToQString(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

std::string QStringToAnsiMemo(const QString& text) {
  QString lines = text;
  // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into CR
  // CR LF.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return QStringToAnsi(lines);
}
