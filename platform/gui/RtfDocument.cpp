// Reading and writing the RTF of formatted memos.
#include "platform/gui/RtfDocument.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "platform/gui/AnsiText.h"

namespace {

// Turns RTF bytes into a formatted text document and back again. The reader walks the source once:
// a stack of groups holds the formatting in force, plain bytes gather in a buffer, and a change of
// formatting, group or paragraph first inserts those bytes under the old state. The writer walks
// the document's fragments and emits the control words for what differs from the fragment before.
// It meets the fonts along the way, so the header with the font table is put together after the
// body.
constexpr const char* DefaultFontName = "MS Sans Serif";

// A default-built state is what \plain restores and what both reader and writer start from, so the
// two agree on the formatting before the first control word.
struct TCharState {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 0;  // 0: the document's default size
  int font = -1;       // -1: the default font
};

// What becomes of a group's bytes: inserted as body text, dropped, or gathered as the names of the
// font table.
enum TGroupKind { gkBody, gkSkip, gkFontTable };

// Copied whole at an opening brace, so a nested group inherits formatting, kind and replacement
// count, and changes made inside it end at its closing brace.
struct TGroup {
  TCharState chars;
  TGroupKind kind = gkBody;
  int ucSkip = 1;
};

// fonttbl is absent because the reader needs the names in it; Word tests for it separately.
bool SkippedDestination(std::string_view word) {
  return word == "colortbl" || word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
         word == "footer" || word == "headerl" || word == "headerr" || word == "footerl" || word == "footerr" ||
         word == "object" || word == "listtable" || word == "listoverridetable" || word == "rsidtbl" ||
         word == "generator" || word == "xmlnstbl" || word == "themedata" || word == "datastore";
}

// Gives -1 for anything but a hex digit, which is how ControlAt tells a malformed \' from a byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// groups_ keeps at least one entry, so Group() has a state to return even after surplus closing
// braces. The font table lives outside the groups and outlasts the group that defined it.
class TRtfReader {
 public:
  TRtfReader(std::string_view rtf, QTextDocument& document) : rtf_(rtf), cursor_(&document) {}

  void Read() {
    std::size_t i = 0;
    while (i < rtf_.size()) {
      const char c = rtf_[i];
      if (c == '{') {
        Flush();
        groups_.push_back(groups_.back());
        ++i;
      } else if (c == '}') {
        // The pending bytes were written inside the group; inserted after the pop, they would take
        // the outer formatting.
        Flush();
        if (groups_.size() > 1) groups_.pop_back();
        ++i;
      } else if (c == '\\' && i + 1 < rtf_.size()) {
        i = ControlAt(i);
      } else if (c == '\r' || c == '\n') {
        ++i;  // line breaks in RTF source are not text
      } else {
        Byte(c);
        ++i;
      }
    }
    Flush();
  }

 private:
  TGroup& Group() { return groups_.back(); }

  // Reads the control word or symbol at i; returns the position after it.
  std::size_t ControlAt(std::size_t i) {
    const char next = rtf_[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      Byte(next);
      return i + 2;
    }
    if (next == '*') {
      Flush();
      // Holds until the group's closing brace, and groups opened inside copy it.
      Group().kind = gkSkip;
      return i + 2;
    }
    if (next == '\'') {
      // \'e9 gives 14 * 16 + 9 = 233. Without two hex digits just the \' is consumed, and what
      // follows is read as ordinary text.
      if (i + 3 < rtf_.size() && HexValue(rtf_[i + 2]) >= 0 && HexValue(rtf_[i + 3]) >= 0) {
        Byte(static_cast<char>(HexValue(rtf_[i + 2]) * 16 + HexValue(rtf_[i + 3])));
        return i + 4;
      }
      return i + 2;
    }
    if (next == '~') {
      // The no-break space as a Windows-1252 byte, so it joins the pending run like other
      // characters.
      Byte('\xA0');
      return i + 2;
    }
    if (!std::isalpha(static_cast<unsigned char>(next))) return i + 2;  // \-, \_ and the like
    // For "\fs24 x" the word is "fs", the parameter 24, one blank is swallowed and reading goes on
    // at x. A second blank would be text.
    std::size_t j = i + 1;
    while (j < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[j]))) ++j;
    const std::string_view word = rtf_.substr(i + 1, j - i - 1);
    bool hasParam = false;
    int param = 0;
    if (j < rtf_.size() && (rtf_[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[j])))) {
      const bool negative = rtf_[j] == '-';
      if (negative) ++j;
      long value = 0;
      while (j < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[j]))) {
        // Further digits are consumed but not added once the value reaches a million, so it stays
        // below ten million and cannot overflow.
        if (value < 1000000) value = value * 10 + (rtf_[j] - '0');
        ++j;
      }
      hasParam = true;
      param = static_cast<int>(negative ? -value : value);
    }
    if (j < rtf_.size() && rtf_[j] == ' ') ++j;  // the delimiter belongs to the word
    return Word(word, hasParam, param, j);
  }

  std::size_t Word(std::string_view word, bool hasParam, int param, std::size_t after) {
    TGroup& group = Group();
    if (word == "fonttbl") {
      Flush();
      group.kind = gkFontTable;
      return after;
    }
    if (SkippedDestination(word)) {
      Flush();
      group.kind = gkSkip;
      return after;
    }
    if (group.kind == gkFontTable) {
      if (word == "f" && hasParam) {
        fontNumber_ = param;
        fontName_.clear();
      }
      return after;
    }
    if (group.kind == gkSkip) return after;
    // A toggle without a number switches on: \b and \b1 give true, \b0 gives false.
    const bool on = !hasParam || param != 0;
    if (word == "par") {
      // Text gathered so far belongs to the paragraph being closed, so it goes in before the new
      // block.
      Flush();
      cursor_.insertBlock();
    } else if (word == "line") {
      Text(QString(QChar::LineSeparator));
    } else if (word == "tab") {
      Text(QStringLiteral("\t"));
    } else if (word == "u" && hasParam) {
      // The parameter is a signed 16-bit number, so code units from 0x8000 up arrive negative:
      // -3913 + 65536 = 61623, which is U+F0B7.
      Text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
      // The replacement characters that follow stand for readers without Unicode.
      std::size_t skip = static_cast<std::size_t>(std::max(group.ucSkip, 0));
      // A \'hh counts as one replacement although it takes four characters. A brace or another
      // control word ends the skipping early, so group nesting and formatting stay intact.
      while (skip > 0 && after < rtf_.size()) {
        if (rtf_[after] == '\\' && after + 3 < rtf_.size() && rtf_[after + 1] == '\'') {
          after += 4;
        } else if (rtf_[after] == '{' || rtf_[after] == '}' || rtf_[after] == '\\') {
          break;
        } else {
          ++after;
        }
        --skip;
      }
    } else if (word == "uc" && hasParam) {
      group.ucSkip = param;
    } else if (word == "b") {
      SetState([&](TCharState& s) { s.bold = on; });
    } else if (word == "i") {
      SetState([&](TCharState& s) { s.italic = on; });
    } else if (word == "ul") {
      SetState([&](TCharState& s) { s.underline = on; });
    } else if (word == "ulnone") {
      SetState([&](TCharState& s) { s.underline = false; });
    } else if (word == "fs" && hasParam) {
      SetState([&](TCharState& s) { s.halfPoints = param > 0 ? param : 0; });
    } else if (word == "f" && hasParam) {
      SetState([&](TCharState& s) { s.font = param; });
    } else if (word == "plain") {
      SetState([&](TCharState& s) { s = TCharState(); });
    }
    return after;
  }

  // Flushes first because the pending bytes were written under the old formatting.
  template <typename Change>
  void SetState(Change change) {
    Flush();
    change(Group().chars);
  }

  void Byte(char c) {
    TGroup& group = Group();
    if (group.kind == gkSkip) return;
    if (group.kind == gkFontTable) {
      if (c == ';') {
        // For "{\f1\fnil Arial;}" the word \f1 sets the number and clears the name, \fnil is
        // ignored, the letters gather, and the semicolon stores "Arial" under 1.
        if (fontNumber_ >= 0) fonts_[fontNumber_] = fontName_;
        fontName_.clear();
      } else {
        fontName_.push_back(c);
      }
      return;
    }
    pending_.push_back(c);
  }

  // For characters that do not come as bytes. Flushing first keeps them behind the bytes that
  // precede them in the source.
  void Text(const QString& text) {
    if (Group().kind != gkBody) return;
    Flush();
    cursor_.insertText(text, Format());
  }

  // Inserts the bytes gathered under the current formatting.
  void Flush() {
    if (pending_.empty()) return;
    cursor_.insertText(AnsiToQString(pending_), Format());
    pending_.clear();
  }

  QTextCharFormat Format() {
    const TCharState& s = Group().chars;
    QTextCharFormat format;
    format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(s.italic);
    format.setFontUnderline(s.underline);
    // \fs21 gives 10.5 points; with 0 the property stays unset and the document's own size
    // applies.
    if (s.halfPoints > 0) format.setFontPointSize(s.halfPoints / 2.0);
    // Numbers below 0 are not stored in fonts_, so the default -1 finds nothing and no family is
    // set, as for a number the table does not define.
    const auto font = fonts_.find(s.font);
    if (font != fonts_.end() && !font->second.empty()) format.setFontFamilies({AnsiToQString(font->second)});
    return format;
  }

  std::string_view rtf_;
  QTextCursor cursor_;
  std::vector<TGroup> groups_{TGroup()};
  std::string pending_;
  std::map<int, std::string> fonts_;
  int fontNumber_ = -1;
  std::string fontName_;
};

// The RTF of one character of text.
void WriteChar(QChar c, std::string& out) {
  const char16_t u = c.unicode();
  if (u == '\\' || u == '{' || u == '}') {
    out.push_back('\\');
    out.push_back(static_cast<char>(u));
  } else if (u == '\t') {
    out += "\\tab ";
  } else if (c == QChar::LineSeparator) {
    out += "\\line ";
  } else if (u >= 0x20 && u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x20) {
    // Other control characters carry no text.
  } else {
    const std::string ansi = QStringToAnsi(QString(c));
    if (ansi.size() == 1 && AnsiToQString(ansi) == QString(c)) {
      static const char digits[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(ansi[0]);
      out += "\\'";
      // The high half of the byte comes first: 0xE9 gives 'e' for 14, then '9'.
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 15]);
    } else {
      out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
    }
  }
}

}  // namespace

// The contents are cleared first in either case. An empty text fails the prefix test and takes the
// plain-text path.
void RtfToDocument(std::string_view rtf, QTextDocument& document) {
  document.clear();
  if (rtf.substr(0, 5) != "{\\rtf") {
    document.setPlainText(AnsiMemoToQString(rtf));
    return;
  }
  TRtfReader(rtf, document).Read();
}

std::string DocumentToRtf(const QTextDocument& document) {
  // The fonts named by the text, numbered in the order they first appear.
  std::vector<QString> fonts;
  // Gives -1 when the format names no font and 0 for the default font. Others get their index plus
  // one, since 0 is taken: the first new font is 1, the next 2.
  const auto fontNumber = [&fonts](const QTextCharFormat& format) -> int {
    const QStringList families = format.fontFamilies().toStringList();
    if (families.isEmpty() || families.front().isEmpty()) return -1;
    if (families.front() == QLatin1String(DefaultFontName)) return 0;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
      if (fonts[i] == families.front()) return static_cast<int>(i) + 1;
    }
    fonts.push_back(families.front());
    return static_cast<int>(fonts.size());
  };

  std::string body;
  bool firstBlock = true;
  // The formatting a reader would have at this point. It carries over from paragraph to paragraph,
  // because \par resets nothing here.
  TCharState written;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!firstBlock) body += "\\par\r\n";
    firstBlock = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      TCharState wanted;
      wanted.bold = format.fontWeight() >= QFont::DemiBold;
      wanted.italic = format.fontItalic();
      wanted.underline = format.fontUnderline();
      // Rounds to the nearest half point: 8.25 points give 16.5 + 0.5 = 17, written as \fs17.
      wanted.halfPoints = format.hasProperty(QTextFormat::FontPointSize)
                              ? static_cast<int>(format.fontPointSize() * 2 + 0.5)
                              : 0;
      wanted.font = fontNumber(format);
      std::string words;
      // Back to the default font or size: \plain resets everything, the rest is set again.
      if ((wanted.font < 0 && written.font >= 0) || (wanted.halfPoints == 0 && written.halfPoints != 0)) {
        words += "\\plain";
        written = TCharState();
      }
      if (wanted.font != written.font) words += "\\f" + std::to_string(std::max(wanted.font, 0));
      if (wanted.halfPoints != written.halfPoints) words += "\\fs" + std::to_string(wanted.halfPoints);
      if (wanted.bold != written.bold) words += wanted.bold ? "\\b" : "\\b0";
      if (wanted.italic != written.italic) words += wanted.italic ? "\\i" : "\\i0";
      if (wanted.underline != written.underline) words += wanted.underline ? "\\ul" : "\\ulnone";
      // The blank ends the last control word; without it \b before "old" would be read as the word
      // "bold".
      if (!words.empty()) body += words + " ";
      written = wanted;
      const QString text = fragment.text();
      for (QChar c : text) WriteChar(c, body);
    }
  }

  // Font 0 is the default font of text that names none.
  std::string out = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil ") + DefaultFontName + ";}";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    std::string name;
    // Names go through the same escaping as text, so a brace or backslash in one cannot upset the
    // table's groups.
    for (QChar c : fonts[i]) WriteChar(c, name);
    out += "{\\f" + std::to_string(i + 1) + "\\fnil " + name + ";}";
  }
  out += "}\r\n" + body + "\r\n}";
  return out;
}
