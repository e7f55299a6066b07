// Bookmarks through the exports: slots taken and freed, going to a bookmark inside the
// range and the filter, and bookmarks whose record was deleted or emptied away.
#include <gtest/gtest.h>

#include "tests/engine/filter/FilterTestSupport.h"

using namespace records_test;
using namespace filter_test;

namespace {

class BookmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::int32_t id = 1; id <= 5; ++id) {
      ASSERT_EQ(table.Insert({id, "N" + std::to_string(id), id * 10}), "");
    }
  }
  // Asked anew for each call instead of being stored, so it also holds after a test closes and
  // reopens the table.
  std::int32_t h() const { return table.Handle(); }
  // The record number of the record with `id` (ids 1.. went into records 0..).
  std::int32_t RecordOf(std::int32_t id) {
    // Searches by moving the cursor, so the record found is also the current one afterwards. The
    // test for the end keeps an absent id from looping for ever; the answer is then the record the
    // walk ended on.
    DLL_First(h());
    while (table.Current().Id != id && !DLL_EOF(h())) DLL_Next(h());
    return DLL_GetCurrentBookMarkData(h());
  }

  // Declared before the table: members are destroyed in reverse order, so the directory outlives
  // the table inside it.
  TempDir dir;
  PeopleTable table{dir};
};

TEST_F(BookmarkTest, FreedSlotsAreReusedAndTheListShrinksFromItsEnd) {
  EXPECT_EQ(DLL_AddBookmark(h(), 0), 0);
  EXPECT_EQ(DLL_AddBookmark(h(), 1), 1);
  // Slot 1 is still taken, so the list keeps its length and slot 0 becomes a gap that the next
  // bookmark fills.
  DLL_DeleteBookmark(h(), 0);
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), 0), -1);
  EXPECT_EQ(DLL_AddBookmark(h(), 2), 0);
  EXPECT_EQ(DLL_AddBookmark(h(), 3), 2);
  DLL_DeleteBookmark(h(), 1);
  DLL_DeleteBookmark(h(), 2);  // slots 1 and 2 go: the list ends at slot 0
  EXPECT_EQ(DLL_AddBookmark(h(), 4), 1);
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), 0), 2);
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), 1), 4);
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), 2), -1);
}

TEST_F(BookmarkTest, BadSlotsAnswerQuietlyButDeleteFails) {
  DLL_AddBookmark(h(), 0);
  // Only slot 0 exists, so 1 is the first number past the end.
  for (std::int32_t slot : {-1, 1, 1000}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(DLL_CheckBookmarkValid(h(), slot), -1);
    EXPECT_FALSE(sv_last_call_failed());
    EXPECT_EQ(DLL_GoToBookmark(h(), slot), 0);
    EXPECT_FALSE(sv_last_call_failed());
    DLL_DeleteBookmark(h(), slot);
    // Deleting reports an error for the same slots for which the check and the jump just answer -1
    // and 0.
    EXPECT_TRUE(sv_last_call_failed());
    EXPECT_EQ(LastCallError(), "Invalid bookmark number used.");
  }
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), 0), 0);
  // A slot naming a record beyond the data file is no bookmark either.
  const std::int32_t far = DLL_AddBookmark(h(), 5000);
  // Adding does not test the record number: 5000 gets a slot in a table of five records, and only
  // the use of the bookmark finds it invalid.
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), far), -1);
  EXPECT_EQ(DLL_GoToBookmark(h(), far), 0);
}

TEST_F(BookmarkTest, GoToMakesTheRecordCurrentOnlyInsideRangeAndFilter) {
  const std::int32_t slot = DLL_AddBookmark(h(), RecordOf(4));
  DLL_First(h());
  EXPECT_EQ(DLL_GoToBookmark(h(), slot), 1);
  EXPECT_EQ(table.CurrentId(), 4);
  // Positions count from 1 while record numbers count from 0, so Id 4 is record 3 at position 4.
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 4);
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 0);

  const KeyArray start{"1"}, end{"3"};
  DLL_ApplyRange(h(), start.Data(), start.High(), end.Data(), end.High());
  // Id 4 lies outside the range 1 to 3. The refused jump leaves Id 1 current, the first record of
  // the range.
  EXPECT_EQ(DLL_GoToBookmark(h(), slot), 0);
  EXPECT_EQ(table.CurrentId(), 1);
  DLL_CancelRange(h());

  Filter filter;
  filter.Expression = [](const Row& r) { return r.Id != 4; };
  FilterOn(table, filter);
  DLL_First(h());
  EXPECT_EQ(DLL_GoToBookmark(h(), slot), 0);
  EXPECT_EQ(table.CurrentId(), 1);
}

TEST_F(BookmarkTest, ABookmarkOnADeletedRecordStaysInvalidAfterItsNumberIsReused) {
  const std::int32_t record = RecordOf(3);
  const std::int32_t slot = DLL_AddBookmark(h(), record);
  const std::int32_t other = DLL_AddBookmark(h(), RecordOf(5));
  // Called only to move the cursor: the search for Id 5 left it on the last record, and Delete
  // removes the current one.
  RecordOf(3);
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), slot), -1);
  EXPECT_EQ(DLL_GoToBookmark(h(), slot), 0);
  // Inserts until the deleted record's number is taken by a new record.
  for (std::int32_t id = 10; DLL_GetCurrentBookMarkData(h()) != record && id < 30; ++id) {
    // A new record becomes current, so the loop condition sees the number it was given. The limit
    // on id ends the loop if the number is never reused, and the assertion after it then fails.
    ASSERT_EQ(table.Insert({id, "New", id}), "");
  }
  ASSERT_EQ(DLL_GetCurrentBookMarkData(h()), record);
  // The slot remembers the deletion, not just a number, so the new record is not mistaken for the
  // old one.
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), slot), -1);
  EXPECT_EQ(DLL_GoToBookmark(h(), slot), 0);
  EXPECT_EQ(DLL_CheckBookmarkValid(h(), other), RecordOf(5));
}

TEST_F(BookmarkTest, EmptyTableInvalidatesEverySlotAndCloseEmptiesTheList) {
  const std::int32_t first = DLL_AddBookmark(h(), RecordOf(1));
  const std::int32_t second = DLL_AddBookmark(h(), RecordOf(2));
  DLL_EmptyTable(h());
  ASSERT_FALSE(sv_last_call_failed()) << LastCallError();
  EXPECT_EQ(DLL_GetCurrentBookMarkData(h()), -1);
  ASSERT_EQ(table.Insert({7, "A", 1}), "");
  // The table now has as many records as there are bookmarks, so slots that had kept their old
  // numbers could pass as valid again.
  ASSERT_EQ(table.Insert({8, "B", 2}), "");
  for (std::int32_t slot : {first, second}) {
    EXPECT_EQ(DLL_CheckBookmarkValid(h(), slot), -1);
    EXPECT_EQ(DLL_GoToBookmark(h(), slot), 0);
  }
  EXPECT_EQ(DLL_AddBookmark(h(), 0), 2);  // the invalid slots are not free
  table.Close();
  table.Open();
  // Closing dropped the list, invalid slots included, so numbering starts again at 0.
  EXPECT_EQ(DLL_AddBookmark(h(), 0), 0);
}

}  // namespace
