// Navigation through the exports: index orders, the moves and their flags, ranges,
// positions and MoveTo, key search and nearest search.
//
// The six people below sort differently on each index:
//   index 0 (Id):              1 2 3 4 5 6
//   index 1 (Name, then Id):   5(null) 2 Adams, 3 Baker, 4 Baker, 1 Cole, 6 Evans
//   index 2 (Age, Name, Id):   6(null) 4 25, 2 30 Adams, 3 30 Baker, 1 40, 5 50
#include <gtest/gtest.h>

#include "tests/engine/records/RecordsTestSupport.h"

using namespace records_test;

namespace {

// Drives the exported DLL_ calls through the handle of a small real table and checks where the
// cursor ends up after each step. SetUp fills the table from these rows. The helpers change index
// or range and assert success, and Here() gathers id, position and flags for comparison. Index,
// range and cursor are state behind the handle, so a call starts from where the one before it left
// off and the order of calls in a test matters. Calls expected to fail are made directly, with the
// error state read straight after them.
const std::vector<Row> kPeople = {
    {1, "Cole", 40}, {2, "Adams", 30}, {3, "Baker", 30},
    {4, "Baker", 25}, {5, std::nullopt, 50}, {6, "Evans", std::nullopt},
};

class NavigationTest : public ::testing::Test {
 protected:
  // A failed insert is fatal here, and gtest then skips the test body, so no test runs on a partly
  // filled table. Insert returns its error text, empty on success.
  void SetUp() override {
    for (const Row& row : kPeople) ASSERT_EQ(table.Insert(row), "");
  }
  std::int32_t h() const { return table.Handle(); }
  // The ASSERT leaves this helper but not the calling test, which goes on to its next line after a
  // failure.
  void ChangeIndex(int index) {
    DLL_ChangeIndex(h(), index);
    ASSERT_FALSE(sv_last_call_failed()) << LastCallError();
  }
  // High() is the index of the last element, not a count: one key goes with 0 and no keys with -1,
  // the values some tests below pass by hand.
  void ApplyRange(const KeyArray& start, const KeyArray& end) {
    DLL_ApplyRange(h(), start.Data(), start.High(), end.Data(), end.High());
    ASSERT_FALSE(sv_last_call_failed()) << LastCallError();
  }
  // Current id, position, BOF and EOF in one value for compact expectations.
  struct Where {
    // Empty when no record is current, as in an empty range.
    std::optional<std::int32_t> Id;
    // Counts from 1 at the start of the range in force; an empty range gives 0.
    std::int32_t Position;
    // The flags tell that a move ran into an end or was sent there by First or Last, not merely
    // that the record is the outermost one. MoveTo from 2 to 6 lands on the last of six records
    // with EOF clear, while 2 to 9 lands on the same record with EOF set.
    bool Bof, Eof;
    bool operator==(const Where&) const = default;
  };
  // gtest finds this friend by argument-dependent lookup, because Where is nested in the fixture.
  // Without it a failed comparison would print raw bytes.
  friend void PrintTo(const Where& w, std::ostream* out) {
    *out << "{id " << (w.Id ? std::to_string(*w.Id) : "none") << ", position " << w.Position
         << (w.Bof ? ", BOF" : "") << (w.Eof ? ", EOF" : "") << "}";
  }
  // The comparisons with 0 are needed: an int does not convert to bool inside a braced initializer
  // without a narrowing error.
  Where Here() {
    return {table.CurrentId(), DLL_CurrentRecordPosition(h()), DLL_BOF(h()) != 0,
            DLL_EOF(h()) != 0};
  }

  // Must stay ahead of the table: members are built in order and destroyed in reverse, so the
  // table is gone before its folder object is.
  TempDir dir;
  PeopleTable table{dir};
};


TEST_F(NavigationTest, EveryIndexKeepsItsOrderWithNullsFirstAndIndexZeroAsTieBreak) {
  const std::vector<std::vector<std::int32_t>> expected = {
      {1, 2, 3, 4, 5, 6}, {5, 2, 3, 4, 1, 6}, {6, 4, 2, 3, 1, 5}};
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    ChangeIndex(index);
    EXPECT_EQ(table.IndexIds(index), expected[index]);
    // With no range applied, the range is the whole index, so both id lists and both counts must
    // agree.
    EXPECT_EQ(table.RangeIds(), expected[index]);
    EXPECT_EQ(DLL_RangeCount(h()), 6);
    EXPECT_EQ(DLL_TotalRecords(h()), 6);
  }
}

TEST_F(NavigationTest, ChangeIndexStartsOnTheFirstRecordWithTheBeginFlag) {
  ChangeIndex(1);
  EXPECT_EQ(Here(), (Where{5, 1, true, false}));
  EXPECT_EQ(table.Current(), kPeople[4]);
  // Valid indexes are 0 to 2, so 3 is the first number refused. The refusal must leave index 1 and
  // the cursor untouched.
  DLL_ChangeIndex(h(), 3);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), "Invalid index number used.");
  EXPECT_EQ(Here(), (Where{5, 1, true, false}));
}

TEST_F(NavigationTest, MovesStopAtTheRangeEndsKeepingTheRecordAndSettingTheFlag) {
  ChangeIndex(1);
  DLL_Last(h());
  EXPECT_EQ(Here(), (Where{6, 6, false, true}));
  DLL_Next(h());
  EXPECT_EQ(Here(), (Where{6, 6, false, true}));
  // Goes to position 5, which proves that the extra Next above did not count as a step past the
  // end; one Prior is enough to leave the last record and clear EOF.
  DLL_Prior(h());
  EXPECT_EQ(Here(), (Where{1, 5, false, false}));
  // From position 5 the first Next reaches id 6, the second sets EOF and the third changes
  // nothing.
  DLL_Next(h());
  DLL_Next(h());
  DLL_Next(h());
  EXPECT_EQ(Here(), (Where{6, 6, false, true}));
  DLL_First(h());
  EXPECT_EQ(Here(), (Where{5, 1, true, false}));
  DLL_Prior(h());
  EXPECT_EQ(Here(), (Where{5, 1, true, false}));
  DLL_Next(h());
  EXPECT_EQ(Here(), (Where{2, 2, false, false}));
  DLL_Prior(h());
  DLL_Prior(h());
  EXPECT_EQ(Here(), (Where{5, 1, true, false}));
}

// Between two steps of a walk the table changes under it: the current record edited to
// another place, deleted, a record inserted after it, another index chosen, the table
// closed and opened again. The steps after go on from where the change left the cursor,
// in the order the index has now: nothing a step looked up or read before the change
// decides them (a key kept from the record's old place would fail the step back as
// damage).
TEST_F(NavigationTest, StepsAfterAChangeGoOnInTheOrderTheTableHasNow) {
  using Change = void (*)(PeopleTable&);
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and get the table as
    // their argument.
    Change change;
    std::int32_t current;            // the current id after the change
    const char* steps;               // N next, P prior
    // Example: "Dunn" moves 3 behind Cole, giving 5 2 4 1 3 6. From 3, two steps back reach 1 and
    // 4, then three forward reach 1, 3 and 6.
    std::vector<std::int32_t> ids;   // the current id after each step
  };
  // Index 1 by name: 5 (null), 2 Adams, 3 Baker, 4 Baker, 1 Cole, 6 Evans; the walk
  // stands on 3 when the change comes.
  const Case cases[] = {
      {"the current record edited to a later place",
       [](PeopleTable& t) { EXPECT_EQ(t.Edit({3, "Dunn", 30}), ""); }, 3, "PPNNN",
       {1, 4, 1, 3, 6}},
      {"the current record edited to an earlier place",
       [](PeopleTable& t) { EXPECT_EQ(t.Edit({3, "Aaron", 30}), ""); }, 3, "NNPPP",
       {2, 4, 2, 3, 5}},
      {"the current record deleted", [](PeopleTable& t) { EXPECT_EQ(t.Delete(), ""); }, 4,
       "PNN", {2, 4, 1}},
      {"a record inserted after the current one",
       [](PeopleTable& t) { EXPECT_EQ(t.Insert({7, "Bakes", 20}), ""); }, 7, "PPNNN",
       {4, 3, 4, 7, 1}},
      {"another index chosen", [](PeopleTable& t) { DLL_ChangeIndex(t.Handle(), 2); }, 6,
       "NNNP", {4, 2, 3, 2}},
      {"the table closed and opened again",
       [](PeopleTable& t) {
         t.Close();
         t.Open();
       },
       1, "NNP", {2, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    // Each case gets its own table, since the changes alter rows and would otherwise carry over
    // into the next case.
    PeopleTable people{folder};
    for (const Row& row : kPeople) ASSERT_EQ(people.Insert(row), "");
    // Taken once, before the change, and used for every later step, so the close and reopen case
    // also requires the handle to stay usable. That case expects the walk to restart on index 0 at
    // its first record.
    const std::int32_t handle = people.Handle();
    DLL_ChangeIndex(handle, 1);
    DLL_Next(handle);
    DLL_Next(handle);
    ASSERT_EQ(people.CurrentId(), 3);
    c.change(people);
    ASSERT_FALSE(sv_last_call_failed()) << LastCallError();
    EXPECT_EQ(people.CurrentId(), c.current);
    std::vector<std::int32_t> ids;
    for (const char* step = c.steps; *step != 0; ++step) {
      if (*step == 'N') {
        DLL_Next(handle);
      } else {
        DLL_Prior(handle);
      }
      ASSERT_FALSE(sv_last_call_failed()) << "step " << ids.size() << ": " << LastCallError();
      // A lost cursor is recorded as -1 and shows up in the comparison of the lists.
      ids.push_back(people.CurrentId().value_or(-1));
    }
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(NavigationTest, RangesHoldTheRecordsBetweenTheirKeys) {
  const struct {
    const char* name;
    int index;
    // Both ends are inclusive and need not exist as keys. The empty text, "Null" and "NIL" all act
    // as the null key, which sorts first. In "two fields to one" the start 30, "B" leaves out
    // Adams, while the end 40 without a name admits any name at that age, hence 3 and 1.
    KeyArray start, end;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {"one name", 1, {"Baker"}, {"Baker"}, {3, 4}},
      {"between texts that are no keys", 1, {"B"}, {"C"}, {3, 4}},
      {"null names only", 1, {""}, {"Null"}, {5}},
      {"every name from null", 1, {"NIL"}, {"Zz"}, {5, 2, 3, 4, 1, 6}},
      {"short end array takes every later field", 2, {"30"}, {"30"}, {2, 3}},
      {"two fields to one", 2, {"30", "B"}, {"40"}, {3, 1}},
      {"beyond every key", 0, {"7"}, {"9"}, {}},
      {"before every key", 1, {"A"}, {"Ab"}, {}},
      {"start above end", 1, {"Cole"}, {"Adams"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeIndex(c.index);
    ApplyRange(c.start, c.end);
    EXPECT_EQ(DLL_RangeCount(h()), static_cast<std::int32_t>(c.ids.size()));
    // An empty range, also one whose start lies above its end, is a valid state: both flags are
    // set, and moves do nothing without reporting an error.
    if (c.ids.empty()) {
      EXPECT_EQ(Here(), (Where{std::nullopt, 0, true, true}));
      EXPECT_EQ(DLL_RangeEmpty(h()), 1);
      DLL_Next(h());
      DLL_Last(h());
      EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
      EXPECT_EQ(Here(), (Where{std::nullopt, 0, true, true}));
    } else {
      EXPECT_EQ(Here(), (Where{c.ids.front(), 1, true, false}));
      EXPECT_EQ(table.RangeIds(), c.ids);
    }
    DLL_CancelRange(h());
    EXPECT_EQ(DLL_RangeCount(h()), 6);
    EXPECT_EQ(table.RangeIds().size(), 6u);
  }
}

TEST_F(NavigationTest, ARangeKeyThatIsNoValueOfItsFieldChangesNothing) {
  ChangeIndex(1);
  ApplyRange({"Baker"}, {"Baker"});
  DLL_Last(h());
  // Neither text can be a value of Id, the field of index 0, so the conversion fails there.
  const KeyArray start{"x"}, end{"y"};
  ChangeIndex(0);
  ApplyRange({"2"}, {"4"});
  DLL_Last(h());
  // Called directly because the helper asserts success. The range 2 to 4 and the cursor on its
  // last record must both survive the refusal.
  DLL_ApplyRange(h(), start.Data(), start.High(), end.Data(), end.High());
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(LastCallError(), "Unable to convert array to field values");
  EXPECT_EQ(Here(), (Where{4, 3, false, true}));
  EXPECT_EQ(table.RangeIds(), (std::vector<std::int32_t>{2, 3, 4}));
}

TEST_F(NavigationTest, MoveToGoesToAPositionOfTheRangeAndReturnsTheStepsMoved) {
  const struct {
    // Positions count from 1, and the result is the signed number of steps really made. From 2 to
    // 9, four steps reach position 6 and the next attempt sets EOF, so the result is 4. A target
    // of 0 runs into the start and sets BOF, whereas -1 is ignored and leaves record and flags
    // alone.
    std::int32_t from, to, result;
    Where after;
  } cases[] = {
      {1, 3, 2, {3, 3, false, false}},
      {2, 5, 3, {1, 5, false, false}},
      {2, 6, 4, {6, 6, false, false}},
      {2, 9, 4, {6, 6, false, true}},   // beyond the range: stops on its last record
      {5, 2, -3, {2, 2, false, false}},
      {5, 1, -4, {5, 1, false, false}},
      {5, 0, -4, {5, 1, true, false}},  // before the range: stops on its first record
      {4, 4, 0, {4, 4, false, false}},
      {4, -1, 0, {4, 4, false, false}},
  };
  ChangeIndex(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    DLL_First(h());
    // Walks with Next so that the starting point does not depend on MoveTo, the call being tested.
    for (int i = 1; i < c.from; ++i) DLL_Next(h());
    EXPECT_EQ(DLL_MoveTo(h(), c.to), c.result);
    EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
    EXPECT_EQ(Here(), c.after);
  }
}

TEST_F(NavigationTest, MoveToWithTheEndFlagSetDoesNotMoveForward) {
  ChangeIndex(0);
  DLL_Last(h());
  EXPECT_EQ(DLL_MoveTo(h(), 7), 0);
  EXPECT_EQ(Here(), (Where{6, 6, false, true}));
  DLL_First(h());
  EXPECT_EQ(DLL_MoveTo(h(), 0), 0);
  EXPECT_EQ(Here(), (Where{1, 1, true, false}));
}

TEST_F(NavigationTest, PositionsCountFromTheRangeStart) {
  ChangeIndex(1);
  ApplyRange({"B"}, {"Z"});  // 3, 4, 1, 6
  // Id 1 stands fifth in the whole index but third in this range, so two steps from the start
  // reach it.
  EXPECT_EQ(DLL_MoveTo(h(), 3), 2);
  EXPECT_EQ(Here(), (Where{1, 3, false, false}));
  EXPECT_EQ(DLL_MoveTo(h(), 8), 1);
  EXPECT_EQ(Here(), (Where{6, 4, false, true}));
}

TEST_F(NavigationTest, FindKeyMovesOnlyToARecordWithExactlyThoseKeyValuesInTheRange) {
  const struct {
    const char* name;
    int index;
    KeyArray key;
    bool found;
    std::int32_t current;  // afterwards; 2 is current before each search
  } cases[] = {
      {"first of equal names by index 0", 1, {"Baker"}, true, 3},
      {"a prefix is no key", 1, {"Bake"}, false, 2},
      {"null name", 1, {"Null"}, true, 5},
      {"both fields", 2, {"30", "Baker"}, true, 3},
      {"absent age", 2, {"31", "Baker"}, false, 2},
      {"the leading field alone", 2, {"25"}, true, 4},
      {"a leading field no record has", 2, {"35"}, false, 2},
      {"index 0", 0, {"6"}, true, 6},
      {"beyond every key", 0, {"60"}, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChangeIndex(c.index);
    // The search runs on every index, but its result counts on index 1 alone, where it makes id 2
    // current. The block below does the same for the other indexes with keys of their own fields.
    ASSERT_TRUE(DLL_FindKeyRecord(h(), KeyArray{"Adams"}.Data(), 0) || c.index != 1);
    if (c.index != 1) {
      const KeyArray two = c.index == 0 ? KeyArray{"2"} : KeyArray{"30", "Adams"};
      ASSERT_TRUE(DLL_FindKeyRecord(h(), two.Data(), two.High()));
    }
    // Finding nothing is an ordinary result, 0 with no error, and the cursor stays on id 2.
    EXPECT_EQ(DLL_FindKeyRecord(h(), c.key.Data(), c.key.High()), c.found ? 1 : 0);
    EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
    EXPECT_EQ(table.CurrentId(), c.current);
    // The position follows the record found, so moves go on from there.
    const std::vector<std::int32_t> order = table.IndexIds(c.index);
    // Zero-based, hence the + 1 for the position. "Baker" on index 1 finds id 3 at offset 2, so
    // the position is 3 and Next must give id 4.
    const auto at = std::find(order.begin(), order.end(), c.current) - order.begin();
    EXPECT_EQ(DLL_CurrentRecordPosition(h()), at + 1);
    // The last record has no follower to check, as with id 6 on index 0.
    if (at + 1 < static_cast<long>(order.size())) {
      DLL_Next(h());
      EXPECT_EQ(table.CurrentId(), order[static_cast<std::size_t>(at + 1)]);
    }
  }
}

TEST_F(NavigationTest, FindKeyOutsideTheRangeFindsNothing) {
  ChangeIndex(1);
  ApplyRange({"C"}, {"Z"});  // 1, 6
  EXPECT_EQ(DLL_FindKeyRecord(h(), KeyArray{"Adams"}.Data(), 0), 0);
  EXPECT_EQ(Here(), (Where{1, 1, true, false}));
  EXPECT_EQ(DLL_FindKeyRecord(h(), KeyArray{"Evans"}.Data(), 0), 1);
  // A search that succeeds clears both flags, even when it lands on the last record of the range.
  EXPECT_EQ(Here(), (Where{6, 2, false, false}));
}

TEST_F(NavigationTest, FindKeyOnLeadingFieldsFindsTheFirstMatchInsideTheRange) {
  ChangeIndex(2);
  ApplyRange({"30", "Baker"}, {"40"});  // 3, 1: the range begins inside the group of age 30
  DLL_Next(h());
  ASSERT_EQ(table.CurrentId(), 1);
  // Age 30 starts with id 2 in the index, but that record lies before the range, so the first
  // match inside it is id 3.
  EXPECT_EQ(DLL_FindKeyRecord(h(), KeyArray{"30"}.Data(), 0), 1);
  EXPECT_EQ(Here(), (Where{3, 1, false, false}));
  EXPECT_EQ(DLL_FindKeyRecord(h(), KeyArray{"25"}.Data(), 0), 0);
  EXPECT_EQ(table.CurrentId(), 3);
  // Moves off id 3 first, so that the search without values has to bring the cursor back.
  DLL_Next(h());
  EXPECT_EQ(DLL_FindKeyRecord(h(), nullptr, -1), 1) << "no values: the range's first record";
  EXPECT_EQ(Here(), (Where{3, 1, false, false}));
}

TEST_F(NavigationTest, FindNearestTakesTheFirstRecordAtOrAfterTheKeyHeldInTheRange) {
  const struct {
    const char* name;
    KeyArray key;
    std::int32_t current, position;
  } wholeIndex[] = {
      {"between two names", {"Bz"}, 1, 5},
      {"an equal name", {"Baker"}, 3, 3},
      {"null: the first", {""}, 5, 1},
      {"above every name: the last", {"Zed"}, 6, 6},
  }, inRange[] = {
      {"below the range: its first", {"A"}, 3, 1},
      {"above the range: its last", {"D"}, 4, 2},
  };
  ChangeIndex(1);
  for (const auto& c : wholeIndex) {
    SCOPED_TRACE(c.name);
    DLL_FindNearestRecord(h(), c.key.Data(), c.key.High());
    EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
    EXPECT_EQ(Here(), (Where{c.current, c.position, false, false}));
  }
  // Holds ids 3 and 4, because "Cole" sorts after "C". The first record at or after "D" is Evans,
  // outside the range, so the search settles on id 4.
  ApplyRange({"B"}, {"C"});
  for (const auto& c : inRange) {
    SCOPED_TRACE(c.name);
    DLL_FindNearestRecord(h(), c.key.Data(), c.key.High());
    EXPECT_EQ(Here(), (Where{c.current, c.position, false, false}));
  }
}

TEST_F(NavigationTest, SearchesInAnEmptyRangeAreRefused) {
  ChangeIndex(0);
  ApplyRange({"8"}, {"9"});
  DLL_FindKeyRecord(h(), KeyArray{"1"}.Data(), 0);
  EXPECT_EQ(LastCallError(), "Unable to search. Range is empty.");
  DLL_FindNearestRecord(h(), KeyArray{"1"}.Data(), 0);
  EXPECT_EQ(LastCallError(), "Unable to search. Range is empty.");
  sv_shortstr kept{};
  // The last argument 1 asks for the error text kept for this handle; the status line test passes
  // 0.
  DLL_InternalStatus(&kept, h(), 1);
  EXPECT_EQ(Str(kept), "Unable to search. Range is empty.");
}

TEST_F(NavigationTest, KeyArraysUseOnlyTheElementsTheIndexHas) {
  ChangeIndex(1);
  // Elements beyond the index's key fields are never read, however high says.
  std::vector<sv_shortstr> keys = {Text("Cole")};
  // The high value claims 41 elements while the vector holds one.
  EXPECT_EQ(DLL_FindKeyRecord(h(), keys.data(), 40), 1);
  EXPECT_EQ(table.CurrentId(), 1);
  // A high of 0 promises one element, so a null pointer is an error here, unlike with -1 below.
  EXPECT_EQ(DLL_FindKeyRecord(h(), nullptr, 0), 0);
  EXPECT_EQ(LastCallError(), "Missing argument: key values");
  // No element at all: the null key, the first record.
  DLL_FindNearestRecord(h(), nullptr, -1);
  EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
  EXPECT_EQ(table.CurrentId(), 5);
}

TEST_F(NavigationTest, StatusLineShowsTheCursorOnTheCurrentRecord) {
  ChangeIndex(2);
  // Index 2 ends on id 5 and begins with id 6, which accounts for record 4 beside the set EOF flag
  // and record 5 beside the clear BOF flag.
  DLL_Last(h());
  sv_shortstr line{};
  DLL_InternalStatus(&line, h(), 0);
  // Record numbers are the insert order: id 5 went into record 4, id 6 into record 5.
  EXPECT_EQ(Str(line), "CR 4:FS 10:CP 4INo2BOF 0:5EOF 1:4 Filt=0");
}

}  // namespace
