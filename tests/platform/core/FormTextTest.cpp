// Tests of the text form's grammar on its own: each kind of value parses to the right
// node, malformed texts are refused with the line they are on, and printing a tree and
// reading it back gives the same tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/FormText.h"

namespace {

TFormValue ValueOf(const std::string& valueText) {
  TFormObject o = ParseFormText("object A: TA\n  P = " + valueText + "\nend\n");
  EXPECT_EQ(o.properties.size(), 1u);
  return o.properties.at(0).value;
}

TEST(FormTextTest, ScalarValues) {
  // Only the field that matches kind is compared; the others are fillers. The bytes field serves
  // strings, identifiers and binary data alike.
  struct Case {
    const char* text;
    TFormValue::Kind kind;
    long long integer;
    double real;
    std::string bytes;
  };
  // Examples of the less obvious rows: #$41#66 is character 65 followed by 66, so "AB"; the
  // smallest 64-bit integer has a magnitude one above the largest positive one, so it is only in
  // range together with its sign.
  const std::vector<Case> cases = {
      {"42", TFormValue::vInteger, 42, 0, ""},
      {"-7", TFormValue::vInteger, -7, 0, ""},
      {"$FF", TFormValue::vInteger, 255, 0, ""},
      {"$FFFFFFFF", TFormValue::vInteger, -1, 0, ""},  // a 32-bit pattern
      {"$100000000", TFormValue::vInteger, 4294967296LL, 0, ""},
      {"-9223372036854775808", TFormValue::vInteger, INT64_MIN, 0, ""},
      {"1.5", TFormValue::vFloat, 0, 1.5, ""},
      {"-2.5E-3", TFormValue::vFloat, 0, -2.5e-3, ""},
      {"3E2", TFormValue::vFloat, 0, 300, ""},
      {"'it''s'", TFormValue::vString, 0, 0, "it's"},
      {"''", TFormValue::vString, 0, 0, ""},
      {"'a'#13#10'b'", TFormValue::vString, 0, 0, "a\r\nb"},
      {"#$41#66", TFormValue::vString, 0, 0, "AB"},
      {"'one' +\n    'two'", TFormValue::vString, 0, 0, "onetwo"},
      {"#233't'", TFormValue::vString, 0, 0, "\xE9t"},
      {"clWindowText", TFormValue::vIdent, 0, 0, "clWindowText"},
      {"Form1.Button1", TFormValue::vIdent, 0, 0, "Form1.Button1"},
      {"{ 0a1B\n  FF }", TFormValue::vBinary, 0, 0, std::string("\x0a\x1b\xff", 3)},
      {"{}", TFormValue::vBinary, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFormValue v = ValueOf(c.text);
    EXPECT_EQ(v.kind, c.kind);
    if (c.kind == TFormValue::vInteger) {
      EXPECT_EQ(v.integer, c.integer);
    } else if (c.kind == TFormValue::vFloat) {
      EXPECT_DOUBLE_EQ(v.real, c.real);
    } else {
      EXPECT_EQ(v.text, c.bytes);
    }
  }
}

TEST(FormTextTest, SetsListsAndCollections) {
  TFormValue set = ValueOf("[itFull, itCompact]");
  EXPECT_EQ(set.kind, TFormValue::vSet);
  EXPECT_EQ(set.names, (std::vector<std::string>{"itFull", "itCompact"}));
  EXPECT_TRUE(ValueOf("[]").names.empty());

  // 'b' + 'c' joins into one element, so the list has three entries and not four.
  TFormValue list = ValueOf("(\n 'a'\n 'b' + 'c'\n 3)");
  ASSERT_EQ(list.kind, TFormValue::vList);
  ASSERT_EQ(list.list.size(), 3u);
  EXPECT_EQ(list.list[1].text, "bc");
  EXPECT_EQ(list.list[2].integer, 3);

  // The first "end>" closes both the inner item and the inner collection; the "end" after it
  // closes the outer item.
  TFormValue coll = ValueOf("<\n item\n  Ident = 'x'\n  Sub = <\n   item\n   end>\n end\n item\n end>");
  ASSERT_EQ(coll.kind, TFormValue::vCollection);
  ASSERT_EQ(coll.items.size(), 2u);
  EXPECT_EQ(coll.items[0].line, 3);
  ASSERT_EQ(coll.items[0].properties.size(), 2u);
  EXPECT_EQ(coll.items[0].properties[1].value.items.size(), 1u);
  EXPECT_TRUE(coll.items[1].properties.empty());
}

TEST(FormTextTest, ObjectsNestWithLinesAndInheritance) {
  TFormObject o = ParseFormText(
      "object Form1: TForm1\r\n"
      "  Caption = 'x'\r\n"
      "  inherited Base: TBase\r\n"
      "  end\r\n"
      "  object Panel: TPanel\r\n"
      "    object Inner: TLabel\r\n"
      "      Font.Name = 'Arial'\r\n"
      "    end\r\n"
      "  end\r\n"
      "end\r\n");
  EXPECT_EQ(o.name, "Form1");
  ASSERT_EQ(o.children.size(), 2u);
  EXPECT_TRUE(o.children[0].inherited);
  EXPECT_EQ(o.children[1].children[0].line, 6);
  // The parser keeps the dotted name whole. Splitting it into object and sub-property is left to
  // the reader.
  EXPECT_EQ(o.children[1].children[0].properties[0].name, "Font.Name");
  EXPECT_EQ(o.children[1].children[0].properties[0].line, 7);
}

TEST(FormTextTest, MalformedTextNamesItsLine) {
  struct Case {
    const char* text;
    int line;
  };
  const std::vector<Case> cases = {
      {"", 1},
      {"thing A: TA\nend", 1},
      {"object A: TA\n  P 5\nend", 2},
      {"object A: TA\n  P =\nend", 3},                   // "end" is taken as the identifier value, then no end
      {"object A: TA\n  P = 'open\nend", 2},
      {"object A: TA\n  P = #300\nend", 2},
      {"object A: TA\n  P = 99999999999999999999\nend", 2},
      {"object A: TA\n  P = $12345678901234567\nend", 2},
      {"object A: TA\n\n  P = { 0A1 }\nend", 3},
      {"object A: TA\n  P = { 0G }\nend", 2},
      {"object A: TA\n  P = [a, ]\nend", 2},
      {"object A: TA\n  P = <\n  thing\n  end>\nend", 3},
      {"object A: TA\n  P = 'a' +\n  5\nend", 3},
      {"object A: TA\n  P = 5\n", 3},
      {"object A: TA\nend\nobject B: TB\nend", 3},
      {"object A: TA\n  P = 12abc\nend", 2},
      {"object A: TA\n  Font. = 1\nend", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseFormText(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.Message();
      // Searching backwards from position 0 can only match at the very start, so this checks that
      // the message begins with the line prefix.
      EXPECT_EQ(e.Message().rfind("Line " + std::to_string(c.line) + ": ", 0), 0u) << e.Message();
    }
  }
}

// Covers both ways in which text can nest, objects within objects and collections within items.
// The refusal has to arrive as an ordinary EFormError, since running out of stack could not be
// caught.
TEST(FormTextTest, DeepNestingIsRefusedNotOverflowed) {
  std::string text = "object A: TA\n";
  for (int i = 0; i < 5000; ++i) text += "object B: TB\n";
  EXPECT_THROW(ParseFormText(text), EFormError);
  std::string lists = "object A: TA\n P = ";
  for (int i = 0; i < 5000; ++i) lists += "<item P = ";
  EXPECT_THROW(ParseFormText(lists), EFormError);
}

TEST(FormTextTest, PrintedTreeReadsBackTheSame) {
  // Values chosen for what printing could lose: 0.1 has no exact binary form, 2.0 would come back
  // as an integer if printed as 2, and the caption mixes a doubled quote with control characters
  // and a byte above 127.
  const char* text =
      "object Form1: TForm1\n"
      "  Left = -3\n"
      "  Ratio = 0.1\n"
      "  Big = 1E300\n"
      "  Whole = 2.0\n"
      "  Caption = 'It''s'#9'tabbed'#13#10#233\n"
      "  Opts = [a, b]\n"
      "  None = []\n"
      "  Lines.Strings = (\n"
      "    'one'\n"
      "    '')\n"
      "  Empty = ()\n"
      "  Entries = <\n"
      "    item\n"
      "      Ident = 'x'\n"
      "      Inner = <\n"
      "        item\n"
      "          N = 1\n"
      "        end>\n"
      "    end\n"
      "    item\n"
      "    end>\n"
      "  NoItems = <>\n"
      "  Data = {\n"
      "    00FF7F80}\n"
      "  Ref = Other\n"
      "  object Other: TOther\n"
      "  end\n"
      "  inherited Base: TBase\n"
      "    Tag = 1\n"
      "  end\n"
      "end\n";
  // The printed text may differ from the source in layout, so the first comparison is between
  // trees. From then on the text must be stable: printing the second tree has to give exactly the
  // same characters.
  TFormObject first = ParseFormText(text);
  std::string printed = FormTextOf(first);
  TFormObject second = ParseFormText(printed);
  EXPECT_TRUE(SameForm(first, second)) << printed;
  EXPECT_EQ(FormTextOf(second), printed);
}

}  // namespace
