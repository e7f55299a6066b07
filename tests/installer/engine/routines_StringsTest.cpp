// Tests of the toolkit's token, backslash and file-name routines: one table per routine,
// with the delimiter-at-the-end and empty-token cases that the callers rely on.
#include <gtest/gtest.h>

#include "installer/engine/routines_Strings.h"
#include "platform/core/StringList.h"

namespace {

// Feeds fixed texts to the string routines and compares what comes back. The token test runs
// CountTokens, GetToken and SplitTokens over the same rows, so a change to one that the others do
// not follow shows up. No state passes from one test to the next.
TEST(Backslashes, AddAndRemoveKeepExactlyOne) {
  const struct {
    const char* path;
    const char* added;
    const char* removed;
  } cases[] = {
      {"", "", ""},
      {"C:\\APP", "C:\\APP\\", "C:\\APP"},
      {"C:\\APP\\", "C:\\APP\\", "C:\\APP"},
      {"C:\\APP\\\\", "C:\\APP\\\\", "C:\\APP\\"},  // only the last one goes
      {"\\", "\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddBackslash(c.path), c.added) << c.path;
    EXPECT_EQ(RemoveBackslash(c.path), c.removed) << c.path;
  }
}

TEST(Tokens, CountGetAndSplitAgree) {
  // A delimiter closes the token before it: "a;b;" has two tokens and ";" one empty token, while
  // an empty text has none.
  const struct {
    const char* text;
    int count;
    std::vector<std::string> tokens;  // tokens 1..count
  } cases[] = {
      {"", 0, {}},
      {"a", 1, {"a"}},
      {"a;b", 2, {"a", "b"}},
      {"a;b;", 2, {"a", "b"}},
      {";", 1, {""}},
      {"a;;b", 3, {"a", "", "b"}},
      {";a", 2, {"", "a"}},
      {" a ; b ", 2, {" a ", " b "}},  // not trimmed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountTokens(c.text, ';'), c.count) << c.text;
    TStringList list;
    // The old entry shows that SplitTokens empties the list first; otherwise the count below would
    // be one too high.
    list.Add("left over");
    SplitTokens(c.text, ';', list);
    ASSERT_EQ(list.Count(), c.count) << c.text;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(GetToken(c.text, i + 1, ';'), c.tokens[static_cast<std::size_t>(i)]) << c.text << " #" << i + 1;
      EXPECT_EQ(list[i], c.tokens[static_cast<std::size_t>(i)]) << c.text;
    }
    // Past the last token comes an empty string, the same as for an empty token; the count tells
    // them apart.
    EXPECT_EQ(GetToken(c.text, c.count + 1, ';'), "") << c.text;
  }
  // Token numbers start at 1, and lower ones are taken as 1.
  EXPECT_EQ(GetToken("a;b", 0, ';'), "a");
  EXPECT_EQ(GetToken("a;b", -3, ';'), "a");
  EXPECT_EQ(GetToken("a;b;", 3, ';'), "");
  EXPECT_EQ(GetToken("4.2.0.17", 4, '.'), "17");
}

TEST(TextAfterColon, TakesWhatFollowsTheFirstColonOrLeavesTheDestination) {
  std::string destination = "unchanged";
  TextAfterColon("no colon here", destination);
  EXPECT_EQ(destination, "unchanged");
  TextAfterColon("C:\\Dir", destination);
  EXPECT_EQ(destination, "\\Dir");
  TextAfterColon("a:b:c", destination);
  EXPECT_EQ(destination, "b:c");
  // A colon at the end does clear the destination, unlike a text without a colon.
  TextAfterColon("end:", destination);
  EXPECT_EQ(destination, "");
}

TEST(MakeValidFileName, TurnsSlashesIntoDashesAndDropsReservedCharacters) {
  // Only the forward slash becomes a dash; the backslash is dropped like the colon and the quotes.
  const struct {
    std::string text;
    std::string valid;
  } cases[] = {
      {"server/dir:1", "server-dir1"},
      {"a?b*c", "abc"},
      {"\"<a|b>\";\\", "ab"},
      {"ftp.host.com/pub/x", "ftp.host.com-pub-x"},
      {"\x01\xE9t\xE9 ok", "\x01\xE9t\xE9 ok"},  // control and 8-bit characters stay
  };
  for (const auto& c : cases) EXPECT_EQ(MakeValidFileName(c.text), c.valid) << c.text;
}

}  // namespace
