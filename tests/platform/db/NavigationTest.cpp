// Tests of navigation on a 100-row dataset: BOF/EOF/RecNo through First, Next, Prior,
// MoveBy and Last; the windows a data link of five buffers sees while scrolling both
// ways (and a smaller link beside it); calculated fields in every fetched record;
// bookmarks; DisableControls holding back notifications; RecNo writes.
#include <gtest/gtest.h>

#include "TestTable.h"

namespace {

// Both ends are included, so Range(1, 5) holds five IDs; a `from` above `to` gives an empty
// vector. TestTable numbers its rows 1..n in order, so a range of IDs is also a range of record
// positions.
std::vector<int> Range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i <= to; ++i) r.push_back(i);
  return r;
}

TEST(NavigationTest, ForwardsAndBackwards) {
  TestTable t(100);
  MemDataSet& ds = t.ds;
  EXPECT_EQ(ds.RecordCount(), 100);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(t.Id(), 1);
  EXPECT_EQ(ds.RecNo(), 1);

  ds.Next();  // the first Next after First delivers the second record
  EXPECT_EQ(t.Id(), 2);
  EXPECT_FALSE(ds.Bof());
  EXPECT_EQ(ds.MoveBy(10), 10);
  EXPECT_EQ(t.Id(), 12);
  // MoveBy returns the signed distance really moved. Only eleven records lie before ID 12, so
  // asking for -20 gives -11.
  EXPECT_EQ(ds.MoveBy(-20), -11);  // stops at the first record
  EXPECT_EQ(t.Id(), 1);
  EXPECT_TRUE(ds.Bof());

  int seen = 0;
  // Eof turns true only when a Next finds no further record, not on arriving at the last one. The
  // body therefore still runs for record 100 and `seen` ends at 100, not 99.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ++seen;
    ASSERT_EQ(t.Id(), seen);
    ASSERT_EQ(ds.RecNo(), seen);
  }
  EXPECT_EQ(seen, 100);
  EXPECT_EQ(t.Id(), 100);  // EOF leaves the last record current

  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(t.Id(), 100);
  EXPECT_EQ(ds.MoveBy(1), 0);
  // The mirror of the loop above: Bof turns true only when Prior fails on record 1, so the body
  // checks 100 down to 1.
  for (int expected = 100; !ds.Bof(); ds.Prior()) {
    ASSERT_EQ(t.Id(), expected--);
  }
  EXPECT_EQ(t.Id(), 1);
}

TEST(NavigationTest, EmptyDataSet) {
  TestTable t(0);
  EXPECT_TRUE(t.ds.IsEmpty());
  // With both flags true, a loop in either direction ends before its first pass.
  EXPECT_TRUE(t.ds.Bof() && t.ds.Eof());
  EXPECT_EQ(t.ds.RecNo(), -1);
  EXPECT_TRUE(t.id->IsNull());
  EXPECT_EQ(t.ds.GetBookmark(), nullptr);
  // Moves on an empty dataset do nothing, while Delete, which needs a current record, throws.
  t.ds.Next();
  t.ds.Last();
  EXPECT_TRUE(t.ds.IsEmpty());
  EXPECT_THROW(t.ds.Delete(), EDatabaseError);
}

TEST(NavigationTest, LinkWithFiveBuffersSeesTheRightWindows) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  ASSERT_TRUE(link.Active());

  // The steps share one dataset and each starts where the one before left it, so inserting or
  // reordering a step changes what the later ones must expect. `active` is a zero-based index into
  // `window`.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> window;
    int active;
  };
  // The window moves only as far as it must. From 1..5 with record 5 active, Next needs record 6,
  // so the window becomes 2..6 and the index stays 4. MoveBy(10) then reaches 16, the end of
  // 12..16; two back is 14, inside the window at index 2; five more back is 9, which becomes the
  // first of 9..13.
  const Step steps[] = {
      {"first", [&] { t.ds.First(); }, Range(1, 5), 0},
      {"next x4", [&] { t.ds.MoveBy(4); }, Range(1, 5), 4},
      {"next", [&] { t.ds.Next(); }, Range(2, 6), 4},
      {"by 10", [&] { t.ds.MoveBy(10); }, Range(12, 16), 4},
      {"back 2", [&] { t.ds.MoveBy(-2); }, Range(12, 16), 2},
      {"back 5", [&] { t.ds.MoveBy(-5); }, Range(9, 13), 0},
      {"last", [&] { t.ds.Last(); }, Range(96, 100), 4},
      {"prior x4", [&] { t.ds.MoveBy(-4); }, Range(96, 100), 0},
      {"prior", [&] { t.ds.Prior(); }, Range(95, 99), 0},
      {"recno 50", [&] { t.ds.SetRecNo(50); }, Range(50, 54), 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(link.Window(t.id), s.window);
    EXPECT_EQ(link.ActiveRecord(), s.active);
    // Ties the two results together: for "back 2", index 2 of 12..16 must be the record the fields
    // read, 14.
    EXPECT_EQ(t.Id(), s.window[static_cast<std::size_t>(s.active)]);
  }
}

TEST(NavigationTest, SmallerLinkFollowsInsideTheLargerWindow) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink big, small;
  big.SetBufferCount(5);
  small.SetBufferCount(3);
  big.SetDataSource(&source);
  small.SetDataSource(&source);
  t.ds.First();
  EXPECT_EQ(small.Window(t.id), Range(1, 3));
  t.ds.MoveBy(3);
  EXPECT_EQ(big.Window(t.id), Range(1, 5));
  // Record 4 is still inside the large window, which stays put, but it lies beyond the small
  // link's 1..3. That link slides by one so that the active record is its last, at index 2.
  EXPECT_EQ(small.Window(t.id), Range(2, 4));
  EXPECT_EQ(small.ActiveRecord(), 2);
  t.ds.Last();
  EXPECT_EQ(small.Window(t.id), Range(98, 100));
}

TEST(NavigationTest, GrowingALinkFillsTheWindowAroundTheActiveRecord) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetDataSource(&source);
  t.ds.Last();
  EXPECT_EQ(link.Window(t.id), std::vector<int>{100});
  // No record follows 100, so the three new buffers are filled with the records before it.
  link.SetBufferCount(4);
  EXPECT_EQ(link.Window(t.id), Range(97, 100));
  EXPECT_EQ(t.Id(), 100);
  // Shrinking must keep the active record in view, so the window drops 97 and 98 rather than 99
  // and 100.
  link.SetBufferCount(2);
  EXPECT_EQ(link.Window(t.id), Range(99, 100));
  EXPECT_EQ(t.Id(), 100);
}

TEST(NavigationTest, CalculatedFieldsAreFilledInEveryRecord) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  t.ds.MoveBy(37);
  for (int i = 0; i < link.RecordCount(); ++i) {
    // Field reads now come from record i of the window, so Twice and ID are compared within the
    // same record although the dataset itself does not move.
    link.SetActiveRecord(i);
    EXPECT_EQ(t.twice->AsInteger(), t.Id() * 2);
  }
  link.SetActiveRecord(2);
  t.ds.Edit();
  t.id->SetAsInteger(500);  // recalculated as the value changes
  EXPECT_EQ(t.twice->AsInteger(), 1000);
  // Cancel must restore the calculated value together with the ID it came from, or Twice would
  // stay at 1000.
  t.ds.Cancel();
  EXPECT_EQ(t.twice->AsInteger(), t.Id() * 2);
}

TEST(NavigationTest, ScrollNotificationsCarryTheDistance) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  RecordingLink link;
  link.SetBufferCount(3);
  link.SetDataSource(&source);
  t.ds.First();
  link.log.clear();
  t.ds.MoveBy(2);  // inside the window
  t.ds.Next();     // the window scrolls by one record
  // Each move first asks the link to check browse mode, then reports how far the window shifted.
  // From 1..3, MoveBy(2) reaches record 3 without a shift (0); Next needs record 4 and shifts it
  // by 1.
  EXPECT_EQ(link.log, (std::vector<std::string>{"check", "scrolled 0", "check", "scrolled 1"}));
}

TEST(NavigationTest, BookmarkRoundTrip) {
  TestTable t(100);
  t.ds.MoveBy(41);
  TBookmark mark = t.ds.GetBookmark();
  ASSERT_NE(mark, nullptr);
  t.ds.Last();
  EXPECT_TRUE(t.ds.BookmarkValid(mark));
  t.ds.GotoBookmark(mark);
  EXPECT_EQ(t.Id(), 42);
  TBookmark same = t.ds.GetBookmark();
  // Two bookmarks taken separately on one record compare as equal; each is still freed on its own
  // below.
  EXPECT_EQ(t.ds.CompareBookmarks(mark, same), 0);
  t.ds.Next();
  TBookmark other = t.ds.GetBookmark();
  EXPECT_NE(t.ds.CompareBookmarks(mark, other), 0);
  t.ds.GotoBookmark(nullptr);  // nothing happens
  EXPECT_EQ(t.Id(), 43);
  t.ds.FreeBookmark(mark);
  t.ds.FreeBookmark(same);
  t.ds.FreeBookmark(other);
}

TEST(NavigationTest, BookmarkOfADeletedRecordIsRefused) {
  TestTable t(10);
  t.ds.MoveBy(4);
  TBookmark mark = t.ds.GetBookmark();
  t.ds.Delete();
  // The mark was taken on ID 5, which is now gone. It can no longer be used to move, but it still
  // has to be freed.
  EXPECT_FALSE(t.ds.BookmarkValid(mark));
  EXPECT_THROW(t.ds.GotoBookmark(mark), EDatabaseError);
  t.ds.FreeBookmark(mark);
}

TEST(NavigationTest, DisableControlsHoldsBackNotifications) {
  TestTable t(100);
  TDataSource source;
  source.SetDataSet(&t.ds);
  int dataChanges = 0;
  source.OnDataChange = [&](TObject*, TField*) { ++dataChanges; };
  RecordingLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  link.log.clear();
  dataChanges = 0;
  // The calls nest: two disables need two enables, and the first EnableControls must stay silent.
  t.ds.DisableControls();
  t.ds.DisableControls();
  for (int i = 0; i < 30; ++i) t.ds.Next();
  t.ds.EnableControls();
  EXPECT_TRUE(link.log.empty());
  EXPECT_EQ(dataChanges, 0);
  t.ds.EnableControls();
  // Thirty moves are reported as a single "changed" once the last enable is reached, not as thirty
  // scrolls.
  EXPECT_EQ(link.log, std::vector<std::string>{"changed"});
  EXPECT_EQ(dataChanges, 1);
  EXPECT_EQ(link.Window(t.id).back(), 31);  // the window still holds the active record
}

TEST(NavigationTest, LinksFollowOpenAndClose) {
  TestTable t(3);
  TDataSource source;
  RecordingLink link;
  link.SetDataSource(&source);
  source.SetDataSet(&t.ds);
  t.ds.Close();
  t.ds.Open();
  EXPECT_EQ(link.log, (std::vector<std::string>{"active", "inactive", "active"}));
  // The table has three rows, but a link whose buffer count was not set sees a window of one.
  EXPECT_EQ(link.RecordCount(), 1);
  source.SetEnabled(false);
  EXPECT_FALSE(link.Active());
}

}  // namespace
