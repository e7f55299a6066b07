// Tests of the body text taken from formatted memos.
#include <gtest/gtest.h>

#include "platform/gui/RtfText.h"

namespace {

TEST(RtfTextTest, BodyTextOfDocuments) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  // Expected texts are Windows-1252 bytes, with \par and \line both giving "\r\n". Text without an
  // RTF header is returned as it is. Damaged input keeps its text: an unclosed group ends with the
  // string, and a surplus closing brace is passed over, so "extra}} closing}" gives "extra
  // closing".
  const Case cases[] = {
      {"plain text stays", "plain text stays"},
      {"{\\rtf1\\ansi Hello}", "Hello"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 Body}", "Body"},
      {"{\\rtf1 one\\par two\\line three\\tab four}", "one\r\ntwo\r\nthree\tfour"},
      {"{\\rtf1 \\b bold\\b0  text}", "bold text"},
      {"{\\rtf1 caf\\'e9 \\\\ \\{x\\}}", "caf\xe9 \\ {x}"},
      {"{\\rtf1 a{\\*\\generator Writer;}b}", "ab"},
      {"{\\rtf1 \\fs-20 x}", "x"},
      {"{\\rtf1 cut off {\\b here", "cut off here"},
      {"{\\rtf1 extra}} closing}", "extra closing"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.rtf;
}

}  // namespace
