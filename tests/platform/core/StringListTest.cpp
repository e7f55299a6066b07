// Tests of the string list: objects travel with their strings, sorted lists and their
// duplicate rules, case-insensitive search through the Windows-1252 table, name=value
// lines, the comma text round trip and change events under BeginUpdate.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

namespace {

TEST(StringListTest, ObjectsTravelWithTheirStrings) {
  // The objects are declared before the list so that they outlive the pointers it keeps.
  TObject a, b;
  TStringList list;
  list.AddObject("one", &a);
  list.AddObject("two", &b);
  list.Exchange(0, 1);
  EXPECT_EQ(list[0], "two");
  EXPECT_EQ(list.Objects(0), &b);
  EXPECT_EQ(list.IndexOfObject(&a), 1);
  list.Delete(0);
  EXPECT_EQ(list.Objects(0), &a);
  EXPECT_THROW(list.Objects(1), EListError);
  EXPECT_THROW(list.Insert(3, "x"), EListError);
}

TEST(StringListTest, SortedListsAndDuplicates) {
  TStringList list;
  list.SetSorted(true);
  // The order kept is Apple, fig, pear; the later "apple" is dropped and the first spelling stays.
  for (const char* s : {"pear", "Apple", "fig", "apple"}) list.Add(s);
  EXPECT_EQ(list.Count(), 3);  // dupIgnore: "apple" equals "Apple" ignoring case
  EXPECT_EQ(list[0], "Apple");
  EXPECT_EQ(list[2], "pear");
  int at = -1;
  EXPECT_TRUE(list.Find("FIG", at));
  EXPECT_EQ(at, 1);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("PEAR"), EListError);
  // Index 0 is in range, but a sorted list picks positions itself and refuses Insert.
  EXPECT_THROW(list.Insert(0, "x"), EListError);
}

TEST(StringListTest, SearchIgnoresCaseThroughTheCodePage) {
  TStringList list;
  list.Add("\xC9t\xE9");
  // In Windows-1252 the bytes C9 and E9 are the two cases of the same accented letter. Accents
  // still count, so plain "ete" finds nothing.
  EXPECT_EQ(list.IndexOf("\xE9T\xC9"), 0);
  EXPECT_EQ(list.IndexOf("ete"), -1);
}

TEST(StringListTest, NameValueLines) {
  TStringList list;
  list.SetValue("Width", "100");
  list.SetValue("Height", "50");
  EXPECT_EQ(list.Values("width"), "100");
  EXPECT_EQ(list.Names(1), "Height");
  // An empty value removes the line, found here regardless of case, so only Height remains.
  list.SetValue("WIDTH", "");
  EXPECT_EQ(list.Count(), 1);
}

TEST(StringListTest, CommaTextRoundTrip) {
  TStringList list;
  for (const char* s : {"plain", "two words", "", "say \"hi\"", "a,b"}) list.Add(s);
  const std::string text = list.CommaText();
  // Items that are empty or hold a blank, comma or quote are quoted, with inner quotes doubled;
  // "plain" stays bare.
  EXPECT_EQ(text, "plain,\"two words\",\"\",\"say \"\"hi\"\"\",\"a,b\"");
  TStringList back;
  back.SetCommaText(text);
  ASSERT_EQ(back.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], list[i]);
}

TEST(StringListTest, TextSplitsAtAnyLineEnd) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd");
  EXPECT_EQ(list.Count(), 4);
  // CR LF counts as one break, and each line is written back with CR LF, the last one too.
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
}

TEST(StringListTest, ChangeEventsWaitForEndUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.Add("a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  // The two adds held back by BeginUpdate give one event together, not two.
  EXPECT_EQ(changes, 2);
}

}  // namespace
