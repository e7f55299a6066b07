// Tests of the field definition record's byte layout and of the field list: which texts
// each type keeps, the 16-bit size and offset, refilling a record, lookups by name and
// position, and trimming.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/common/SVcomm.h"
#include "tests/support/ShortText.h"

namespace {

using sv_test::S;

// The 16- and 32-bit members of the packed record may sit at odd addresses, so the
// checks below read them as values (+def.Size) rather than bind references to them.

TEST(TSVFieldDefLayout, MembersSitAtTheirFixedOffsets) {
  // Pairs each offset the compiler gives with the fixed one, so a member that moves is reported by
  // its name.
  struct Member {
    const char* name;
    std::size_t actual;
    std::size_t expected;
  };
  // The expected offsets follow from the member sizes. Name takes 256 bytes, a length byte and up
  // to 255 characters, so FieldType sits at 256. The one-byte type and the two 16-bit numbers lead
  // to 261, and four 32-bit presence flags lead to 277. After the one-byte Required, each text
  // slot adds 256: 278, 534, 790, 1046.
  const Member members[] = {
      {"Name", offsetof(TSVFieldDef, Name), 0},
      {"FieldType", offsetof(TSVFieldDef, FieldType), 256},
      {"Size", offsetof(TSVFieldDef, Size), 257},
      {"Offset", offsetof(TSVFieldDef, Offset), 259},
      {"RequiredPresent", offsetof(TSVFieldDef, RequiredPresent), 261},
      {"DefaultPresent", offsetof(TSVFieldDef, DefaultPresent), 265},
      {"MinPresent", offsetof(TSVFieldDef, MinPresent), 269},
      {"MaxPresent", offsetof(TSVFieldDef, MaxPresent), 273},
      {"Required", offsetof(TSVFieldDef, Required), 277},
      {"Default", offsetof(TSVFieldDef, Default), 278},
      {"Min", offsetof(TSVFieldDef, Min), 534},
      {"Max", offsetof(TSVFieldDef, Max), 790},
      {"Reserved", offsetof(TSVFieldDef, Reserved), 1046},
  };
  for (const Member& m : members) EXPECT_EQ(m.actual, m.expected) << m.name;
  // 1046 plus the 256 reserved bytes gives 1302. The offsets alone would not reveal padding added
  // after the last member.
  EXPECT_EQ(sizeof(TSVFieldDef), 1302u);
}

TEST(TSVFieldDefLayout, AFilledRecordHasTheExpectedBytes) {
  TSVFieldList list;
  // The arguments after the append flag and position are name, type, size, offset, required,
  // default, minimum and maximum.
  list.AddField(true, 0, S("Amount"), 'C', 0, -2, true, S("$5"), S("0"), S("100"));
  TSVFieldDef def;
  list.Field(0, def);
  std::array<std::uint8_t, 1302> raw;
  // Copying the record into a byte array lets the checks below look at any position without
  // reading a misaligned member.
  std::memcpy(raw.data(), &def, raw.size());

  struct Expect {
    std::size_t at;
    std::string bytes;
  };
  // Strings holding zero bytes are built with an explicit length, because a plain literal would
  // end at the first zero. The length prefix of "Amount" stands in its own literal since A is a
  // hex digit and would otherwise join the \x06 escape; the "0" and "100" texts are split for the
  // same reason.
  const Expect expects[] = {
      {0, std::string("\x06" "Amount", 7)},
      {256, "C"},
      {257, std::string("\x00\x00", 2)},               // size: only S keeps one
      {259, std::string("\xFE\xFF", 2)},               // offset -2, little-endian
      {261, std::string("\x01\x00\x00\x00", 4)},       // required present
      {265, std::string("\x01\x00\x00\x00", 4)},       // default present
      {269, std::string("\x01\x00\x00\x00", 4)},       // minimum present
      {273, std::string("\x01\x00\x00\x00", 4)},       // maximum present
      {277, std::string("\x01", 1)},                   // required
      {278, std::string("\x02$5", 3)},
      {534, std::string("\x01" "0", 2)},
      {790, std::string("\x03" "100", 4)},
  };
  for (const Expect& e : expects) {
    const std::string actual(reinterpret_cast<const char*>(raw.data() + e.at), e.bytes.size());
    EXPECT_EQ(actual, e.bytes) << "at " << e.at;
  }
  // Everything not written above is zero: the rest of each text slot and the reserve.
  const std::pair<std::size_t, std::size_t> zeroRanges[] = {
      {7, 256}, {281, 534}, {536, 790}, {794, 1302}};
  // Each range is half-open and starts just past a text. "Amount" fills bytes 0 to 6, so its slot
  // must be zero from 7 up to 256; "$5" fills 278 to 280, so zeros begin at 281.
  for (const auto& [from, to] : zeroRanges) {
    for (std::size_t i = from; i < to; ++i) ASSERT_EQ(raw[i], 0) << "byte " << i;
  }
}

// What a type retains of the values passed to AddField. keepsLimits covers minimum and maximum
// together, as no case here keeps just one of them.
struct TypeCase {
  char type;
  bool keepsSize;
  bool keepsDefault;
  bool keepsLimits;
};

const TypeCase kTypes[] = {
    {'B', false, true, false}, {'C', false, true, true},  {'D', false, true, false},
    {'F', false, true, true},  {'I', false, true, true},  {'R', false, true, true},
    {'S', true, true, false},  {'A', false, true, false}, {'L', false, false, false},
    {'G', false, false, false}, {'M', false, false, false}, {'E', false, false, false},
    {'X', false, true, false},
};

TEST(TSVFieldList, EachTypeKeepsOnlyTheTextsItMayCarry) {
  TSVFieldList list;
  for (const TypeCase& c : kTypes) {
    // Every type is offered the same size, default and limits, so anything missing afterwards was
    // dropped because of the type. The text "def" is expected back even from the number-like
    // types, so the list does not check a default against its type.
    list.AddField(true, 0, S(std::string("F") + c.type), c.type, 40, 0, false, S("def"),
                  S("1"), S("9"));
  }
  // The loop below uses the field position as an index into kTypes, so a differing count has to
  // stop the test here.
  ASSERT_EQ(list.GetFieldCount(), static_cast<int>(std::size(kTypes)));
  for (int i = 0; i < list.GetFieldCount(); ++i) {
    const TypeCase& c = kTypes[i];
    SCOPED_TRACE(c.type);
    TSVFieldDef def;
    list.Field(i, def);
    EXPECT_EQ(def.FieldType, c.type);
    EXPECT_EQ(+def.Size, c.keepsSize ? 40 : 0);
    EXPECT_EQ(+def.DefaultPresent, c.keepsDefault ? 1 : 0);
    EXPECT_EQ(def.Default.View(), c.keepsDefault ? "def" : "");
    EXPECT_EQ(+def.MinPresent, c.keepsLimits ? 1 : 0);
    EXPECT_EQ(def.Min.View(), c.keepsLimits ? "1" : "");
    EXPECT_EQ(+def.MaxPresent, c.keepsLimits ? 1 : 0);
    EXPECT_EQ(def.Max.View(), c.keepsLimits ? "9" : "");
  }
}

TEST(TSVFieldList, EmptyTextsAreNotMarkedPresent) {
  TSVFieldList list;
  list.AddField(true, 0, S("N"), 'I', 0, 0, false, S(""), S(""), S("5"));
  TSVFieldDef def;
  list.Field(0, def);
  EXPECT_EQ(+def.RequiredPresent, 0);
  EXPECT_EQ(def.Required, 0);
  EXPECT_EQ(+def.DefaultPresent, 0);
  EXPECT_EQ(+def.MinPresent, 0);
  EXPECT_EQ(+def.MaxPresent, 1);
}

struct RangeCase {
  char type;
  int size;
  int offset;
  bool accepted;
};

// The accepted rows sit on the limits of a signed 16-bit number, -32768 and 32767, and the refused
// ones lie one step beyond.
const RangeCase kRanges[] = {
    {'S', 32767, 32767, true},   {'S', -32768, -32768, true}, {'S', 32768, 0, false},
    {'S', -32769, 0, false},     {'I', 0, 32768, false},      {'I', 0, -32769, false},
    {'I', 100000, 0, true},      // a size the type does not keep is not checked
    {'S', 255, 0, true},
};

TEST(TSVFieldList, SizeAndOffsetMustFitSixteenBits) {
  for (const RangeCase& c : kRanges) {
    SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.size) + " " +
                 std::to_string(c.offset));
    TSVFieldList list;
    // This record gives the refused calls something to damage: its name and default must survive
    // both the append and the refill.
    list.AddField(true, 0, S("Old"), 'F', 0, 0, true, S("1"), S(""), S(""));
    if (c.accepted) {
      // The position passed is 0, yet the record lands at 1, because an append goes to the end
      // whatever the position says.
      list.AddField(true, 0, S("New"), c.type, c.size, c.offset, false, S(""), S(""), S(""));
      TSVFieldDef def;
      list.Field(1, def);
      EXPECT_EQ(+def.Offset, c.offset);
      EXPECT_EQ(+def.Size, c.type == 'S' ? c.size : 0);
      continue;
    }
    EXPECT_THROW(
        list.AddField(true, 0, S("New"), c.type, c.size, c.offset, false, S(""), S(""), S("")),
        ESVBError);
    // Refilling position 0 must check the range before it clears the record, or "Old" would be
    // lost when the call throws.
    EXPECT_THROW(
        list.AddField(false, 0, S("New"), c.type, c.size, c.offset, false, S(""), S(""), S("")),
        ESVBError);
    // Neither call changed the list.
    ASSERT_EQ(list.GetFieldCount(), 1);
    TSVFieldDef def;
    list.Field(0, def);
    EXPECT_EQ(def.Name.View(), "Old");
    EXPECT_EQ(+def.DefaultPresent, 1);
  }
}

TEST(TSVFieldList, RefillingARecordStartsItAfresh) {
  TSVFieldList list;
  list.AddField(true, 0, S("A"), 'S', 20, 0, true, S("abc"), S(""), S(""));
  list.AddField(true, 0, S("B"), 'I', 0, 0, false, S("1"), S("0"), S("9"));
  // Type M keeps neither size nor default, so anything left of the 20 or "abc" would have come
  // from the earlier record A.
  list.AddField(false, 0, S("A2"), 'M', 0, 0, false, S("dropped"), S(""), S(""));
  ASSERT_EQ(list.GetFieldCount(), 2);
  TSVFieldDef def;
  list.Field(0, def);
  EXPECT_EQ(def.Name.View(), "A2");
  EXPECT_EQ(def.FieldType, 'M');
  EXPECT_EQ(+def.Size, 0);
  EXPECT_EQ(+def.RequiredPresent, 0);
  EXPECT_EQ(+def.DefaultPresent, 0);
  EXPECT_EQ(def.Default.len, 0);
  EXPECT_EQ(def.Default.text[0], 0);  // the old text is gone, not only its length
  list.Field(1, def);
  EXPECT_EQ(def.Name.View(), "B");
}

TEST(TSVFieldList, PositionsOutOfRangeRaiseListErrors) {
  TSVFieldList list;
  list.AddField(true, 0, S("A"), 'I', 0, 0, false, S(""), S(""), S(""));
  TSVFieldDef def;
  // With one record only position 0 is valid; 1 is the first position past the end. Refilling
  // there raises an error and does not append.
  for (int i : {-1, 1, 100}) {
    SCOPED_TRACE(i);
    EXPECT_THROW(list.Field(i, def), EListError);
    EXPECT_THROW(list.AddField(false, i, S("B"), 'I', 0, 0, false, S(""), S(""), S("")),
                 EListError);
  }
  EXPECT_EQ(list.GetFieldCount(), 1);
  EXPECT_THROW(TSVFieldList().Field(0, def), EListError);
}

TEST(TSVFieldList, IndexOfNameIsExactAndFindsTheLaterOfEqualNames) {
  TSVFieldList list;
  // The two equal names land at positions 0 and 3, and the lookup is expected to give 3.
  for (const char* name : {"Name", "City", "name", "Name", "Zip"}) {
    list.AddField(true, 0, S(name), 'S', 10, 0, false, S(""), S(""), S(""));
  }
  struct Case {
    const char* name;
    int position;
  };
  // Case, a missing last letter and a trailing blank each prevent a match, and an empty name finds
  // nothing here.
  const Case cases[] = {
      {"Name", 3}, {"name", 2}, {"NAME", -1}, {"City", 1}, {"Zip", 4},
      {"Zi", -1},  {"Zip ", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(list.IndexOfName(c.name), c.position) << c.name;
}

TEST(TSVFieldList, TrimRemovesOnlyTrailingUnnamedRecords) {
  TSVFieldList list;
  // Positions 3 and 4 are trimmed. The unnamed record at 1 stays because B follows it, and so B
  // keeps position 2.
  for (const char* name : {"A", "", "B", "", ""}) {
    list.AddField(true, 0, S(name), 'I', 0, 0, false, S(""), S(""), S(""));
  }
  list.Trim();
  ASSERT_EQ(list.GetFieldCount(), 3);
  EXPECT_EQ(list.IndexOfName("B"), 2);

  TSVFieldList unnamed;
  unnamed.AddField(true, 0, S(""), 'I', 0, 0, false, S(""), S(""), S(""));
  unnamed.Trim();
  EXPECT_EQ(unnamed.GetFieldCount(), 0);
  unnamed.Trim();  // trimming an empty list is harmless
  EXPECT_EQ(unnamed.GetFieldCount(), 0);
}

TEST(TSVFieldList, ClearEmptiesTheList) {
  TSVFieldList list;
  list.AddField(true, 0, S("A"), 'I', 0, 0, false, S(""), S(""), S(""));
  list.Clear();
  EXPECT_EQ(list.GetFieldCount(), 0);
  // The lookup must forget the name as well, not just report a count of zero.
  EXPECT_EQ(list.IndexOfName("A"), -1);
}

}  // namespace
