// The filtered view on its own, over a fake table (FakeCursorTable.h: a record array in
// memory with real index files, indexed by id and by name then id), the table cursor over
// it, and two filter callbacks that hide the ids a test names.
//
// What would go wrong in the view shows here as a hidden record that a move, a count, a
// locate or a bookmark still reaches (or a visible one it skips), a callback asked more
// often than its contract says, a scan in file order whose verdicts differ from the walk
// in index order, or a failure that leaves filtering switched on or the position lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/FilteredView.h"
#include "engine/Ind1.h"
#include "engine/TableCursor.h"
#include "tests/engine/index/IndexTestSupport.h"
#include "tests/engine/table/FakeCursorTable.h"

using namespace indextest;

namespace {

constexpr int kName = FakeCursorTable<TFilteredViewHost>::kName;

// The fixture's rows, in record order (record n is rows[n]). By id: 10 20 30 40 50 60;
// by name: ann(50) bob(10) bob(20) cat(30) dan(40) eve(60).
const FakeRow kRows[] = {{30, "cat"}, {10, "bob"}, {50, "ann"}, {20, "bob"}, {40, "dan"}, {60, "eve"}};

// The fake table (FakeCursorTable.h) with what the filtered view asks beyond the cursor,
// and the two filter callbacks.
class FakeTable : public FakeCursorTable<TFilteredViewHost> {
 public:
  FakeTable() : FakeCursorTable(kRows) {}

  // The callbacks: each hides the ids in its set and counts its calls per id.
  static std::uint8_t ByExpression(void* data, const std::uint8_t* image) {
    auto& t = *static_cast<FakeTable*>(data);
    ++t.expressionCalls[t.IdOf(image)];
    if (t.expressionThrows) throw std::runtime_error("the callback failed");
    return t.hiddenByExpression.count(t.IdOf(image)) == 0 ? 1 : 0;
  }
  static std::uint8_t ByRecord(void* data, const std::uint8_t* image) {
    auto& t = *static_cast<FakeTable*>(data);
    ++t.recordCalls[t.IdOf(image)];
    return t.hiddenByRecord.count(t.IdOf(image)) == 0 ? 1 : 0;
  }

  // --- TTableCursorHost: what the view answers ---
  void ReRead() override { view->ReRead(); }
  bool Shows(std::int32_t record, const std::uint8_t* image) override {
    return view->VisibleForSearch(record, image);
  }

  // --- TFilteredViewHost ---
  void RequireOpen() override {}
  void RequireTable() override {}
  // The data file keeps a deleted record's place, as an empty record.
  std::int32_t RecordCount() override { return static_cast<std::int32_t>(std::size(kRows)); }
  bool HasFreeRecords() override {
    return static_cast<std::int32_t>(records.records.size()) < RecordCount();
  }
  const TSVFieldDef& FieldDef(int field) override { return records.Def().fields.at(field); }
  int IndexCount() override { return 2; }
  int IndexKeyFieldCount(int index) override { return index == 0 ? 1 : 2; }
  int IndexKeyField(int index, int k) override { return index == 0 ? kId : (k == 0 ? kName : kId); }

  std::set<std::int32_t> hiddenByExpression, hiddenByRecord;
  std::map<std::int32_t, int> expressionCalls, recordCalls;
  bool expressionThrows = false;
  TFilteredView* view = nullptr;
};

class FilteredViewTest : public ::testing::Test {
 protected:
  FilteredViewTest() {
    table.view = &view;
    view.SetFilterProcs({&FakeTable::ByRecord, &table}, {&FakeTable::ByExpression, &table});
    view.SetFilterStatus(true, true);
    Select(0);
  }

  // Index `index` current, the whole index the range, on its first record: where a
  // change of index leaves the table.
  void Select(int index) {
    cursor.Clear();
    cursor.SelectIndex(index);
    Initialize();
  }
  void ApplyRange(const std::string& start, const std::string& end) {
    const ShortString255 from[] = {S(start)};
    const ShortString255 to[] = {S(end)};
    cursor.SetRangeKeys(from, 0, to, 0);
    cursor.RecomputeRange();
    Initialize();
  }
  void Initialize() {
    cursor.CheckRange();
    cursor.First();
    view.RangeChanged();
  }
  // The id of the current record as the caller sees it (-1 for none), with the index's
  // cursor checked on it.
  std::int32_t Id() {
    if (cursor.Record == -1) return -1;
    EXPECT_EQ(cursor.CursorRecord(), cursor.Record) << "the index's cursor left the record";
    return table.CurrentId();
  }
  // The ids a walk with the filtered moves reaches, from the first record on or from the
  // last one back.
  std::vector<std::int32_t> Walk(bool forward) {
    std::vector<std::int32_t> ids;
    forward ? view.First() : view.Last();
    for (int guard = 0; view.FindResult() && guard < 20; ++guard) {
      ids.push_back(Id());
      forward ? view.Next() : view.Prior();
    }
    return ids;
  }
  std::vector<std::uint8_t> KeyOf(const std::string& name) { return table.ImageOf(0, name); }

  FakeTable table;
  TTableCursor cursor{table};
  TFilteredView view{table, cursor};
};

// ---------------------------------------------------------------------------------------
// Moves and count

TEST_F(FilteredViewTest, FilteredMovesReachExactlyTheVisibleRecordsBothWays) {
  struct Case {
    const char* what;
    int index;
    std::set<std::int32_t> byExpression, byRecord;
    std::vector<std::int32_t> forward;  // the ids in the index's order
  };
  const Case cases[] = {
      {"hidden by the expression", 0, {20, 50}, {}, {10, 30, 40, 60}},
      {"hidden by the record callback", 1, {}, {10}, {50, 20, 30, 40, 60}},
      {"hidden by either", 0, {10}, {60}, {20, 30, 40, 50}},
      {"the range's ends hidden", 1, {50, 60}, {}, {10, 20, 30, 40}},
      {"nothing visible", 0, {10, 20, 30, 40, 50, 60}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table.hiddenByExpression = c.byExpression;
    table.hiddenByRecord = c.byRecord;
    view.SetFiltered(false);
    Select(c.index);
    view.SetFiltered(true);
    EXPECT_EQ(view.VisibleRangeCount(), static_cast<std::int32_t>(c.forward.size()));
    EXPECT_EQ(Walk(true), c.forward);
    const std::vector<std::int32_t> backward(c.forward.rbegin(), c.forward.rend());
    EXPECT_EQ(Walk(false), backward);
    if (c.forward.empty()) {
      EXPECT_TRUE(cursor.Empty());
      EXPECT_TRUE(cursor.Bof && cursor.Eof);
    } else {
      // A Prior at the first visible record stays on it with the begin flag set.
      EXPECT_EQ(Id(), c.forward.front());
      EXPECT_TRUE(cursor.Bof);
    }
  }
}

TEST_F(FilteredViewTest, InsideARangeOnlyItsVisibleRecordsCount) {
  table.hiddenByExpression = {30};
  view.SetFiltered(true);
  ApplyRange("20", "40");
  EXPECT_EQ(view.VisibleRangeCount(), 2);
  EXPECT_EQ(Walk(true), (std::vector<std::int32_t>{20, 40}));
  // A move to a position lands on the visible record at or beyond it.
  view.First();
  EXPECT_EQ(view.MoveTo(2), 2) << "position 2 (id 30) is hidden: on to position 3";
  EXPECT_EQ(Id(), 40);
}

TEST_F(FilteredViewTest, TheExpressionIsAskedOncePerEvaluationTheRecordCallbackOnEveryVisit) {
  view.SetFiltered(true);
  for (const FakeRow& row : kRows) {
    EXPECT_EQ(table.expressionCalls[row.id], 1) << row.id;
  }
  table.recordCalls.clear();
  Walk(true);
  Walk(true);
  for (const FakeRow& row : kRows) {
    EXPECT_EQ(table.expressionCalls[row.id], 1) << row.id << ": the verdict is kept";
    EXPECT_GE(table.recordCalls[row.id], 2) << row.id << ": asked on every visit";
  }
  // A changed record gets its verdict anew, the others keep theirs.
  const std::int32_t forty = table.RecordOfId(40);
  table.hiddenByExpression = {40};
  view.RecordChanged(forty);
  EXPECT_EQ(table.expressionCalls[40], 2);
  EXPECT_EQ(table.expressionCalls[30], 1);
  EXPECT_EQ(Walk(true), (std::vector<std::int32_t>{10, 20, 30, 50, 60}));
}

TEST_F(FilteredViewTest, AScanInFileOrderGivesTheVerdictsOfTheWalkInIndexOrder) {
  // Without the record callback the scan reads the records in file order; with it (here
  // letting everything pass) it walks the index. Both must hide and count the same.
  table.hiddenByExpression = {10, 40};
  for (bool recordCallback : {false, true}) {
    SCOPED_TRACE(recordCallback ? "index order" : "file order");
    view.SetFiltered(false);
    view.SetFilterStatus(recordCallback, true);
    Select(1);
    ApplyRange("bob", "dan");
    view.SetFiltered(true);
    EXPECT_EQ(view.VisibleRangeCount(), 2);
    EXPECT_EQ(Walk(true), (std::vector<std::int32_t>{20, 30}));
  }
}

// ---------------------------------------------------------------------------------------
// Re-read, locate and bookmarks

TEST_F(FilteredViewTest, AReReadOfARecordHiddenSinceGoesToTheNearestVisibleOne) {
  struct Case {
    std::int32_t on;              // the current record's id
    std::set<std::int32_t> hide;  // hidden by the change
    std::int32_t after;           // the current id after the re-read, -1 for none
  };
  const Case cases[] = {
      {30, {30}, 40},          // the next one
      {60, {60}, 50},          // the last one: the one before
      {30, {30, 40, 50, 60}, 20},
      {30, {10, 20, 30, 40, 50, 60}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    table.hiddenByExpression.clear();
    view.SetFiltered(false);
    Select(0);
    view.SetFiltered(true);
    while (Id() != c.on) view.Next();
    table.hiddenByExpression = c.hide;
    for (std::int32_t id : c.hide) view.RecordChanged(table.RecordOfId(id));
    EXPECT_EQ(view.ReRead(), c.after != -1);
    EXPECT_EQ(Id(), c.after);
  }
}

TEST_F(FilteredViewTest, LocateFindsTheSameRecordByIndexAndByScan) {
  struct Case {
    const char* what;
    std::string name;
    int partialLength;
    std::set<std::int32_t> hide;
    bool range;               // the range 20..50 on the id index
    std::int32_t found;       // the id found, -1 for none
  };
  const Case cases[] = {
      {"the first of two", "bob", 0, {}, false, 10},
      {"the first visible of two", "bob", 0, {10}, false, 20},
      {"the first inside the range", "bob", 0, {}, true, 20},
      {"a partial name", "bo", 2, {}, false, 10},
      {"none visible", "bob", 0, {10, 20}, false, -1},
      {"no such name", "zed", 0, {}, false, -1},
  };
  for (const Case& c : cases) {
    for (int index : {-1, 1}) {
      for (bool move : {false, true}) {
        const std::string where = std::string(c.what) + (index == -1 ? " by scan" : " by index") +
                                  (move ? ", moving" : "");
        SCOPED_TRACE(where);
        table.hiddenByExpression = c.hide;
        view.SetFiltered(false);
        Select(0);
        if (c.range) ApplyRange("20", "50");
        view.SetFiltered(true);
        const std::int32_t before = Id();
        std::vector<std::uint8_t> key = KeyOf(c.name);
        const bool found =
            view.LocateRecord({kName}, key.data(), index, c.partialLength, false, move);
        EXPECT_EQ(found, c.found != -1);
        if (found) {
          EXPECT_EQ(table.IdOf(key.data()), c.found) << "the key gets the record";
        }
        EXPECT_EQ(Id(), found && move ? c.found : before);
      }
    }
  }
}

TEST_F(FilteredViewTest, ABookmarkReachesItsRecordOnlyWhileItIsLiveAndShown) {
  const std::int32_t twenty = table.RecordOfId(20);
  const std::int32_t forty = table.RecordOfId(40);
  const std::int32_t first = view.AddBookmark(twenty);
  const std::int32_t second = view.AddBookmark(forty);
  table.hiddenByExpression = {40};
  view.SetFiltered(true);

  EXPECT_TRUE(view.GoToBookmark(first));
  EXPECT_EQ(Id(), 20);
  EXPECT_FALSE(view.GoToBookmark(second)) << "its record is hidden";
  EXPECT_EQ(Id(), 20);

  table.Delete(twenty);
  view.RecordDeleted(twenty);
  EXPECT_EQ(view.CheckBookmark(first), -1);
  EXPECT_FALSE(view.GoToBookmark(first));
  EXPECT_EQ(view.CheckBookmark(second), forty) << "the other bookmark keeps its record";
}

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(FilteredViewTest, AFilterThatCannotBeEvaluatedIsNotSwitchedOn) {
  using Break = void (*)(FakeTable&);
  struct Case {
    const char* what;
    Break breakIt;
    std::string text;
  };
  const Case cases[] = {
      {"a callback that fails", [](FakeTable& t) { t.expressionThrows = true; },
       EngineText::kFilterFailed},
      {"an entry on an empty record",
       [](FakeTable& t) { t.records.records.erase(t.RecordOfId(50)); },
       EngineText::IndexEntryMismatch(0, "", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTable broken;
    TTableCursor brokenCursor(broken);
    TFilteredView brokenView(broken, brokenCursor);
    broken.view = &brokenView;
    brokenView.SetFilterProcs({}, {&FakeTable::ByExpression, &broken});
    brokenView.SetFilterStatus(false, true);
    brokenCursor.SelectIndex(0);
    brokenCursor.CheckRange();
    brokenCursor.First();
    brokenCursor.Next();  // on id 20
    c.breakIt(broken);
    try {
      brokenView.SetFiltered(true);
      ADD_FAILURE() << "switched on";
    } catch (const RaisedFailure& e) {
      EXPECT_EQ(e.kind, 'T');
      EXPECT_EQ(std::string(e.what()), c.text);
      EXPECT_EQ(broken.records.tableError, c.text) << "the text is kept";
    }
    EXPECT_FALSE(brokenView.Filtered());
    EXPECT_NE(brokenCursor.Record, -1);
    EXPECT_EQ(brokenCursor.CursorRecord(), brokenCursor.Record) << "the position is whole";
  }
}

}  // namespace
