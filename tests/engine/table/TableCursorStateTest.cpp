// The cursor's position state on its own: the position in the range that the moves and
// the status line report, and the transitions that keep record, flags and ordinals in
// step (a wrong ordinal after "no current record" shows as a position of -1 or 2, a
// restore that forgets the ordinal as a position off by the steps of the scan).
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/TableCursorState.h"

namespace {

TTableCursorState InRange(std::int64_t rangeStart, std::int32_t record, std::int64_t ordinal) {
  TTableCursorState c;
  c.RangeStartPosition = rangeStart;
  c.RangeFirst = 7;
  c.RangeLast = 9;
  c.RangeCount = 10;
  c.LandOn(record, ordinal);
  return c;
}

TEST(TableCursorStateTest, PositionInRangeCountsFromTheRangesFirstOrdinal) {
  struct Case {
    std::int64_t rangeStart;
    std::int64_t ordinal;
    std::int32_t expected;
  };
  const Case cases[] = {{1, 1, 1}, {1, 5, 5}, {4, 4, 1}, {4, 13, 10}, {100000, 100002, 3}};
  for (const Case& c : cases) {
    const TTableCursorState s = InRange(c.rangeStart, 3, c.ordinal);
    EXPECT_EQ(s.PositionInRange(), c.expected) << c.rangeStart << "/" << c.ordinal;
    EXPECT_FALSE(s.Bof);
    EXPECT_FALSE(s.Eof);
    EXPECT_FALSE(s.Empty());
  }
}

TEST(TableCursorStateTest, NoCurrentRecordSetsBothFlagsAndReadsPositionZero) {
  for (std::int64_t rangeStart : {1, 4, 50}) {
    TTableCursorState s = InRange(rangeStart, 3, rangeStart + 2);
    s.LeaveNoRecord();
    EXPECT_TRUE(s.Empty());
    EXPECT_TRUE(s.Bof);
    EXPECT_TRUE(s.Eof);
    EXPECT_EQ(s.PositionInRange(), 0);
    EXPECT_EQ(s.Position, rangeStart - 1) << "one before the range's first ordinal";
    EXPECT_EQ(s.RangeFirst, 7) << "the range stays";
    EXPECT_EQ(s.RangeCount, 10);
  }
}

TEST(TableCursorStateTest, ResetAndWholeIndexKeepTheCurrentIndex) {
  TTableCursorState s = InRange(4, 3, 6);
  s.Index = 2;
  s.Reset();
  EXPECT_EQ(s.Index, 2);
  EXPECT_EQ(s.Record, -1);
  EXPECT_EQ(s.RangeFirst, -1);
  EXPECT_EQ(s.RangeLast, -1);
  EXPECT_TRUE(s.Bof && s.Eof);
  EXPECT_EQ(s.RangeStartPosition, 1);
  EXPECT_EQ(s.Position, 1);
  EXPECT_EQ(s.RangeCount, 0);

  s = InRange(4, 3, 6);
  s.Index = 1;
  s.WholeIndex(25);
  EXPECT_EQ(s.Index, 1);
  EXPECT_EQ(s.RangeStartPosition, 1);
  EXPECT_EQ(s.Position, 1);
  EXPECT_EQ(s.RangeCount, 25);
  EXPECT_EQ(s.Record, 3) << "the caller finds the record";
}

TEST(TableCursorStateTest, SnapshotPutsBackFlagsAndOrdinalButNotTheRecord) {
  TTableCursorState s = InRange(1, 3, 5);
  s.Eof = true;
  const TTableCursorState::TSnapshot before = s.Snapshot();
  s.LandOn(8, 9);
  s.RestoreFlagsAndPosition(before);
  EXPECT_EQ(s.Record, 8) << "the record is found again by the table";
  EXPECT_EQ(s.Position, 5);
  EXPECT_FALSE(s.Bof);
  EXPECT_TRUE(s.Eof);

  s.LandOn(8, 9);
  s.RestoreFlags(before);
  EXPECT_EQ(s.Position, 9) << "RestoreFlags leaves the ordinal";
  EXPECT_TRUE(s.Eof);
}

}  // namespace

namespace {

TEST(TableCursorStateTest, AStepSetsOnlyTheFlagOfItsOwnEnd) {
  struct Case {
    bool forward;
    bool reached;
    bool bof;
    bool eof;
  };
  const Case cases[] = {
      {true, true, false, false},
      {true, false, false, true},
      {false, true, false, false},
      {false, false, true, false},
  };
  for (const Case& c : cases) {
    TTableCursorState s = InRange(1, 3, 2);
    s.Bof = s.Eof = true;  // both set before: the step clears the other end's flag
    if (c.forward) {
      s.SteppedForward(c.reached);
    } else {
      s.SteppedBackward(c.reached);
    }
    EXPECT_EQ(s.Bof, c.bof) << c.forward << c.reached;
    EXPECT_EQ(s.Eof, c.eof) << c.forward << c.reached;
  }
}

}  // namespace
