// The dataset's filter part over a host that logs what it is asked: the property
// writers reach the engine only while the dataset is open and filtered, a text that does
// not parse changes nothing, the callbacks give their verdicts (and keep them when a
// handler fails), every writer is refused from inside a record test, and a search of an
// unfiltered dataset switches the engine's filtering off again however it ends.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PartTestSupport.h"
#include "component/SandrovelFilter.h"

namespace {

using part_test::ErrorOf;
using part_test::Joined;

class FakeFilterHost : public TSandrovelFilterHost {
 public:
  // The dataset.
  bool open = true;
  bool filtered = false;
  std::string text;
  TFilterOptions options;
  TDataSet::TFilterRecordEvent handler;
  // Texts the expression does not parse.
  std::set<std::string> badTexts{"bad"};
  bool expressionActive = false;
  std::function<bool()> evaluate = [] { return true; };
  // The engine.
  bool findResult = true;
  bool rangeEmpty = false;
  bool atEnd = false;
  bool failMove = false;
  int reported = 0;
  std::vector<std::string> log;

  bool IsOpen() override { return open; }
  bool IsFiltered() override { return filtered; }
  const std::string& FilterText() override { return text; }
  TFilterOptions FilterOptions() override { return options; }
  bool HasRecordHandler() override { return static_cast<bool>(handler); }
  void CheckBrowseMode() override { log.push_back("browse"); }
  // Logged as "First", while the engine's own move logs "move First". The expected strings rely on
  // the difference: switching the filter on ends in a dataset move, the delayed activation in an
  // engine move.
  void MoveFirst() override { log.push_back("First"); }
  void StoreFiltered(bool on) override { filtered = on; }
  // The parse entry is built from this stored text. A log of "parse bad | parse A=1" therefore
  // shows that the new text was stored before it was parsed, and that the old one was put back and
  // parsed again.
  void StoreFilterText(std::string t) override { text = std::move(t); }
  void StoreFilterOptions(TFilterOptions o) override { options = o; }
  void StoreRecordHandler(TDataSet::TFilterRecordEvent h) override { handler = std::move(h); }
  bool CanTestRecords() override { return open; }
  TDataSetState EnterRecordTest(const std::uint8_t*) override {
    log.push_back("enter");
    return dsBrowse;
  }
  void LeaveRecordTest(TDataSetState) noexcept override { log.push_back("leave"); }
  // Without a handler, accept keeps the value the caller passed in. The handler gets a null
  // dataset, so a test handler must not use its first argument.
  void AskRecordHandler(bool& accept) override {
    if (handler) handler(nullptr, accept);
  }
  void ReportFailure() noexcept override { ++reported; }
  // The old expression is dropped first, so a failed parse leaves none active. The entry is logged
  // before the throw, which makes failed attempts visible. Switching off logs nothing and shows
  // only in expressionActive. An empty text counts as parsed but activates nothing, leaving a bare
  // "parse " in the log.
  void SetExpressionActive(bool on) override {
    expressionActive = false;
    if (!on) return;
    log.push_back("parse " + text);
    if (badTexts.count(text) != 0) throw EDatabaseError("cannot parse " + text);
    expressionActive = !text.empty();
  }
  bool ExpressionActive() override { return expressionActive; }
  bool EvaluateExpression() override { return evaluate(); }
  void EngineSetFilterProcs(sv_filter_fn, sv_filter_fn, void*) override { log.push_back("procs"); }
  // The record digit comes first, then the expression digit: "status 10" is a handler alone,
  // "status 01" an expression alone, "status 00" neither.
  void EngineSetFilterStatus(bool record, bool expression) override {
    log.push_back(std::string("status ") + (record ? "1" : "0") + (expression ? "1" : "0"));
  }
  void EngineSetFiltered(bool on) override { log.push_back(on ? "engine on" : "engine off"); }
  // The enum's numeric value indexes the names, so their order must match TSVMove. Logging before
  // the throw keeps a failed move in the log.
  void EngineMove(TSVMove move) override {
    static const char* const names[] = {"move First", "move Next", "move Prior", "move Last"};
    log.push_back(names[static_cast<int>(move)]);
    if (failMove) throw EDatabaseError("move failed");
  }
  bool EngineFindResult() override { return findResult; }
  bool EngineRangeEmpty() override { return rangeEmpty; }
  // The flag counts only for forward searches; a backward one is never at the end here.
  bool EngineAtEnd(bool forward) override { return atEnd && forward; }
  void BeginFind() override { log.push_back("begin find"); }
  void EndFind(bool found) override { log.push_back(found ? "found" : "not found"); }
};

// Leaves the verdict as it came. The tests only install it, and since the fake engine calls no
// callbacks, its body does not run.
const auto kAccept = [](TDataSet*, bool&) {};

// A writer on a dataset in a given state: what reaches the host, what is raised and the
// properties afterwards.
TEST(FilterPartTest, WritersReachTheEngineOnlyWhileOpenAndFiltered) {
  struct Case {
    const char* name;
    bool open;
    bool filtered;
    const char* text;
    std::function<void(TSandrovelFilter&)> write;
    const char* log;
    const char* error;
    bool filteredAfter;
    const char* textAfter;
  };
  // The log order carries the rule for a new filter: it is parsed while the old one still runs,
  // and only then is the engine switched off and on. With "bad" over "A=1" the parse throws before
  // any "engine off", so filtering is not interrupted and the second parse restores the
  // expression. The closed rows expect an empty log, without even the browse check.
  const Case cases[] = {
      {"closed: Filtered only stored", false, false, "A=1",
       [](TSandrovelFilter& f) { f.SetFiltered(true); }, "", "", true, "A=1"},
      {"closed: text only stored", false, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterText("bad"); }, "", "", true, "bad"},
      {"switching on parses and filters", true, false, "A=1",
       [](TSandrovelFilter& f) { f.SetFiltered(true); },
       "browse | parse A=1 | status 01 | engine on | First", "", true, "A=1"},
      {"switching on a text that does not parse", true, false, "bad",
       [](TSandrovelFilter& f) { f.SetFiltered(true); }, "browse | parse bad", "cannot parse bad",
       false, "bad"},
      {"switching off", true, true, "A=1", [](TSandrovelFilter& f) { f.SetFiltered(false); },
       "browse | status 00 | engine off | First", "", false, "A=1"},
      {"the same value still moves to the first record", true, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFiltered(true); }, "browse | First", "", true, "A=1"},
      {"a new text while unfiltered is only stored", true, false, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterText("B=2"); }, "browse", "", false, "B=2"},
      {"a new text while filtered replaces the filter", true, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterText("B=2"); },
       "browse | parse B=2 | engine off | status 01 | engine on | First", "", true, "B=2"},
      {"the same text changes nothing", true, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterText("A=1"); }, "browse", "", true, "A=1"},
      {"a text that does not parse leaves the previous one in force", true, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterText("bad"); }, "browse | parse bad | parse A=1",
       "cannot parse bad", true, "A=1"},
      {"new options while filtered parse again", true, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterOptions(TFilterOptions{foCaseInsensitive}); },
       "browse | parse A=1 | engine off | status 01 | engine on | First", "", true, "A=1"},
      {"the same options change nothing", true, true, "A=1",
       [](TSandrovelFilter& f) { f.SetFilterOptions({}); }, "browse", "", true, "A=1"},
      {"a handler while filtered restarts the engine's filtering", true, true, "",
       [](TSandrovelFilter& f) { f.SetOnFilterRecord(kAccept); },
       "browse | engine off | status 10 | engine on | First", "", true, ""},
      {"a handler while unfiltered is only stored", true, false, "",
       [](TSandrovelFilter& f) { f.SetOnFilterRecord(kAccept); }, "browse", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFilterHost host;
    host.open = c.open;
    host.filtered = c.filtered;
    host.text = c.text;
    TSandrovelFilter filter(host);
    // ErrorOf catches only EDatabaseError; an exception of another type escapes and fails the
    // test. An empty expected string means that nothing was raised.
    EXPECT_EQ(ErrorOf([&] { c.write(filter); }), c.error);
    EXPECT_EQ(Joined(host.log), c.log);
    EXPECT_EQ(host.filtered, c.filteredAfter);
    EXPECT_EQ(host.text, c.textAfter);
  }
}

// The first fetch after an open completes the activation once, and only while filtered.
TEST(FilterPartTest, ActivationWaitsForTheFirstFetch) {
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered);
    FakeFilterHost host;
    host.filtered = filtered;
    host.text = "A=1";
    TSandrovelFilter filter(host);
    filter.Register();
    filter.CompleteActivation();
    // The repeated call must add nothing; otherwise the filtered run would log the parse, status
    // and move twice.
    filter.CompleteActivation();
    EXPECT_EQ(Joined(host.log),
              filtered ? "procs | parse A=1 | status 01 | engine on | move First" : "procs");
  }
}

TEST(FilterPartTest, CallbacksGiveTheirVerdicts) {
  // Deliberately not an EDatabaseError: the callbacks have to contain other exceptions as well.
  const auto raise = [] { throw std::runtime_error("broken"); };
  struct Case {
    const char* name;
    bool handlerSet;
    std::function<void(bool&)> handler;
    std::function<bool()> evaluate;
    bool record;      // TestRecord's verdict
    bool expression;  // TestExpression's verdict
    int reported;
  };
  // The two callbacks treat a failure differently. A handler that raises leaves accept as it
  // stood: true if untouched, false if it had already refused. An expression that raises rejects
  // the record. When both raise, the verdicts are true and false and two failures are reported.
  const Case cases[] = {
      {"no handler, a passing expression", false, nullptr, [] { return true; }, true, true, 0},
      {"a refusing handler, a failing expression", true, [](bool& a) { a = false; },
       [] { return false; }, false, false, 0},
      {"a handler that raises keeps the verdict", true, [&](bool&) { raise(); },
       [&]() -> bool { raise(); return true; }, true, false, 2},
      {"a handler that refuses, then raises", true,
       [&](bool& a) {
         a = false;
         raise();
       },
       [] { return true; }, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFilterHost host;
    host.text = "A=1";
    host.filtered = true;
    // Wrapped only when the row has a handler. Wrapping the null one would make HasRecordHandler
    // true, and calling it would throw std::bad_function_call.
    if (c.handlerSet) host.handler = [&](TDataSet*, bool& a) { c.handler(a); };
    host.evaluate = c.evaluate;
    TSandrovelFilter filter(host);
    filter.Register();
    filter.CompleteActivation();
    const std::uint8_t image[4] = {};
    EXPECT_EQ(filter.TestRecord(image), c.record);
    EXPECT_EQ(filter.TestExpression(image), c.expression);
    EXPECT_EQ(host.reported, c.reported);
    // Checked after rows that raise too: the testing mark must be cleared on the failure path, or
    // later writers would be refused.
    EXPECT_FALSE(filter.Testing());
    EXPECT_EQ(host.log.back(), "leave");
  }
}

// Every writer and search is refused from inside a record test; the refusal goes to the
// exception sink and the record keeps its verdict.
TEST(FilterPartTest, NothingReachesTheEngineFromInsideARecordTest) {
  // Clearing the handler is the delicate call: letting it through would replace the std::function
  // whose body is still running.
  const std::function<void(TSandrovelFilter&)> calls[] = {
      [](TSandrovelFilter& f) { f.SetFiltered(false); },
      [](TSandrovelFilter& f) { f.SetFilterText("B=2"); },
      [](TSandrovelFilter& f) { f.SetFilterOptions(TFilterOptions{foNoPartialCompare}); },
      [](TSandrovelFilter& f) { f.SetOnFilterRecord(nullptr); },
      [](TSandrovelFilter& f) { f.FindRecord(true, true); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    FakeFilterHost host;
    host.filtered = true;
    host.text = "A=1";
    TSandrovelFilter filter(host);
    std::string refusal;
    host.handler = [&](TDataSet*, bool& accept) {
      // Refuses before making the forbidden call, so the false verdict below shows that the
      // refusal did not reset it.
      accept = false;
      EXPECT_TRUE(filter.Testing());
      refusal = ErrorOf([&] { calls[i](filter); });
    };
    filter.Register();
    // Drops the "procs" entry, leaving only what the record test itself logs.
    host.log.clear();
    const std::uint8_t image[4] = {};
    EXPECT_FALSE(filter.TestRecord(image));
    EXPECT_EQ(refusal, SSVFilterReentry);
    // No "browse" appears, so the refusal comes before the check that otherwise starts a writer's
    // log on an open dataset.
    EXPECT_EQ(Joined(host.log), "enter | leave");
    EXPECT_TRUE(host.filtered);
    EXPECT_EQ(host.text, "A=1");
  }
}

TEST(FilterPartTest, SearchesOfAnUnfilteredDatasetSwitchTheEngineBack) {
  struct Case {
    const char* name;
    bool filtered;
    // Restart and direction together choose the move: restart forward is First, restart backward
    // Last, otherwise Next or Prior.
    bool restart;
    bool forward;
    bool failMove;
    bool atEnd;
    const char* text;
    const char* log;
    bool found;
  };
  // The engine is switched off only if the search switched it on: with an empty text and no
  // handler the status is 00 and neither entry appears. A failed move still logs "engine off" but
  // neither "found" nor "not found".
  const Case cases[] = {
      {"FindFirst, unfiltered", false, true, true, false, false, "A=1",
       "browse | begin find | parse A=1 | status 01 | engine on | move First | engine off | found",
       true},
      {"FindNext off the end, unfiltered and nothing to filter by", false, false, true, false,
       true, "", "browse | begin find | parse  | status 00 | move Next | not found", false},
      {"FindPrior, filtered", true, false, false, false, false, "A=1",
       "browse | begin find | move Prior | found", true},
      {"FindLast that fails, unfiltered", false, true, false, true, false, "A=1",
       "browse | begin find | parse A=1 | status 01 | engine on | move Last | engine off", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFilterHost host;
    host.filtered = c.filtered;
    host.text = c.text;
    host.failMove = c.failMove;
    host.atEnd = c.atEnd;
    TSandrovelFilter filter(host);
    // Starts false because a failing search throws before the assignment, and that row expects
    // false.
    bool found = false;
    EXPECT_EQ(ErrorOf([&] { found = filter.FindRecord(c.restart, c.forward); }),
              c.failMove ? "move failed" : "");
    EXPECT_EQ(Joined(host.log), c.log);
    EXPECT_EQ(found, c.found);
    // A search of an unfiltered dataset drops the expression it parsed.
    if (!c.filtered) EXPECT_FALSE(host.expressionActive);
  }
}

}  // namespace
