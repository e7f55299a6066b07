// The filter map's two-bit cells and its growth, and how a callback call ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/FilterList.h"

namespace {

TEST(FilterList, EachRecordKeepsItsOwnTwoBits) {
  TFilterList list;
  list.Reset(9);
  // Four records share a byte, so nine records need 18 bits and thus three bytes.
  EXPECT_EQ(list.MapBytes(), 3u);
  const std::uint8_t values[] = {1, 2, 0, 2, 1, 1, 2, 0, 1};
  for (int n = 0; n < 9; ++n) list.Set(n, values[n]);
  for (int n = 0; n < 9; ++n) EXPECT_EQ(list.Get(n), values[n]) << n;
  // Records 4 to 7 share the second byte. Clearing record 5 must touch its two bits only and leave
  // the neighbours 4 and 6 as they are.
  list.Set(5, 0);
  EXPECT_EQ(list.Get(4), 1);
  EXPECT_EQ(list.Get(5), 0);
  EXPECT_EQ(list.Get(6), 2);
}

TEST(FilterList, OutsideTheMapReadsZeroAndWritesGrowIt) {
  TFilterList list;
  list.Reset(4);
  EXPECT_EQ(list.Get(-1), 0);
  // Reading past the end answers 0 and does not enlarge the map, which still has one byte
  // afterwards.
  EXPECT_EQ(list.Get(400), 0);
  list.Set(-3, 2);  // nothing
  EXPECT_EQ(list.MapBytes(), 1u);
  list.Set(39, 2);  // byte 9 needed: 10 bytes × 1.2 + 1
  EXPECT_EQ(list.MapBytes(), 13u);
  EXPECT_EQ(list.Get(39), 2);
  // Records 4 to 39 came with the growth, so a cell that was not written must read 0.
  EXPECT_EQ(list.Get(38), 0);
  list.Free();
  EXPECT_EQ(list.MapBytes(), 0u);
  EXPECT_EQ(list.Get(39), 0);
}

std::uint8_t Yes(void*, const std::uint8_t*) { return 1; }
std::uint8_t No(void*, const std::uint8_t*) { return 0; }
// An exception must not leave Ask: it turns into coFailed.
std::uint8_t Throws(void*, const std::uint8_t*) { throw std::runtime_error("x"); }
// The context is the list itself. Noting a re-entry while Ask is still running overrides the
// answer 1, and the result is coReentered with a false verdict.
std::uint8_t CallsBack(void* context, const std::uint8_t*) {
  static_cast<TFilterList*>(context)->NoteReentry();
  return 1;
}

TEST(FilterList, AskTellsHowTheCallEnded) {
  TFilterList list;
  const std::uint8_t image[4] = {};
  struct Case {
    TRecordFilterProc proc;
    bool enabled;
    TFilterList::TOutcome outcome;
    bool verdict;
  };
  // A disabled or absent callback counts as answered and lets the record pass. After a failure or
  // a re-entry the verdict is false.
  const Case cases[] = {
      {{&No, nullptr}, false, TFilterList::coAnswered, true},  // disabled: passes
      {{nullptr, nullptr}, true, TFilterList::coAnswered, true},
      {{&Yes, nullptr}, true, TFilterList::coAnswered, true},
      {{&No, nullptr}, true, TFilterList::coAnswered, false},
      {{&Throws, nullptr}, true, TFilterList::coFailed, false},
      {{&CallsBack, &list}, true, TFilterList::coReentered, false},
  };
  for (const Case& c : cases) {
    list.SetCallbacks(c.proc, {});
    list.SetEnabled(c.enabled, false);
    // Starts as the opposite of what is expected, so an Ask that leaves the verdict unset fails.
    bool verdict = !c.verdict;
    EXPECT_EQ(list.Ask(TFilterList::fcRecord, image, verdict), c.outcome);
    EXPECT_EQ(verdict, c.verdict);
    // The mark must also be cleared after an exception or a re-entry, or the list would go on
    // counting as inside a callback.
    EXPECT_FALSE(list.Calling());
  }
  EXPECT_TRUE(list.HasCallback());
  list.SetCallbacks({}, {});
  EXPECT_FALSE(list.HasCallback());
}

}  // namespace
