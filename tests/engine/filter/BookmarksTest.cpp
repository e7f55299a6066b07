// The bookmark slots on their own: free slots are reused lowest first, free slots at the
// end go, and deletions reach exactly the slots of the record deleted.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/Bookmarks.h"

namespace {

// Lists the slots up to Count, gaps included, so free and deleted slots show up as kFree and
// kDeleted.
std::vector<std::int32_t> Slots(const TBookmarks& b) {
  std::vector<std::int32_t> slots;
  for (std::int32_t s = 0; s < b.Count(); ++s) slots.push_back(b.At(s));
  return slots;
}

TEST(BookmarksTest, FreeSlotsAreReusedLowestFirstAndDroppedAtTheEnd) {
  TBookmarks b;
  EXPECT_EQ(b.Add(10), 0);
  EXPECT_EQ(b.Add(11), 1);
  EXPECT_EQ(b.Add(12), 2);
  EXPECT_EQ(b.Add(13), 3);
  EXPECT_TRUE(b.Delete(1));
  // Slot 1 was freed first, so reuse in the order of freeing would hand out 1 before 0.
  EXPECT_TRUE(b.Delete(0));
  EXPECT_EQ(b.Add(20), 0) << "the lowest free slot";
  EXPECT_TRUE(b.Delete(3));
  EXPECT_EQ(Slots(b), (std::vector<std::int32_t>{20, TBookmarks::kFree, 12}));
  // Slot 1 was already free, so freeing 2 leaves two free slots at the end and both go: the count
  // drops from 3 to 1.
  EXPECT_TRUE(b.Delete(2));
  EXPECT_EQ(Slots(b), (std::vector<std::int32_t>{20})) << "free slots at the end go";
  // Slot 1 existed earlier but went when the list shrank, so it is now as unknown as 99.
  for (const std::int32_t outside : {-1, 1, 99}) {
    EXPECT_FALSE(b.Delete(outside)) << outside;
    EXPECT_EQ(b.At(outside), TBookmarks::kFree) << outside;
  }
}

TEST(BookmarksTest, DeletionsReachOnlyTheSlotsOfTheirRecord) {
  TBookmarks b;
  b.Add(5);
  b.Add(6);
  b.Add(5);
  b.Add(7);
  b.Delete(3);
  // Takes the slot just freed at the end. After slot 1 is freed too, the list holds 5, free, 5, 8.
  b.Add(8);
  b.Delete(1);
  // Both bookmarks on record 5 are marked, not only the first one found.
  b.RecordDeleted(5);
  EXPECT_EQ(Slots(b), (std::vector<std::int32_t>{TBookmarks::kDeleted, TBookmarks::kFree,
                                                  TBookmarks::kDeleted, 8}));
  // A free slot stays free here; turning it into kDeleted would block it from reuse.
  b.AllDeleted();
  EXPECT_EQ(Slots(b), (std::vector<std::int32_t>{TBookmarks::kDeleted, TBookmarks::kFree,
                                                  TBookmarks::kDeleted, TBookmarks::kDeleted}));
  EXPECT_EQ(b.Add(9), 1) << "a deleted record's slot stays taken";
}

}  // namespace
