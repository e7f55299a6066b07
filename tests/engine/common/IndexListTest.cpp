// Tests of the index list: appending, overwriting an index in place, names longer than
// a short string, lookups and trimming of unused entries.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/SVcomm.h"

namespace {

using Fields = TSVIndexList::FieldNumbers;

// Appends the pairs in the order given, so the first one lands at position 0 of an empty list. The
// 0 passed as the index has no effect when appending.
void Append(TSVIndexList& list,
            std::initializer_list<std::pair<const char*, Fields>> indexes) {
  for (const auto& [name, fields] : indexes) list.AddIndex(true, 0, name, fields);
}

TEST(TSVIndexList, AppendedIndexesKeepNamesAndFieldsInOrder) {
  Fields caller{2, 0};
  TSVIndexList list;
  list.AddIndex(true, 99, "", caller);  // the index argument is ignored when appending
  list.AddIndex(true, 0, "ByCity", {1});
  caller.push_back(5);  // the caller's list stays the caller's
  ASSERT_EQ(list.GetIndexCount(), 2);
  // An empty string is an accepted index name and is kept as such.
  EXPECT_EQ(list.IndexName(0).View(), "");
  EXPECT_EQ(list.IndexFields(0), (Fields{2, 0}));
  EXPECT_EQ(list.IndexName(1).View(), "ByCity");
  EXPECT_EQ(list.IndexFields(1), (Fields{1}));
}

// One overwrite of an index that holds the fields `stored`. The entries of `given` replace those
// at the same positions and the rest stay: {1, 2, 3} overwritten with {7} gives {7, 2, 3}.
// Overwriting with a shorter list therefore does not shorten the index.
struct OverwriteCase {
  const char* what;
  Fields stored;
  const char* newName;
  Fields given;
  Fields expected;
};

const OverwriteCase kOverwrites[] = {
    {"same length", {1, 2, 3}, "X", {7, 8, 9}, {7, 8, 9}},
    {"shorter keeps later entries", {1, 2, 3}, "LongerThanBefore", {7}, {7, 2, 3}},
    {"longer grows the list", {1}, "", {7, 8, 9}, {7, 8, 9}},
    {"empty changes only the name", {1, 2}, "Renamed", {}, {1, 2}},
};

TEST(TSVIndexList, OverwritingReplacesTheNameAndTheFirstEntries) {
  for (const OverwriteCase& c : kOverwrites) {
    SCOPED_TRACE(c.what);
    TSVIndexList list;
    // The index to be overwritten has a neighbour behind it, so a write that shifted or spilled
    // into the next entry would show at position 2.
    Append(list, {{"Primary", {0}}, {"Second", c.stored}, {"Third", {4}}});
    list.AddIndex(false, 1, c.newName, c.given);
    ASSERT_EQ(list.GetIndexCount(), 3);
    EXPECT_EQ(list.IndexName(1).View(), c.newName);
    EXPECT_EQ(list.IndexFields(1), c.expected);
    EXPECT_EQ(list.IndexName(2).View(), "Third");
    EXPECT_EQ(list.IndexFields(2), (Fields{4}));
  }
}

TEST(TSVIndexList, PositionsOutOfRangeRaiseListErrors) {
  TSVIndexList list;
    Append(list, {{"A", {0}}});
  // Only position 0 exists. Position 1 is the first past the end, and overwriting there raises an
  // error instead of appending.
  for (int i : {-1, 1, 50}) {
    SCOPED_TRACE(i);
    EXPECT_THROW(list.IndexName(i), EListError);
    EXPECT_THROW(list.IndexFields(i), EListError);
    EXPECT_THROW(list.AddIndex(false, i, "B", {1}), EListError);
  }
  // A refused overwrite must leave no trace, neither an added index nor a changed name.
  EXPECT_EQ(list.GetIndexCount(), 1);
  EXPECT_EQ(list.IndexName(0).View(), "A");
}

TEST(TSVIndexList, NamesLongerThanAShortStringAreCutWhenRead) {
  const std::string longName(300, 'n');
  TSVIndexList list;
    Append(list, {{longName.c_str(), {0}}});
  const ShortString255 name = list.IndexName(0);
  EXPECT_EQ(name.len, 255);
  // Of the 300 characters the first 255 are returned and the last 45 are dropped without an error.
  EXPECT_EQ(name.View(), longName.substr(0, 255));
  EXPECT_EQ(list.IndexOfName(longName), 0);  // the list itself keeps the whole name
  // The shortened name matches nothing, so the result of IndexName cannot be used to look up an
  // index with such a long name.
  EXPECT_EQ(list.IndexOfName(longName.substr(0, 255)), -1);
}

TEST(TSVIndexList, IndexOfNameIsExactAndFindsTheLaterOfEqualNames) {
  TSVIndexList list;
    // "ByName" stands at positions 1 and 3 and the lookup answers 3. "byname" differs in case only
    // and counts as another name.
    Append(list, {{"", {0}}, {"ByName", {1}}, {"byname", {2}}, {"ByName", {3}}});
  struct Case {
    const char* name;
    int position;
  };
  const Case cases[] = {
      {"ByName", 3}, {"byname", 2}, {"BYNAME", -1}, {"", 0}, {"By", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(list.IndexOfName(c.name), c.position) << c.name;
}

// Field lists before and after Trim. An index at the end goes when it has no fields or its first
// field is -1, so {-1, 3} goes although a 3 follows. Unused entries further in stay, which keeps
// the positions of those behind them: {0, -1, 2, -1, -1} becomes {0, -1, 2}.
struct TrimCase {
  const char* what;
  std::vector<Fields> before;
  std::vector<Fields> after;
};

const TrimCase kTrims[] = {
    {"trailing unused indexes go", {{0}, {1, -1}, {-1}, {-1, 3}}, {{0}, {1}}},
    {"an inner unused index stays", {{0}, {-1, -1}, {2}}, {{0}, {}, {2}}},
    {"inner -1 entries stay", {{0, -1, 2, -1, -1}}, {{0, -1, 2}}},
    {"an index without fields counts as unused", {{0}, {}}, {{0}}},
    {"everything unused", {{-1}, {-1}}, {}},
    {"nothing to do", {{0, 1}, {2}}, {{0, 1}, {2}}},
};

TEST(TSVIndexList, TrimRemovesUnusedTrailingEntries) {
  for (const TrimCase& c : kTrims) {
    SCOPED_TRACE(c.what);
    TSVIndexList list;
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      // Each name carries its position, so the checks after Trim also show that the remaining
      // indexes kept their own names.
      list.AddIndex(true, 0, "I" + std::to_string(i), c.before[i]);
    }
    list.Trim();
    // Must be fatal: with too few indexes the loop below would ask for positions that raise
    // EListError.
    ASSERT_EQ(list.GetIndexCount(), static_cast<int>(c.after.size()));
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(list.IndexName(static_cast<int>(i)).View(), "I" + std::to_string(i));
      EXPECT_EQ(list.IndexFields(static_cast<int>(i)), c.after[i]);
    }
  }
}

TEST(TSVIndexList, ClearEmptiesBothLists) {
  TSVIndexList list;
    Append(list, {{"A", {0}}, {"B", {1}}});
  list.Clear();
  EXPECT_EQ(list.GetIndexCount(), 0);
  EXPECT_EQ(list.IndexOfName("A"), -1);
  // After Clear even position 0 is out of range.
  EXPECT_THROW(list.IndexFields(0), EListError);
}

}  // namespace
