// The table cursor on its own, over a fake table: a record array in memory with real
// index files in a temporary folder (two indexes: by id, and by name then id).
//
// What would go wrong in the cursor shows here as a wrong record, flag or position after
// a move, a range that takes one record too many or too few at a bound, a position that
// is not found again after its record went, or a damaged entry that is walked as if it
// were whole (or reported with a text that is not kept as the handle's last error).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/Ind1.h"
#include "engine/TableCursor.h"
#include "tests/engine/index/IndexTestSupport.h"
#include "tests/engine/table/FakeCursorTable.h"

using namespace indextest;

namespace {

constexpr int kId = 0;    // field 0: I, the key of index 0
constexpr int kName = 1;  // field 1: S(10), the key of index 1 (then the id)

using Row = FakeRow;

// The fixture's rows, in record order (record n is rows[n]).
const Row kRows[] = {{30, "cat"}, {10, "bob"}, {50, "ann"}, {20, "bob"}, {40, "dan"}};

// The fake table (FakeCursorTable.h) with the re-read and the filter test of a key
// search: the records in `hidden` are not shown.
class FakeTable : public FakeCursorTable<TTableCursorHost> {
 public:
  FakeTable() : FakeCursorTable(kRows) {}

  void ReRead() override { cursor->LoadCurrent(); }
  bool Shows(std::int32_t record, const std::uint8_t*) override {
    return hidden.count(record) == 0;
  }

  std::set<std::int32_t> hidden;
  TTableCursor* cursor = nullptr;
};

class TableCursorTest : public ::testing::Test {
 protected:
  TableCursorTest() { table.cursor = &cursor; }

  // The cursor where an open table leaves it: index `index` current, the whole index the
  // range, on its first record.
  void Select(int index) {
    cursor.Clear();
    cursor.SelectIndex(index);
    cursor.CheckRange();
    cursor.First();
  }
  void ApplyRange(const std::vector<std::string>& start, const std::vector<std::string>& end) {
    std::vector<ShortString255> from, to;
    for (const std::string& s : start) from.push_back(S(s));
    for (const std::string& s : end) to.push_back(S(s));
    cursor.SetRangeKeys(from.data(), static_cast<int>(from.size()) - 1, to.data(),
                        static_cast<int>(to.size()) - 1);
    cursor.RecomputeRange();
    cursor.CheckRange();
    cursor.First();
  }
  // The id under the cursor as the caller sees it, with the index's cursor checked on it.
  std::int32_t Id() {
    if (cursor.Record == -1) return -1;
    EXPECT_EQ(cursor.CursorRecord(), cursor.Record) << "the index's cursor left the record";
    return table.CurrentId();
  }

  FakeTable table;
  TTableCursor cursor{table};
};

// ---------------------------------------------------------------------------------------
// Moves

TEST_F(TableCursorTest, StepsWalkTheIndexInKeyOrderAndStopAtTheRangeEnds) {
  struct Step {
    char move;  // F first, L last, N next, P prior, +n / -n MoveByOrdinal
    int by;
    std::int32_t id;  // the current record's id afterwards
    bool bof, eof;
    std::int32_t position;
  };
  struct Case {
    int index;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {0,
       {{'N', 0, 20, false, false, 2},
        {'N', 0, 30, false, false, 3},
        {'P', 0, 20, false, false, 2},
        {'P', 0, 10, false, false, 1},
        {'P', 0, 10, true, false, 1},  // at the start: the flag, the record stays
        {'L', 0, 50, false, true, 5},
        {'N', 0, 50, false, true, 5},
        {'F', 0, 10, true, false, 1}}},
      // Names in order with the id deciding between the two "bob"s.
      {1,
       {{'N', 0, 10, false, false, 2},
        {'N', 0, 20, false, false, 3},
        {'N', 0, 30, false, false, 4},
        {'N', 0, 40, false, false, 5},
        {'N', 0, 40, false, true, 5},
        {'P', 0, 30, false, false, 4}}},
      // Jumps by ordinal: as far as the range goes, with the flag of the end overshot.
      {0,
       {{'+', 2, 30, false, false, 3},
        {'+', 1, 40, false, false, 4},
        {'+', 7, 50, false, true, 5},
        {'+', 1, 50, false, true, 5},
        {'-', 3, 20, false, false, 2},
        {'-', 9, 10, true, false, 1},
        {'-', 1, 10, true, false, 1}}},
  };
  for (const Case& c : cases) {
    Select(c.index);
    int n = 0;
    for (const Step& step : c.steps) {
      std::int64_t moved = 0;
      switch (step.move) {
        case 'F': cursor.First(); break;
        case 'L': cursor.Last(); break;
        case 'N': cursor.Next(); break;
        case 'P': cursor.Prior(); break;
        case '+': cursor.MoveByOrdinal(step.by, moved); break;
        case '-': cursor.MoveByOrdinal(-step.by, moved); break;
      }
      const std::string where = "index " + std::to_string(c.index) + " step " + std::to_string(n++);
      EXPECT_EQ(Id(), step.id) << where;
      EXPECT_EQ(cursor.Bof, step.bof) << where;
      EXPECT_EQ(cursor.Eof, step.eof) << where;
      EXPECT_EQ(cursor.PositionInRange(), step.position) << where;
    }
  }
}

TEST_F(TableCursorTest, AJumpByOrdinalLandsWhereSteppingWould) {
  for (std::int64_t from = 1; from <= 5; ++from) {
    for (std::int64_t wanted = -6; wanted <= 6; ++wanted) {
      Select(1);
      std::int64_t moved = 0;
      cursor.MoveByOrdinal(from - 1, moved);
      moved = 0;
      cursor.MoveByOrdinal(wanted, moved);
      const std::int32_t jumped = Id();
      const bool bof = cursor.Bof, eof = cursor.Eof;

      Select(1);
      for (std::int64_t k = 1; k < from; ++k) cursor.Next();
      std::int64_t stepped = 0;
      while (stepped < wanted && !cursor.Eof) {
        cursor.Next();
        if (!cursor.Eof) ++stepped;
      }
      while (stepped > wanted && !cursor.Bof) {
        cursor.Prior();
        if (!cursor.Bof) --stepped;
      }
      const std::string where = std::to_string(from) + " by " + std::to_string(wanted);
      EXPECT_EQ(jumped, Id()) << where;
      EXPECT_EQ(moved, stepped) << where;
      if (wanted != 0) {
        EXPECT_EQ(bof, cursor.Bof) << where;
        EXPECT_EQ(eof, cursor.Eof) << where;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Range bounds

TEST_F(TableCursorTest, ARangeHoldsExactlyTheRecordsBetweenItsKeys) {
  struct Case {
    int index;
    std::vector<std::string> start, end;
    std::int32_t firstId, lastId;  // -1: an empty range
    std::int32_t count;
  };
  const Case cases[] = {
      {0, {"20"}, {"40"}, 20, 40, 3},   // both bounds inclusive
      {0, {"21"}, {"39"}, 30, 30, 1},   // keys between records
      {0, {"10"}, {"10"}, 10, 10, 1},   // one record
      {0, {"41"}, {"49"}, -1, -1, 0},   // nothing between
      {0, {"60"}, {"90"}, -1, -1, 0},   // past the last record
      {0, {"0"}, {"5"}, -1, -1, 0},     // before the first
      {0, {"40"}, {"20"}, -1, -1, 0},   // start above end
      {1, {"bob"}, {"bob"}, 10, 20, 2},  // the end's id not given: above every id
      {1, {"bob", "20"}, {"cat"}, 20, 30, 2},
      {1, {"b"}, {"c"}, 10, 20, 2},
      {1, {}, {"ann"}, 50, 50, 1},       // no start: from the first record
  };
  for (const Case& c : cases) {
    Select(c.index);
    ApplyRange(c.start, c.end);
    const std::string where = "index " + std::to_string(c.index) + " from " +
                              (c.start.empty() ? "" : c.start[0]) + " to " + c.end[0];
    EXPECT_EQ(cursor.RangeCount, c.count) << where;
    if (c.firstId == -1) {
      EXPECT_TRUE(cursor.RangeIsEmpty()) << where;
      EXPECT_TRUE(cursor.Empty()) << where;
      EXPECT_TRUE(cursor.Bof && cursor.Eof) << where;
      EXPECT_EQ(table.CurrentId(), 0) << where << ": the buffer is zeroed";
      continue;
    }
    EXPECT_EQ(Id(), c.firstId) << where;
    cursor.Last();
    EXPECT_EQ(Id(), c.lastId) << where;
    EXPECT_EQ(cursor.PositionInRange(), c.count) << where;
    cursor.Next();
    EXPECT_EQ(Id(), c.lastId) << where << ": Next stays inside";
    EXPECT_TRUE(cursor.Eof) << where;
    cursor.First();
    cursor.Prior();
    EXPECT_EQ(Id(), c.firstId) << where << ": Prior stays inside";
    EXPECT_TRUE(cursor.Bof) << where;
    // Every record inside the range, and none outside, is in range.
    for (const Row& row : kRows) {
      const std::int32_t record = table.RecordOfId(row.id);
      const Image im = table.records.records.at(record);
      for (cursor.First(); !cursor.Eof; cursor.Next()) {
        if (cursor.Record == record) break;
      }
      const bool walked = cursor.Record == record;
      EXPECT_EQ(cursor.InRange(im.data()), walked) << where << " id " << row.id;
    }
  }
}

TEST_F(TableCursorTest, KeySearchFindsInsideTheRangeOnlyAndSkipsHiddenRecords) {
  Select(1);
  ApplyRange({"bob"}, {"dan"});
  const ShortString255 bob[] = {S("bob")};
  const ShortString255 ann[] = {S("ann")};
  const ShortString255 bob20[] = {S("bob"), S("20")};

  EXPECT_TRUE(cursor.FindKey(bob, 0));
  EXPECT_EQ(Id(), 10) << "the first bob of the range";
  EXPECT_TRUE(cursor.FindKey(bob20, 1));
  EXPECT_EQ(Id(), 20);
  EXPECT_FALSE(cursor.FindKey(ann, 0)) << "ann lies before the range";
  EXPECT_EQ(Id(), 20) << "the current record stays";

  table.hidden.insert(table.RecordOfId(10));
  cursor.First();
  EXPECT_TRUE(cursor.FindKey(bob, 0)) << "a hidden bob does not end the search";
  EXPECT_EQ(Id(), 20);

  cursor.FindNearest(ann, 0);
  EXPECT_EQ(Id(), 10) << "held at the range's first record";
  const ShortString255 zed[] = {S("zed")};
  cursor.FindNearest(zed, 0);
  EXPECT_EQ(Id(), 40) << "held at the range's last record";
}

// ---------------------------------------------------------------------------------------
// Recovery

TEST_F(TableCursorTest, RecoveryAfterTheCurrentRecordWentLeavesNoCurrentRecord) {
  Select(0);
  cursor.Next();
  cursor.Next();
  ASSERT_EQ(Id(), 30);
  table.Delete(cursor.Record);
  table.records.tableError = "the failure";
  cursor.RecoverPosition();
  EXPECT_TRUE(cursor.Empty());
  EXPECT_TRUE(cursor.Bof && cursor.Eof);
  EXPECT_EQ(cursor.PositionInRange(), 0);
  EXPECT_EQ(table.CurrentId(), 0) << "the buffer holds no stale image";
  EXPECT_EQ(table.records.tableError, "the failure");

  // Without a current record, the index's cursor goes back to where it rested, if that
  // record is live.
  const std::int32_t forty = table.RecordOfId(40);
  cursor.RecoverPosition(forty);
  EXPECT_EQ(cursor.CursorRecord(), forty);
  EXPECT_TRUE(cursor.Empty());
  cursor.RecoverPosition(table.RecordOfId(30));  // gone: the index's cursor stays
  EXPECT_EQ(cursor.CursorRecord(), forty);
}

TEST_F(TableCursorTest, RecoveryPutsTheIndexCursorBackAndKeepsTheFailuresText) {
  Select(0);
  cursor.Next();
  const std::int32_t twenty = cursor.Record;
  cursor.CurrentIndexFile().Last();  // a failed operation left the index's cursor elsewhere
  std::fill(table.current.begin(), table.current.end(), 0xAB);
  cursor.RecoverPosition();
  EXPECT_EQ(cursor.CursorRecord(), twenty);
  EXPECT_EQ(Id(), 20) << "the image is loaded again";

  // A recovery that fails itself (the record's entry is gone from the index) raises
  // nothing and leaves the texts of the failure that asked for it.
  const Image im = table.records.records.at(twenty);
  std::int32_t at = -1;
  ASSERT_TRUE(table.list.Get(0).Search(im.data(), at));
  table.list.Get(0).DeleteAtCursor(false);
  table.records.tableError = "the failure";
  table.records.processError = "its process text";
  cursor.RecoverPosition();
  EXPECT_EQ(table.records.tableError, "the failure");
  EXPECT_EQ(table.records.processError, "its process text");
}

// ---------------------------------------------------------------------------------------
// Damage

TEST_F(TableCursorTest, ADamagedEntryFailsTheMoveWithTheKeptDamageText) {
  using Damage = void (*)(FakeTable&, std::int32_t record);
  struct Case {
    const char* what;
    int index;
    Damage damage;
  };
  const Damage dead = [](FakeTable& t, std::int32_t record) { t.records.records.erase(record); };
  const Damage otherId = [](FakeTable& t, std::int32_t record) {
    SetInt(t.records.Def(), t.records.records.at(record), kId, 35);  // the index keeps 30
  };
  const Damage otherName = [](FakeTable& t, std::int32_t record) {
    SetText(t.records.Def(), t.records.records.at(record), kName, "zz");  // the index keeps cat
  };
  const Damage badPresence = [](FakeTable& t, std::int32_t record) {
    t.records.records.at(record)[kName] = 2;
  };
  const Case cases[] = {
      {"an entry naming a dead record", 0, dead},
      {"an entry naming a dead record", 1, dead},
      {"a key that disagrees with the record", 0, otherId},
      {"a key that disagrees with the record", 1, otherName},
      {"a presence byte that is not 0 or 1", 0, badPresence},
  };
  // The record damaged is id 30: third by id, fourth by name (ann, bob, bob, cat, dan).
  for (const Case& c : cases) {
    const std::int64_t at = c.index == 0 ? 3 : 4;
    // Onto it by a step from either side, by a jump, and by landing on it directly; the
    // steps also after a walk of steps up to its neighbour (n from the first record, p
    // from the last), so that the damage comes between two steps.
    for (char move : {'N', 'P', 'J', 'M', 'n', 'p'}) {
      FakeTable damaged;
      TTableCursor moving(damaged);
      damaged.cursor = &moving;
      moving.SelectIndex(c.index);
      moving.CheckRange();
      moving.First();
      std::int64_t moved = 0;
      if (move == 'n') {
        for (std::int64_t k = 1; k < at - 1; ++k) moving.Next();
      } else if (move == 'p') {
        moving.Last();
        for (std::int64_t k = static_cast<std::int64_t>(std::size(kRows)); k > at + 1; --k) {
          moving.Prior();
        }
      } else {
        moving.MoveByOrdinal(move == 'P' ? at : at - 2, moved);
      }
      ASSERT_EQ(moving.PositionInRange(), move == 'P' || move == 'p' ? at + 1 : at - 1) << move;
      const std::int32_t record = damaged.RecordOfId(30);
      c.damage(damaged, record);
      const std::string where = std::string(c.what) + " on index " + std::to_string(c.index) +
                                " by " + move;
      const std::string expected =
          EngineText::IndexEntryMismatch(c.index, c.index == 0 ? "" : "ByName", record);
      try {
        switch (move) {
          case 'N':
          case 'n': moving.Next(); break;
          case 'P':
          case 'p': moving.Prior(); break;
          case 'J': moving.MoveByOrdinal(1, moved); break;
          case 'M': moving.MakeCurrent(record); break;
        }
        ADD_FAILURE() << where << ": the move went on";
      } catch (const RaisedFailure& e) {
        EXPECT_EQ(e.kind, 'T') << where;
        EXPECT_EQ(std::string(e.what()), expected) << where;
        EXPECT_EQ(damaged.records.tableError, expected) << where << ": the text is kept";
      }
    }
  }
}

TEST_F(TableCursorTest, SelectingAnIndexChecksItsBounds) {
  // The first record of index 0 (id 10) names a dead record: the range cannot be set.
  const std::int32_t ten = table.RecordOfId(10);
  table.records.records.erase(ten);
  try {
    cursor.SelectIndex(0);
    ADD_FAILURE() << "the damaged bound was taken";
  } catch (const RaisedFailure& e) {
    EXPECT_EQ(table.records.tableError, EngineText::IndexEntryMismatch(0, "", ten));
  }
}

}  // namespace
