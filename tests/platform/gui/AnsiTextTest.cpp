// Tests of the Windows-1252 crossing: every byte survives a round trip, the bytes that
// differ from Latin-1 map to their characters, what Windows-1252 cannot hold becomes
// "?", and memo line breaks change form both ways.
#include <gtest/gtest.h>

#include "platform/gui/AnsiText.h"

namespace {

TEST(AnsiTextTest, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString text = AnsiToQString(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(QStringToAnsi(text), all);
}

TEST(AnsiTextTest, CharactersOfSingleBytes) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
  };
  const Case cases[] = {{'A', u'A'},        {0x80, u'\u20AC'}, {0x8A, u'\u0160'}, {0x92, u'\u2019'},
                        {0x96, u'\u2013'}, {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'},
                        {0xFF, u'\u00FF'}, {0x81, u'\u0081'}};
  for (const Case& c : cases) {
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToQString(byte), QString(QChar(c.unicode))) << int(c.byte);
    EXPECT_EQ(QStringToAnsi(QString(QChar(c.unicode))), byte) << int(c.byte);
  }
}

TEST(AnsiTextTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(QStringToAnsi(QStringLiteral("a\u0100b")), "a?b");        // Latin capital A with macron
  EXPECT_EQ(QStringToAnsi(QStringLiteral("x\U0001F600y")), "x?y");    // one "?" for a surrogate pair
  EXPECT_EQ(QStringToAnsi(QStringLiteral("\u20AC5")), "\x80" "5");
}

TEST(AnsiTextTest, MemoLineBreaks) {
  EXPECT_EQ(AnsiMemoToQString("one\r\ntwo\r\n"), QStringLiteral("one\ntwo\n"));
  EXPECT_EQ(QStringToAnsiMemo(QStringLiteral("one\ntwo")), "one\r\ntwo");
  // Text that already holds CR LF is not doubled.
  EXPECT_EQ(QStringToAnsiMemo(QStringLiteral("a\r\nb")), "a\r\nb");
}

}  // namespace
