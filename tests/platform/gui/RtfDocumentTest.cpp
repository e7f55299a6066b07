// Formatted memos read into documents with their character formatting and written back.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <string>
#include <vector>

#include "platform/gui/RtfDocument.h"
#include "platform/gui/RtfText.h"

namespace {

// One run of text with its formatting, as the document holds it.
struct TextRun {
  // Text is UTF-8, as toStdString gives it, so expected strings spell accented characters as UTF-8
  // bytes.
  std::string text;
  bool bold = false, italic = false, underline = false;
  double points = 0;  // 0: no size set
  std::string font;
  // All fields must match, the size exactly. Half-point sizes are exact in a double, so no
  // tolerance is needed.
  bool operator==(const TextRun&) const = default;
};

// The defaults stand for "no formatting", so a case names its attributes only up to the last one
// that differs.
TextRun R(std::string text, bool bold = false, bool italic = false, bool underline = false, double points = 0,
          std::string font = std::string()) {
  TextRun run;
  run.text = std::move(text);
  run.bold = bold;
  run.italic = italic;
  run.underline = underline;
  run.points = points;
  run.font = std::move(font);
  return run;
}

// Lets a failed comparison print runs readably. It has to stay in the namespace of TextRun, where
// the test library finds it by the argument's type.
std::ostream& operator<<(std::ostream& out, const TextRun& r) {
  return out << "[" << r.text << (r.bold ? " b" : "") << (r.italic ? " i" : "") << (r.underline ? " u" : "") << " "
             << r.points << " " << r.font << "]";
}

// The runs of each paragraph, paragraphs joined by a run "|".
std::vector<TextRun> Runs(const QTextDocument& document) {
  std::vector<TextRun> runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // The separator goes before every block but the first, so an empty paragraph still shows, as
    // two "|" runs in a row.
    if (block != document.begin()) runs.push_back(R("|"));
    // Qt joins neighbouring text of equal format into one fragment, so expected runs change only
    // where the formatting does.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      TextRun run;
      run.text = it.fragment().text().toStdString();
      // Any weight from DemiBold up counts as bold, and a format without a weight reads as normal.
      run.bold = f.fontWeight() >= QFont::DemiBold;
      run.italic = f.fontItalic();
      run.underline = f.fontUnderline();
      run.points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0;
      // Only the first family is compared. A format that names none gives an empty font.
      const QStringList families = f.fontFamilies().toStringList();
      run.font = families.isEmpty() ? std::string() : families.front().toStdString();
      runs.push_back(run);
    }
  }
  return runs;
}

TEST(RtfDocumentTest, ReadsTheFormattingOfFormattedMemos) {
  struct Case {
    const char* rtf;
    std::vector<TextRun> runs;
  };
  const std::vector<Case> cases = {
      {"{\\rtf1\\ansi plain}", {R("plain")}},
      {"{\\rtf1 \\b bold\\b0  normal}", {R("bold", true), R(" normal")}},
      {"{\\rtf1 {\\i italic} back}", {R("italic", false, true), R(" back")}},
      {"{\\rtf1 \\ul under\\ulnone  not}", {R("under", false, false, true), R(" not")}},
      {"{\\rtf1 \\ul a\\ul0 b}", {R("a", false, false, true), R("b")}},
      {"{\\rtf1 \\fs28 big\\fs16 small}", {R("big", false, false, false, 14), R("small", false, false, false, 8)}},
      {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}\\f1 serif\\f0 sans}",
       {R("serif", false, false, false, 0, "Times New Roman"), R("sans", false, false, false, 0, "Arial")}},
      {"{\\rtf1 one\\par two}", {R("one"), R("|"), R("two")}},
      {"{\\rtf1 \\b\\i both\\plain  none}", {R("both", true, true), R(" none")}},
      // Groups that hold no body text are skipped with all they contain.
      {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\*\\unknown {\\b hidden}}{\\info{\\title T}}shown}", {R("shown")}},
      {"{\\rtf1 caf\\'e9 \\\\ \\{x\\}}", {R("caf\xc3\xa9 \\ {x}")}},
      {"{\\rtf1 \\u8364?5 \\uc0\\u8364 6}", {R("\xe2\x82\xac" "5 \xe2\x82\xac" "6")}},
      {"no rtf {\\b here}", {R("no rtf {\\b here}")}},
      {"{\\rtf1 cut off {\\b here", {R("cut off "), R("here", true)}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    // A new document for each case keeps formatting from carrying over into the next.
    QTextDocument document;
    RtfToDocument(c.rtf, document);
    EXPECT_EQ(Runs(document), c.runs);
  }
}

TEST(RtfDocumentTest, WritesRtfThatReadsBackTheSame) {
  QTextDocument document;
  QTextCursor cursor(&document);
  QTextCharFormat plain;
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  QTextCharFormat big;
  big.setFontPointSize(14);
  big.setFontItalic(true);
  big.setFontFamilies({QStringLiteral("Courier New")});
  QTextCharFormat under;
  under.setFontUnderline(true);
  // Each insert passes its own format, because insertText without one goes on with the format at
  // the cursor. The braces and the backslash are RTF syntax and must be escaped on writing.
  cursor.insertText(QStringLiteral("Plain {braces} \\ "), plain);
  cursor.insertText(QStringLiteral("bold"), bold);
  cursor.insertBlock();
  cursor.insertText(QStringLiteral("big caf\u00e9 \u20ac \u4e2d"), big);
  cursor.insertText(QStringLiteral("\tunder"), under);

  const std::string rtf = DocumentToRtf(document);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_NE(rtf.find("{\\f1\\fnil Courier New;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\'e9"), std::string::npos);   // Windows-1252 holds it
  EXPECT_NE(rtf.find("\\'80"), std::string::npos);   // the euro sign is 0x80 there
  EXPECT_NE(rtf.find("\\u20013?"), std::string::npos);  // outside Windows-1252
  // The plain text is in Windows-1252, so the character outside it is left as its "?" substitute.
  // The paragraph break becomes a carriage return and line feed.
  EXPECT_EQ(RtfToPlainText(rtf), "Plain {braces} \\ bold\r\nbig caf\xe9 \x80 ?\tunder");

  QTextDocument back;
  RtfToDocument(rtf, back);
  // Comparing the two documents, not just their text, catches any formatting lost in writing or
  // reading.
  EXPECT_EQ(Runs(back), Runs(document));
  // Writing what was read gives the same text again.
  EXPECT_EQ(DocumentToRtf(back), rtf);
}

}  // namespace
