// Filtered navigation through the exports: the two callbacks, the moves, the visible
// count, the re-read, MoveTo, changes of records under a filter, and what a callback
// may not do.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "tests/engine/filter/FilterTestSupport.h"

using namespace records_test;
using namespace filter_test;

namespace {

// The rows contain a null name (5), a null age (6), two equal names (3 and 4) and two equal ages
// (2 and 3), so each index meets nulls or ties.
const std::vector<Row> kPeople = {
    {1, "Cole", 40}, {2, "Adams", 30},         {3, "Baker", 30}, {4, "Baker", 25},
    {5, std::nullopt, 50}, {6, "Evans", std::nullopt}, {7, "Fox", 33}, {8, "Gray", 41},
};

// Index order of the people table: 0 Id; 1 Name (null first), Id; 2 Age, Name, Id.
bool Before(const Row& a, const Row& b, int index) {
  // The key is a list of pairs of "has a value" and text. False sorts before true, which puts
  // nulls first. For index 0 the list stays empty and the Id alone decides.
  auto key = [index](const Row& r) {
    std::vector<std::pair<bool, std::string>> k;
    auto name = std::make_pair(r.Name.has_value(), r.Name.value_or(""));
    char age[16];
    // Text compares like the number only at equal width and without a minus sign, hence the offset
    // and the padding: age 30 becomes "01000000030". A null gives the same text as age 0, and the
    // flag beside it tells them apart.
    std::snprintf(age, sizeof age, "%011d", r.Age.value_or(0) + 1000000000);
    if (index == 1) k.push_back(name);
    if (index == 2) {
      k.emplace_back(r.Age.has_value(), age);
      k.push_back(name);
    }
    return k;
  };
  const auto ka = key(a), kb = key(b);
  if (ka != kb) return ka < kb;
  // The Id is unique, so the order is complete and std::sort has only one possible result.
  return a.Id < b.Id;
}

// Works out the visible ids without the engine: sorts its own copy of the rows in index order and
// keeps those the filter passes. The navigation tests compare the engine's answers with this list.
std::vector<std::int32_t> ModelIds(std::vector<Row> rows, const Filter& filter, int index) {
  std::sort(rows.begin(), rows.end(), [index](const Row& a, const Row& b) { return Before(a, b, index); });
  std::vector<std::int32_t> ids;
  for (const Row& r : rows) {
    if (filter.Passes(r)) ids.push_back(r.Id);
  }
  return ids;
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Row& row : kPeople) ASSERT_EQ(table.Insert(row), "");
    filter.Table = &table;
  }
  std::int32_t h() const { return table.Handle(); }
  std::string Failure() { return sv_last_call_failed() ? LastCallError() : ""; }
  // The error text read back through DLL_InternalStatus. This is an export call of its own, so the
  // tests check Failure() first.
  std::string Kept() {
    sv_shortstr text{};
    DLL_InternalStatus(&text, h(), 1);
    return Str(text);
  }

  TempDir dir;
  PeopleTable table{dir};
  Filter filter;
};

TEST_F(FilterTest, SwitchingOnWithoutAnyCallbackFails) {
  DLL_SetFiltered(h(), 1);
  EXPECT_EQ(Failure(), "Error in Filter procedure initialization");
  EXPECT_EQ(Kept(), "Error in Filter procedure initialization");
  // The refused switch leaves navigation unfiltered.
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(FilterTest, NavigationAndCountAgreeWithTheModelOnEveryIndex) {
  struct Case {
    const char* name;
    std::function<bool(const Row&)> expression, record;
  };
  // Each case has to leave at least one visible record, because the checks end with
  // expected.back(), which is undefined for an empty vector.
  const std::vector<Case> cases = {
      {"all pass", [](const Row&) { return true; }, [](const Row&) { return true; }},
      {"even ids by expression", [](const Row& r) { return r.Id % 2 == 0; },
       [](const Row&) { return true; }},
      {"both callbacks", [](const Row& r) { return r.Age.has_value(); },
       [](const Row& r) { return r.Id != 3 && r.Id != 8; }},
      {"first and last only", [](const Row&) { return true; },
       [](const Row& r) { return r.Id == 1 || r.Id == 8; }},
      {"one record", [](const Row& r) { return r.Id == 6; }, [](const Row&) { return true; }},
  };
  for (const Case& c : cases) {
    for (int index = 0; index < 3; ++index) {
      SCOPED_TRACE(std::string(c.name) + ", index " + std::to_string(index));
      // The expression's verdicts are kept while the filter is on. Switching it off first makes
      // FilterOn evaluate the new expression.
      DLL_SetFiltered(h(), 0);
      DLL_ChangeIndex(h(), index);
      filter.Expression = c.expression;
      filter.Record = c.record;
      FilterOn(table, filter);
      const std::vector<std::int32_t> expected = ModelIds(kPeople, filter, index);
      EXPECT_EQ(ForwardIds(table), expected);
      // Compared with the same list as the forward walk, so BackwardIds has to return its ids in
      // forward order.
      EXPECT_EQ(BackwardIds(table), expected);
      EXPECT_EQ(DLL_RangeCount(h()), static_cast<std::int32_t>(expected.size()));
      DLL_First(h());
      EXPECT_EQ(DLL_FindResult(h()), 1);
      EXPECT_EQ(DLL_BOF(h()), 1);
      DLL_Last(h());
      // The flag is already set on the last visible record, before a Next has failed.
      EXPECT_EQ(DLL_EOF(h()), 1);
      DLL_Next(h());
      EXPECT_EQ(DLL_FindResult(h()), 0);
      EXPECT_EQ(table.Current().Id, expected.back());  // the record stays
    }
  }
}

TEST_F(FilterTest, NoVisibleRecordLeavesNoCurrentRecordAndBothFlags) {
  filter.Expression = [](const Row&) { return false; };
  FilterOn(table, filter);
  // The two moves search from opposite ends, and each must give up with both flags set.
  for (auto move : {&DLL_First, &DLL_Last}) {
    move(h());
    EXPECT_EQ(DLL_FindResult(h()), 0);
    EXPECT_EQ(DLL_RangeEmpty(h()), 1);
    EXPECT_EQ(DLL_BOF(h()), 1);
    EXPECT_EQ(DLL_EOF(h()), 1);
  }
  EXPECT_EQ(DLL_RangeCount(h()), 0);
  EXPECT_EQ(DLL_ReadRecord(h()), 0);
  // Switched off, the record under the cursor (where Last looked last) is current again.
  DLL_SetFiltered(h(), 0);
  EXPECT_EQ(table.CurrentId(), 8);
  EXPECT_EQ(DLL_RangeCount(h()), 8);
}

TEST_F(FilterTest, DisabledCallbacksLetEveryRecordPass) {
  filter.Expression = [](const Row&) { return false; };
  filter.Record = [](const Row&) { return false; };
  filter.Table = &table;
  DLL_SetFilterProc(h(), &RecordCallback, &filter, &ExpressionCallback, &filter);
  // Switches both callbacks off before filtering starts. They are registered, so DLL_SetFiltered
  // accepts the filter.
  DLL_SetFilterStatus(h(), 0, 0);
  DLL_SetFiltered(h(), 1);
  EXPECT_EQ(ForwardIds(table).size(), 8u);
  // Disabled callbacks are not called at all, as opposed to being called and ignored.
  EXPECT_EQ(filter.ExpressionCalls + filter.RecordCalls, 0);
}

TEST_F(FilterTest, ExpressionVerdictIsKeptAndTheRecordCallbackAskedOnEveryVisit) {
  filter.Expression = [](const Row& r) { return r.Id <= 6; };
  filter.Record = [](const Row& r) { return r.Id != 2; };
  FilterOn(table, filter);
  EXPECT_EQ(filter.ExpressionCalls, 8);  // one evaluation per record of the range
  // Visits: First on 1, Next passes the hidden 2 (asked) to 3, Next to 4.
  filter.ExpressionCalls = filter.RecordCalls = 0;
  DLL_First(h());
  DLL_Next(h());
  DLL_Next(h());
  EXPECT_EQ(table.CurrentId(), 4);
  EXPECT_EQ(filter.ExpressionCalls, 0);
  EXPECT_EQ(filter.RecordCalls, 4);
  // The count asks the record callback for each record that passed the expression.
  filter.RecordCalls = 0;
  // Ids 1 to 6 passed the expression, so the record callback is asked six times. It refuses Id 2,
  // which leaves five.
  EXPECT_EQ(DLL_RangeCount(h()), 5);
  EXPECT_EQ(filter.ExpressionCalls, 0);
  EXPECT_EQ(filter.RecordCalls, 6);
  // The record callback's answer may change between visits; the expression's is kept.
  filter.Record = [](const Row&) { return true; };
  filter.Expression = [](const Row&) { return true; };
  // Id 2 returns because the record callback is asked anew. Ids 7 and 8 stay hidden although the
  // expression would now pass them, since their earlier verdicts still count.
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  // Switching off and on evaluates the expression again.
  DLL_SetFiltered(h(), 0);
  DLL_SetFiltered(h(), 1);
  EXPECT_EQ(ForwardIds(table).size(), 8u);
}

TEST_F(FilterTest, CountingLeavesTheCurrentRecordBufferAsTheCallerFilledIt) {
  filter.Expression = [](const Row& r) { return r.Id > 2; };
  FilterOn(table, filter);
  DLL_Last(h());
  const std::vector<std::uint8_t> pending = table.Image({20, "Pending", 1});
  // Puts a row that is not in the table into the current record buffer, like a caller preparing a
  // change. Counting visits other records and must not overwrite it.
  DLL_MoveToDB(h(), pending.data());
  EXPECT_EQ(DLL_RangeCount(h()), 6);
  EXPECT_EQ(table.Current(), (Row{20, "Pending", 1}));
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 8);
  // Moving on from the cursor shows that it really is still on Id 8, and that the position is not
  // merely reported so.
  DLL_Prior(h());
  EXPECT_EQ(table.CurrentId(), 7);
}

TEST_F(FilterTest, RangesAndIndexChangesAreFilteredToo) {
  filter.Expression = [](const Row& r) { return r.Id % 2 == 1; };
  FilterOn(table, filter);
  DLL_ChangeIndex(h(), 2);
  // Index 2 starts with the age, so the bounds are ages. Id 4 with age 25 falls outside.
  const KeyArray start{"30"}, end{"41"};
  DLL_ApplyRange(h(), start.Data(), start.High(), end.Data(), end.High());
  ASSERT_EQ(Failure(), "");
  // In the range (Age 30..41): 2, 3, 7, 1, 8; odd ids: 3, 7, 1.
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{3, 7, 1}));
  EXPECT_EQ(DLL_RangeCount(h()), 3);
  DLL_CancelRange(h());
  // Cancelling the range leaves the filter on. Id 5 with age 50 joins at the end, and the even ids
  // stay hidden.
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{3, 7, 1, 5}));
}

TEST_F(FilterTest, ReadRecordMovesOffARecordThatIsNoLongerVisible) {
  FilterOn(table, filter);
  DLL_First(h());
  DLL_Next(h());
  ASSERT_EQ(table.CurrentId(), 2);
  // Takes effect without switching the filter off and on, because the record callback is asked at
  // each visit.
  filter.Record = [](const Row& r) { return r.Id != 2 && r.Id != 3; };
  EXPECT_EQ(DLL_ReadRecord(h()), 1);
  EXPECT_EQ(table.CurrentId(), 4);  // the next visible record
  filter.Record = [](const Row& r) { return r.Id <= 1; };
  // No record after Id 4 passes, so the search turns round and goes back over the refused ones to
  // Id 1.
  EXPECT_EQ(DLL_GetRecord(h()), 1);
  EXPECT_EQ(table.CurrentId(), 1);  // none after it: the one before
  filter.Record = [](const Row&) { return false; };
  // With nothing visible in either direction the read answers 0 and the range counts as empty.
  EXPECT_EQ(DLL_ReadRecord(h()), 0);
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
}

TEST_F(FilterTest, MoveToReachesTheVisibleRecordAtAPosition) {
  filter.Expression = [](const Row& r) { return r.Id % 3 == 0; };  // 3 and 6
  FilterOn(table, filter);
  DLL_Last(h());
  const std::int32_t lastPosition = DLL_CurrentRecordPosition(h());
  DLL_First(h());
  DLL_MoveTo(h(), lastPosition);
  EXPECT_EQ(Failure(), "");
  EXPECT_EQ(table.CurrentId(), 6);
  // Positions count hidden records too: in the counting test Id 8 is at position 8 while two
  // records are hidden. Position 1 therefore belongs to the hidden Id 1, and the move goes on to
  // Id 3.
  DLL_MoveTo(h(), 1);
  EXPECT_EQ(Failure(), "");
  EXPECT_EQ(table.CurrentId(), 3);
}

TEST_F(FilterTest, ARecordChangedOutOfTheFilterHandsOnToTheNextVisibleOne) {
  filter.Expression = [](const Row& r) { return !r.Name || *r.Name != "Hidden"; };
  FilterOn(table, filter);
  struct Case {
    const char* name;
    std::int32_t from;  // the current record before the change (0: insert)
    Row row;
    std::optional<std::int32_t> current;
  };
  // The cases build on each other in one table, so their order matters. When Id 9 is inserted
  // hidden at the end, Id 8 before it is already hidden, and the cursor goes back to Id 7.
  const std::vector<Case> cases = {
      {"edit hides a middle record", 3, {3, "Hidden", 30}, 4},
      {"edit hides the last record", 8, {8, "Hidden", 41}, 7},
      {"insert of a hidden record", 0, {9, "Hidden", 1}, 7},
      {"insert of a visible record", 0, {10, "Shown", 1}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.from == 0) {
      ASSERT_EQ(table.Insert(c.row), "");
    } else {
      DLL_First(h());
      while (table.CurrentId() != c.from && !DLL_EOF(h())) DLL_Next(h());
      ASSERT_EQ(table.Edit(c.row), "");
    }
    EXPECT_EQ(table.CurrentId(), c.current);
  }
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{1, 2, 4, 5, 6, 7, 10}));
  // The last visible records deleted one by one: the one before takes over, then none.
  filter.Expression = [](const Row& r) { return r.Id == 1 || r.Id == 2; };
  // A new expression alone changes nothing while the old verdicts are kept, so the filter is
  // switched off and on.
  DLL_SetFiltered(h(), 0);
  DLL_SetFiltered(h(), 1);
  DLL_Last(h());
  // Id 2 is the last visible record. After its deletion no visible record follows, so Id 1 before
  // it becomes current.
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(table.CurrentId(), 1);
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
  EXPECT_EQ(DLL_RangeCount(h()), 0);
}

TEST_F(FilterTest, ChangesUnderAFilterKeepNavigationAndCountInStep) {
  // Visible: even ages (expression) whose id is not a multiple of 5 (record callback).
  filter.Expression = [](const Row& r) { return r.Age && *r.Age % 2 == 0; };
  filter.Record = [](const Row& r) { return r.Id % 5 != 0; };
  // A copy that follows each change made in the engine; after each step the expected ids are
  // computed from it.
  std::vector<Row> model = kPeople;
  const char* const names[] = {"Al", "Bo", "Cy"};
  // The fixed seed repeats the same changes in each run, so a failure at a given index and step
  // can be reproduced.
  std::mt19937 random(6);
  // Well above the ids already in the table and raised at each insert, so no insert meets a
  // duplicate Id.
  std::int32_t nextId = 100;
  for (int index = 0; index < 3; ++index) {
    DLL_SetFiltered(h(), 0);
    DLL_ChangeIndex(h(), index);
    FilterOn(table, filter);
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE("index " + std::to_string(index) + ", step " + std::to_string(step));
      const std::vector<std::int32_t> visible = ModelIds(model, filter, index);
      const int op = static_cast<int>(random() % 3);
      // Three names and ages from 0 to 7 produce many ties, and odd ages hide new or edited rows.
      Row row{nextId, std::string(names[random() % 3]), static_cast<std::int32_t>(random() % 8)};
      // Edit and delete need a visible record to start from, so without one the step is always an
      // insert.
      if (op == 0 || visible.empty()) {
        ++nextId;
        ASSERT_EQ(table.Insert(row), "");
        model.push_back(row);
        // The new record is current when visible; else a visible neighbour or none.
        if (filter.Passes(row)) {
          EXPECT_EQ(table.CurrentId(), row.Id);
        }
      } else {
        const std::int32_t target = visible[random() % visible.size()];
        const std::int32_t steps = static_cast<std::int32_t>(
            std::find(visible.begin(), visible.end(), target) - visible.begin());
        // Reaches the target by its place in the model's list. If engine and model disagree about
        // the order, the assertion below stops the test before a wrong record is changed.
        DLL_First(h());
        for (int i = 0; i < steps; ++i) DLL_Next(h());
        ASSERT_EQ(table.CurrentId(), target);
        // Finds the same record in the model by Id, since the model is not kept in index order.
        auto at = std::find_if(model.begin(), model.end(), [&](const Row& r) { return r.Id == target; });
        if (op == 1) {
          // Only name and age change, which can move the record within the index or out of the
          // filter.
          row.Id = target;
          ASSERT_EQ(table.Edit(row), "");
          *at = row;
        } else {
          ASSERT_EQ(table.Delete(), "");
          model.erase(at);
        }
      }
      const std::vector<std::int32_t> expected = ModelIds(model, filter, index);
      if (expected.empty()) {
        EXPECT_EQ(DLL_RangeEmpty(h()), 1);
      } else {
        ASSERT_EQ(DLL_RangeEmpty(h()), 0);
        // Which neighbour takes over is left open here; the current record only has to be one of
        // the visible ones.
        EXPECT_NE(std::find(expected.begin(), expected.end(), table.Current().Id), expected.end())
            << "the current record must be visible";
      }
      EXPECT_EQ(DLL_RangeCount(h()), static_cast<std::int32_t>(expected.size()));
      // Fatal, because after a first difference the later steps would only repeat it.
      ASSERT_EQ(ForwardIds(table), expected);
      ASSERT_EQ(BackwardIds(table), expected);
    }
  }
}

TEST_F(FilterTest, ACallbackThatCallsTheEngineOnItsHandleIsRefusedAndTheMoveFails) {
  FilterOn(table, filter);
  std::string inner;
  filter.Inside = [&] {
    DLL_Next(h());
    // Keeps the error as the callback sees it. The outer move overwrites the last error when it
    // ends, and its text is checked separately.
    inner = LastCallError();
  };
  DLL_Last(h());
  const std::string text = "A filter procedure may not call Sandrovel on the handle it filters";
  EXPECT_EQ(inner, text);
  // The outer move fails too, even though the callback returned normally after the refused call.
  EXPECT_EQ(Failure(), text);
  EXPECT_EQ(Kept(), text);
  // Nothing stays locked or half-moved: every record is reachable again.
  filter.Inside = nullptr;
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Another handle may be used from a callback.
  TempDir otherDir;
  PeopleTable other(otherDir);
  ASSERT_EQ(other.Insert({1, "Al", 1}), "");
  std::int32_t otherCount = -1;
  // The refusal goes by handle, so counting in the other table works. The initial -1 would remain
  // if the callback had not run.
  filter.Inside = [&] { otherCount = DLL_RangeCount(other.Handle()); };
  DLL_First(h());
  EXPECT_EQ(Failure(), "");
  EXPECT_EQ(otherCount, 1);
}

TEST_F(FilterTest, ACallbackThatThrowsFailsTheMoveAndLocksNothing) {
  FilterOn(table, filter);
  filter.Record = [](const Row& r) -> bool {
    if (r.Id == 4) throw std::runtime_error("callback failure");
    return true;
  };
  DLL_First(h());
  DLL_Next(h());
  DLL_Next(h());
  ASSERT_EQ(table.CurrentId(), 3);
  // The next record is Id 4, where the callback throws. The failed move must leave Id 3 current.
  DLL_Next(h());
  EXPECT_EQ(Failure(), "Error in Filter procedure: the filter procedure failed");
  EXPECT_EQ(table.CurrentId(), 3);
  filter.Record = [](const Row&) { return true; };
  // Every record read through the cache once more: a slot left locked would collide.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(ForwardIds(table).size(), 8u);
  }
  // The last walk ended on Id 8, which makes it the record edited here. Writing it shows that
  // changes work again as well as reads.
  EXPECT_EQ(table.Edit({8, "Gray", 42}), "");
}

TEST_F(FilterTest, EmptyTableAndCloseResetTheFilter) {
  filter.Expression = [](const Row& r) { return r.Id != 2; };
  FilterOn(table, filter);
  DLL_EmptyTable(h());
  ASSERT_EQ(Failure(), "");
  EXPECT_EQ(DLL_RangeCount(h()), 0);
  // Emptying keeps the filter on but must drop the old verdicts. If the new rows take record
  // numbers 0 and 1 again, the verdicts left from Ids 1 and 2 would show Id 2 and hide Id 3, the
  // opposite of what is expected.
  ASSERT_EQ(table.Insert({2, "Zed", 1}), "");
  ASSERT_EQ(table.Insert({3, "Yan", 1}), "");
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{3}));
  table.Close();
  table.Open();
  sv_shortstr line{};
  DLL_InternalStatus(&line, h(), 0);
  // Reopening starts with the filter off, so Id 2 shows up again in the walk below.
  EXPECT_NE(Str(line).find(" Filt=0"), std::string::npos) << Str(line);
  EXPECT_EQ(ForwardIds(table), (std::vector<std::int32_t>{2, 3}));
}

}  // namespace

// Counting walks the cursor over the range and puts it back where it was, also when no
// record is visible: switching the filter off afterwards finds the same record current
// as without the count.
TEST_F(FilterTest, CountingPutsTheCursorBackAlsoWithoutAVisibleRecord) {
  // Indexed by `count`: element 0 is the record found without counting, element 1 the one found
  // after it.
  std::optional<std::int32_t> current[2];
  for (const bool count : {false, true}) {
    SCOPED_TRACE(count ? "counted" : "not counted");
    DLL_SetFiltered(h(), 0);
    DLL_ChangeIndex(h(), 0);
    filter.Expression = [](const Row& r) { return r.Id == 3; };
    filter.Record = [](const Row&) { return true; };
    FilterOn(table, filter);
    DLL_First(h());
    ASSERT_EQ(table.CurrentId(), 3);
    // The record callback now refuses every record: the re-read leaves none current.
    filter.Record = [](const Row&) { return false; };
    // The search for another visible record fails and leaves the cursor where it ended. The test
    // does not fix that place, only that counting does not change it.
    EXPECT_EQ(DLL_ReadRecord(h()), 0);
    if (count) {
      EXPECT_EQ(DLL_RangeCount(h()), 0);
    }
    // Without a filter the record under the cursor is current again, which makes the cursor's
    // place visible to the test.
    DLL_SetFiltered(h(), 0);
    ASSERT_EQ(Failure(), "");
    current[count] = table.CurrentId();
  }
  EXPECT_EQ(current[1], current[0]);
}
