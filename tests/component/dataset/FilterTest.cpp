// Filtering a dataset on a real engine table: filtered navigation and counts against an
// oracle over the same records (in both directions, from the first fetch after open),
// the Filtered, Filter, FilterOptions and OnFilterRecord writers while open, errors in
// a filter text and in a handler, FindFirst / FindNext / FindPrior / FindLast through a
// filter without filtering the dataset (and as plain moves without one), and handlers
// that try to move or change the dataset they filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "platform/core/Errors.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

namespace dataset_test {
namespace {

struct Row {
  int Id;
  std::optional<std::string> Name;
  std::optional<int> Qty;
};

// Names chosen for the wildcard and case rules: "sm" as a prefix in several letter
// cases, "sm*" itself, a quote, and nulls.
const std::vector<Row> kRows = {
    {1, "Smith", 7},  {2, "SMALL", 3},   {3, "small", 9},      {4, "smoke", std::nullopt},
    {5, "Jones", 12}, {6, "sm*", 6},     {7, std::nullopt, 8}, {8, "O'Brien", 5},
    {9, "Sm", 2},     {10, "smart", 20}, {11, "Adams", 6},     {12, "smith", std::nullopt},
};

bool StartsWith(const std::optional<std::string>& s, const std::string& p) {
  return s && s->compare(0, p.size(), p) == 0;
}
bool StartsWithNoCase(const std::optional<std::string>& s, const std::string& p) {
  if (!s || s->size() < p.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>((*s)[i])) != std::toupper(static_cast<unsigned char>(p[i]))) {
      return false;
    }
  }
  return true;
}
// Null sorts below every value under the filter's comparisons.
bool QtyAbove(const Row& r, int n) { return r.Qty && *r.Qty > n; }

class FilterTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    path_ = dir_ / "stock.svi";
    ASSERT_EQ(CreateTable(path_, {{"Id", 'I'}, {"Name", 'S', 20}, {"Qty", 'I'}}, {{"", {0}}}), "");
    TestSandrovel fill;
    fill.SetTableName(path_);
    fill.Open();
    for (const Row& r : kRows) {
      fill.AppendRecord({Variant(r.Id), r.Name ? Variant(*r.Name) : Variant::Null(),
                         r.Qty ? Variant(*r.Qty) : Variant::Null()});
    }
    fill.Close();
    ds_ = std::make_unique<TestSandrovel>();
    ds_->SetTableName(path_);
  }

  int Id() { return ds_->FieldByName("Id")->AsInteger(); }
  std::vector<int> Forward() {
    std::vector<int> ids;
    for (ds_->First(); !ds_->Eof(); ds_->Next()) ids.push_back(Id());
    return ids;
  }
  std::vector<int> Backward() {
    std::vector<int> ids;
    for (ds_->Last(); !ds_->Bof(); ds_->Prior()) ids.insert(ids.begin(), Id());
    return ids;
  }
  static std::vector<int> Oracle(const std::function<bool(const Row&)>& pass) {
    std::vector<int> ids;
    for (const Row& r : kRows) {
      if (pass(r)) ids.push_back(r.Id);
    }
    return ids;
  }

  std::string path_;
  std::unique_ptr<TestSandrovel> ds_;
};

struct FilterCase {
  const char* Text;
  TFilterOptions Options;
  std::function<bool(const Row&)> Pass;
};

TEST_F(FilterTest, FilteredNavigationAndCountAgreeWithTheOracle) {
  const std::vector<FilterCase> cases = {
      {"Qty > 5", {}, [](const Row& r) { return QtyAbove(r, 5); }},
      {"Qty > 5 AND Name = 'sm*'", {}, [](const Row& r) { return QtyAbove(r, 5) && StartsWith(r.Name, "sm"); }},
      {"Qty > 5 AND Name = 'sm*'", {foCaseInsensitive},
       [](const Row& r) { return QtyAbove(r, 5) && StartsWithNoCase(r.Name, "sm"); }},
      {"Name = 'sm*'", {foNoPartialCompare}, [](const Row& r) { return r.Name == "sm*"; }},
      {"Name = 'sm*'", {foCaseInsensitive, foNoPartialCompare},
       [](const Row& r) { return StartsWithNoCase(r.Name, "sm") && r.Name->size() == 2; }},
      {"NOT Qty = 6 AND Qty <> NULL", {}, [](const Row& r) { return r.Qty && *r.Qty != 6; }},
      {"Name = NULL OR Qty = NULL", {}, [](const Row& r) { return !r.Name || !r.Qty; }},
      {"Qty < 3", {}, [](const Row& r) { return !r.Qty || *r.Qty < 3; }},
      {"Name = 'O''Brien'", {}, [](const Row& r) { return r.Name == "O'Brien"; }},
      {"Qty > 100", {}, [](const Row&) { return false; }},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.Text);
    ds_->SetFilterText(c.Text);
    ds_->SetFilterOptions(c.Options);
    ds_->SetFiltered(true);
    ds_->Open();  // filtering starts with the first fetch
    const std::vector<int> expected = Oracle(c.Pass);
    EXPECT_EQ(Forward(), expected);
    EXPECT_EQ(Backward(), expected);
    EXPECT_EQ(ds_->RecordCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(ds_->IsEmpty(), expected.empty());
    ds_->Close();
  }
  EXPECT_TRUE(sunk_.empty());
}

// Inserts, edits and deletes through a filtered dataset: the records it shows and its
// count follow the changes (records edited out of the filter leave it, new records
// that fail it never show).
TEST_F(FilterTest, ChangesWhileFilteredAgreeWithTheOracle) {
  std::map<int, Row> rows;
  for (const Row& r : kRows) rows[r.Id] = r;
  const auto pass = [](const Row& r) { return QtyAbove(r, 5) && StartsWithNoCase(r.Name, "sm"); };
  const auto expected = [&] {
    std::vector<int> ids;
    for (const auto& [id, r] : rows) {
      if (pass(r)) ids.push_back(id);
    }
    return ids;
  };
  ds_->SetFilterText("Qty > 5 AND Name = 'sm*'");
  ds_->SetFilterOptions({foCaseInsensitive});
  ds_->SetFiltered(true);
  ds_->Open();
  std::mt19937 random(12);
  int nextId = 100;
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(random() % 3);
    const int qty = static_cast<int>(random() % 10);
    const std::string name = random() % 2 == 0 ? "sMx" : "other";
    if (op == 0) {
      ds_->AppendRecord({Variant(nextId), Variant(name), Variant(qty)});
      rows[nextId] = Row{nextId, name, qty};
      ++nextId;
    } else if (!ds_->IsEmpty()) {
      const std::vector<int> shown = Forward();
      ds_->First();
      ds_->MoveBy(static_cast<int>(random() % shown.size()));
      const int id = Id();
      if (op == 1) {
        ds_->Edit();
        ds_->FieldByName("Qty")->SetAsInteger(qty);
        ds_->Post();
        rows[id].Qty = qty;
      } else {
        ds_->Delete();
        rows.erase(id);
      }
    }
    ASSERT_EQ(Forward(), expected());
    ASSERT_EQ(ds_->RecordCount(), static_cast<int>(expected().size()));
  }
  EXPECT_TRUE(sunk_.empty());
}

TEST_F(FilterTest, WritersWhileOpenRefilterFromTheFirstRecord) {
  const std::vector<int> all = Oracle([](const Row&) { return true; });
  ds_->Open();
  ds_->Last();
  ds_->SetFiltered(true);  // no text, no handler: nothing is filtered out
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(Forward(), all);

  ds_->SetFilterText("Name = 'sm*'");  // a new text takes effect at once while filtered
  EXPECT_EQ(Id(), 3);
  EXPECT_EQ(Forward(), Oracle([](const Row& r) { return StartsWith(r.Name, "sm"); }));

  ds_->Last();
  ds_->SetFilterOptions({foCaseInsensitive});
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(Forward(), Oracle([](const Row& r) { return StartsWithNoCase(r.Name, "sm"); }));

  ds_->SetFiltered(false);
  EXPECT_EQ(Forward(), all);
  EXPECT_EQ(ds_->RecordCount(), static_cast<int>(all.size()));
  ds_->SetFilterText("Qty > 8");  // not filtered: only stored
  EXPECT_EQ(Forward(), all);
  ds_->SetFiltered(true);
  EXPECT_EQ(Forward(), Oracle([](const Row& r) { return QtyAbove(r, 8); }));
  ds_->SetFilterText("");
  EXPECT_EQ(Forward(), all);
  EXPECT_TRUE(sunk_.empty());
}

TEST_F(FilterTest, BadTextsChangeNothing) {
  const std::vector<int> all = Oracle([](const Row&) { return true; });
  ds_->Open();
  ds_->SetFilterText("5 < Qty");
  EXPECT_THROW(ds_->FindFirst(), EDatabaseError);
  EXPECT_THROW(ds_->SetFiltered(true), EDatabaseError);
  EXPECT_FALSE(ds_->Filtered());
  EXPECT_EQ(Forward(), all);

  ds_->SetFilterText("Qty > 8");
  ds_->SetFiltered(true);
  const std::vector<int> above8 = Oracle([](const Row& r) { return QtyAbove(r, 8); });
  const std::vector<std::string> bads = {"Qty >",     "Nope = 1",    "Qty = 'x'",
                                         "Qty AND 1", "Name > NULL", std::string("Qty > 1\0", 8)};
  for (const std::string& bad : bads) {
    SCOPED_TRACE(bad);
    EXPECT_ANY_THROW(ds_->SetFilterText(bad));
    EXPECT_EQ(ds_->Filter(), "Qty > 8");
    EXPECT_EQ(Forward(), above8);  // the previous filter is still in force
  }
  ds_->Close();

  // A text that does not parse at the first fetch fails the open's fetch, every time.
  ds_->SetFilterText("Qty >");
  EXPECT_THROW(ds_->Open(), ESandrovelError);
  EXPECT_FALSE(ds_->Active());
  EXPECT_THROW(ds_->Open(), ESandrovelError);
  EXPECT_TRUE(sunk_.empty());
}

TEST_F(FilterTest, HandlerIsAskedOnEveryVisitAndItsErrorsKeepTheRecord) {
  int visits = 0;
  ds_->SetOnFilterRecord([&](TDataSet* d, bool& accept) {
    ++visits;
    accept = d->FieldByName("Id")->AsInteger() % 2 == 0;
  });
  ds_->SetFilterText("Qty > 5");
  ds_->SetFiltered(true);
  ds_->Open();
  const std::vector<int> expected = Oracle([](const Row& r) { return QtyAbove(r, 5) && r.Id % 2 == 0; });
  EXPECT_EQ(Forward(), expected);
  visits = 0;
  EXPECT_EQ(Forward(), expected);
  EXPECT_GT(visits, 0);  // asked again: the handler's verdict is never kept

  // Replacing the handler while open re-filters at once.
  ds_->SetOnFilterRecord([](TDataSet* d, bool& accept) {
    if (d->FieldByName("Id")->AsInteger() == 3) throw EDatabaseError("handler failed");
    accept = true;
  });
  EXPECT_EQ(Forward(), Oracle([](const Row& r) { return QtyAbove(r, 5); }));  // 3 kept
  ASSERT_FALSE(sunk_.empty());
  for (const std::string& m : sunk_) EXPECT_EQ(m, "handler failed");

  ds_->SetOnFilterRecord(nullptr);
  sunk_.clear();
  EXPECT_EQ(Forward(), Oracle([](const Row& r) { return QtyAbove(r, 5); }));
  EXPECT_TRUE(sunk_.empty());
}

// A record whose test fails (a stored date that is no date) does not pass; the error
// is shown once, and the next record is tested as usual.
TEST_F(FilterTest, ExpressionErrorShowsAndFailsTheRecord) {
  const std::string stamps = dir_ / "stamps.svi";
  ASSERT_EQ(CreateTable(stamps, {{"Id", 'I'}, {"Stamp", 'D'}}, {{"", {0}}}), "");
  TestSandrovel ds;
  ds.SetTableName(stamps);
  ds.SetFilterText("Stamp <> NULL");
  ds.SetFiltered(true);
  ds.Open();
  std::int32_t offset = 0;
  std::int32_t size = 0;
  char letter = 0;
  DLL_FieldInfo(ds.EngineHandle(), 1, &offset, &size, &letter);
  std::vector<std::uint8_t> image(ds.GetRecordSize(), 0);
  image[1] = 1;
  for (const double days : {std::nan(""), 45000.5}) {
    std::memcpy(image.data() + offset, &days, 8);
    sunk_.clear();
    const bool passed = ds.RecordExprFilter(image.data());
    EXPECT_EQ(passed, !std::isnan(days));
    EXPECT_EQ(sunk_.size(), std::isnan(days) ? 1u : 0u);
  }
  EXPECT_EQ(ds.State(), dsBrowse);  // the filter state ends with the test
}

TEST_F(FilterTest, FindMovesThroughTheFilterWithoutFilteringTheDataset) {
  ds_->Open();
  ds_->SetFilterText("Qty > 5 AND Name = 'sm*'");  // ids 3, 6, 10
  int afterScroll = 0;
  ds_->AfterScroll = [&](TDataSet*) { ++afterScroll; };

  struct Step {
    bool (TDataSet::*Find)();
    bool Found;
    int Id;
  };
  const std::vector<Step> steps = {
      {&TDataSet::FindFirst, true, 3}, {&TDataSet::FindNext, true, 6},  {&TDataSet::FindNext, true, 10},
      {&TDataSet::FindNext, false, 10}, {&TDataSet::FindPrior, true, 6}, {&TDataSet::FindLast, true, 10},
      {&TDataSet::FindPrior, true, 6}, {&TDataSet::FindPrior, true, 3}, {&TDataSet::FindPrior, false, 3},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    afterScroll = 0;
    EXPECT_EQ((ds_.get()->*steps[i].Find)(), steps[i].Found);
    EXPECT_EQ(ds_->Found(), steps[i].Found);
    EXPECT_EQ(Id(), steps[i].Id);
    EXPECT_EQ(afterScroll, steps[i].Found ? 1 : 0);
    EXPECT_FALSE(ds_->Filtered());
  }
  // Still unfiltered: the plain moves see every record.
  ds_->Next();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(ds_->RecordCount(), static_cast<int>(kRows.size()));

  ds_->SetFilterText("Qty > 100");
  ds_->First();
  EXPECT_FALSE(ds_->FindNext());
  EXPECT_EQ(Id(), 1);

  // On a filtered dataset the finds are the filtered moves.
  ds_->SetFilterText("Qty > 5 AND Name = 'sm*'");
  ds_->SetFiltered(true);
  EXPECT_EQ(Id(), 3);
  EXPECT_TRUE(ds_->FindNext());
  EXPECT_EQ(Id(), 6);
  EXPECT_TRUE(ds_->FindLast());
  EXPECT_EQ(Id(), 10);
  EXPECT_FALSE(ds_->FindNext());
  EXPECT_EQ(Id(), 10);
  EXPECT_TRUE(ds_->Filtered());
  EXPECT_EQ(ds_->RecordCount(), 3);
  EXPECT_TRUE(sunk_.empty());
}

// Without a text and a handler the finds are the plain moves, and their result is
// whether a record was reached, whatever an earlier filtered move found.
TEST_F(FilterTest, FindWithoutAFilterIsAPlainMove) {
  ds_->Open();
  ds_->SetFilterText("Qty > 100");
  EXPECT_FALSE(ds_->FindFirst());  // leaves the engine's last filtered result false
  ds_->SetFilterText("");
  EXPECT_TRUE(ds_->FindFirst());
  EXPECT_EQ(Id(), 1);
  for (std::size_t i = 1; i < kRows.size(); ++i) {
    ASSERT_TRUE(ds_->FindNext());
    EXPECT_EQ(Id(), kRows[i].Id);
  }
  EXPECT_FALSE(ds_->FindNext());
  EXPECT_EQ(Id(), 12);
  EXPECT_TRUE(ds_->FindPrior());
  EXPECT_EQ(Id(), 11);
  EXPECT_TRUE(ds_->FindLast());
  EXPECT_EQ(Id(), 12);
  ds_->First();
  EXPECT_FALSE(ds_->FindPrior());
  EXPECT_EQ(Id(), 1);
}

TEST_F(FilterTest, FindOnAnEmptyTableReachesNothing) {
  ds_->Open();
  ds_->EmptyTable();
  EXPECT_FALSE(ds_->FindFirst());
  EXPECT_FALSE(ds_->FindLast());
  EXPECT_TRUE(ds_->IsEmpty());
}

// A handler that moves or changes the dataset it is filtering, or asks its engine
// anything, is refused; the move it interrupted goes on undisturbed.
TEST_F(FilterTest, HandlerCannotMoveOrChangeItsDataset) {
  using Action = std::function<void(TDataSet*)>;
  const std::vector<std::pair<const char*, Action>> actions = {
      {"First", [](TDataSet* d) { d->First(); }},
      {"Last", [](TDataSet* d) { d->Last(); }},
      {"Next", [](TDataSet* d) { d->Next(); }},
      {"Edit", [](TDataSet* d) { d->Edit(); }},
      {"Delete", [](TDataSet* d) { d->Delete(); }},
      {"Append", [](TDataSet* d) { d->AppendRecord({Variant(99)}); }},
      {"Filtered", [](TDataSet* d) { d->SetFiltered(false); }},
      {"Filter", [](TDataSet* d) { d->SetFilterText("Qty > 1"); }},
      {"FindNext", [](TDataSet* d) { d->FindNext(); }},
      {"Close", [](TDataSet* d) { d->Close(); }},
      // Questions to the engine on the handle it is filtering with.
      {"RecordCount", [](TDataSet* d) { d->RecordCount(); }},
      {"Locate", [](TDataSet* d) { d->Locate("Id", Variant(5), {}); }},
      {"Lookup", [](TDataSet* d) { d->Lookup("Id", Variant(5), "Name"); }},
      {"GetBookmark", [](TDataSet* d) { d->FreeBookmark(d->GetBookmark()); }},
      {"FindKey", [](TDataSet* d) { static_cast<TSandrovel*>(d)->FindKey({"5"}); }},
  };
  for (const auto& [name, action] : actions) {
    SCOPED_TRACE(name);
    sunk_.clear();
    ds_->SetOnFilterRecord([&](TDataSet* d, bool& accept) {
      accept = d->FieldByName("Qty")->AsInteger() > 5;
      action(d);
    });
    ds_->SetFiltered(true);
    ds_->Open();
    EXPECT_EQ(Forward(), Oracle([](const Row& r) { return QtyAbove(r, 5); }));
    EXPECT_EQ(ds_->State(), dsBrowse);
    // Refused with the one text, before any other check (an empty window included).
    EXPECT_FALSE(sunk_.empty());
    for (const std::string& m : sunk_) EXPECT_EQ(m, SSVFilterReentry);
    ds_->Close();
    ds_->SetOnFilterRecord(nullptr);
  }
  TestSandrovel check;
  check.SetTableName(path_);
  check.Open();
  EXPECT_EQ(check.RecordCount(), static_cast<int>(kRows.size()));
}

}  // namespace
}  // namespace dataset_test
