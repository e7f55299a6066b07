// Indexes, key searches and ranges of a dataset on a real engine table: listing and
// choosing indexes (also a name kept while loading and applied after the open), the
// index definitions, the queries on a closed dataset, FindKey and FindNearest on one-
// and two-field indexes, null key words, keys shorter than the index (in a range and
// under a filter), ranges and their cancelling.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "platform/core/StringList.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Field.h"

namespace dataset_test {
namespace {

using Keys = std::vector<std::string>;

class IndexSearchTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    path_ = dir_ / "people.svi";
    ASSERT_EQ(CreateTable(path_, {{"Id", 'I'}, {"Name", 'S', 20}, {"City", 'S', 20}},
                          {{"", {0}}, {"ByName", {1}}, {"ByCityName", {2, 1}}}),
              "");
    ds_ = OpenDataset(path_);
    const char* rows[][2] = {{"Cleo", "Oslo"}, {"Abe", "Rome"}, {"Dana", "Oslo"},
                             {"Bert", ""},     {"Eve", "Rome"}, {"Finn", "Oslo"}};
    int id = 1;
    for (const auto& row : rows) {
      ds_->AppendRecord(
          {Variant(id++), Variant(row[0]), *row[1] ? Variant(row[1]) : Variant::Null()});
    }
    ds_->First();
    ds_->BeforeScroll = [this](TDataSet*) { ++scrolls_; };
    ds_->AfterScroll = [this](TDataSet*) { ++scrolls_; };
  }

  int Id() { return ds_->FieldByName("Id")->AsInteger(); }
  std::string Name() { return ds_->FieldByName("Name")->AsString(); }
  // The names from the first record to the last (scroll events not counted).
  std::vector<std::string> Names() {
    const int before = scrolls_;
    std::vector<std::string> names;
    for (ds_->First(); !ds_->Eof(); ds_->Next()) names.push_back(Name());
    scrolls_ = before;
    return names;
  }

  std::string path_;
  std::unique_ptr<TestSandrovel> ds_;
  int scrolls_ = 0;
};

TEST_F(IndexSearchTest, IndexesAreListedChosenAndDescribed) {
  TStringList names;
  names.Add("left over");
  ds_->ListIndexNames(names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "ByName");
  EXPECT_EQ(names[2], "ByCityName");
  EXPECT_EQ(ds_->getIndexCount(), 3);
  EXPECT_EQ(ds_->GetIndexName(), "");

  ds_->Next();
  ds_->SetIndexName("ByCityName");
  EXPECT_EQ(ds_->GetIndexName(), "ByCityName");
  EXPECT_EQ(ds_->getIndexFieldCount(), 2);
  EXPECT_EQ(ds_->getIndexFields(), "City;Name;");
  EXPECT_EQ(Name(), "Bert");  // moved to the first record of the new order (null city first)
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bert", "Cleo", "Dana", "Finn", "Abe", "Eve"}));

  ds_->SetIndexName("");  // the primary index of a table made with an unnamed index 0
  EXPECT_EQ(ds_->getIndexFields(), "Id;");
  EXPECT_EQ(Id(), 1);

  ds_->UpdateIndexDefs();
  const TIndexDefs& defs = ds_->IndexDefs();
  ASSERT_EQ(defs.Count(), 3);
  EXPECT_EQ(defs[2].Name(), "ByCityName");
  EXPECT_EQ(defs[2].Fields(), "City;Name");
  EXPECT_TRUE(defs[0].Options().Contains(ixPrimary));
  EXPECT_FALSE(defs[1].Options().Contains(ixPrimary));
}

TEST_F(IndexSearchTest, UnknownIndexNameIsRefusedAndShownInTheDesigner) {
  ds_->SetIndexName("ByName");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds_->SetIndexName("byname"); }),
            "Index name byname not found.");
  EXPECT_EQ(ds_->GetIndexName(), "ByName");
  ds_->SetDesigning(true);
  ds_->SetIndexName("Nope");  // shown, not raised
  ASSERT_EQ(sunk_.size(), 1u);
  EXPECT_EQ(sunk_[0], "Index name Nope not found.");
  EXPECT_EQ(ds_->GetIndexName(), "ByName");
}

TEST_F(IndexSearchTest, ClosedDatasetAnswersEmptyOrRefuses) {
  ds_->UpdateIndexDefs();
  ds_->Close();
  TStringList names;
  names.Add("left over");
  ds_->ListIndexNames(names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(ds_->GetIndexName(), "");
  ds_->UpdateIndexDefs();
  EXPECT_EQ(ds_->IndexDefs().Count(), 0);
  const std::vector<std::function<void()>> refused = {
      [&] { ds_->getIndexCount(); },          [&] { ds_->getIndexFieldCount(); },
      [&] { ds_->getIndexFields(); },         [&] { ds_->CheckRange(); },
      [&] { ds_->FindKey({"1"}); },           [&] { ds_->FindNearest({"1"}); },
      [&] { ds_->setRange({"1"}, {"2"}); },   [&] { ds_->CancelRange(); },
      [&] { ds_->SetIndexName("ByName"); },   [&] { ds_->Locate("Id", Variant(1), {}); },
      [&] { ds_->Lookup("Id", Variant(1), "Name"); }};
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(MessageOf<EDatabaseError>(refused[i]), SDataSetClosed) << "case " << i;
  }
}

TEST_F(IndexSearchTest, IndexNameGivenWhileLoadingIsAppliedAfterTheOpen) {
  ds_->Close();
  TSandrovel loaded;
  loaded.BeginLoading();
  loaded.SetTableName(path_);
  loaded.SetActive(true);
  loaded.SetIndexName("ByName");
  EXPECT_FALSE(loaded.Active());
  loaded.Loaded();
  ASSERT_TRUE(loaded.Active());
  EXPECT_EQ(loaded.GetIndexName(), "ByName");
  EXPECT_EQ(loaded.FieldByName("Name")->AsString(), "Abe");

  // Stored closed: the name waits for the open; a name the table lacks fails that open
  // once.
  loaded.Close();
  for (const char* name : {"ByCityName", "Nope"}) {
    TSandrovel closed;
    closed.BeginLoading();
    closed.SetTableName(path_);
    closed.SetIndexName(name);
    closed.Loaded();
    EXPECT_FALSE(closed.Active());
    if (std::string(name) == "Nope") {
      EXPECT_EQ(MessageOf<EDatabaseError>([&] { closed.Open(); }), "Index name Nope not found.");
      EXPECT_FALSE(closed.Active());
    }
    closed.Open();
    EXPECT_EQ(closed.GetIndexName(), std::string(name) == "Nope" ? "" : name);
    EXPECT_EQ(closed.FieldByName("Name")->AsString(),
              std::string(name) == "Nope" ? "Cleo" : "Bert");
  }
}

TEST_F(IndexSearchTest, FindKeyMovesOnlyToAnEqualKey) {
  ds_->SetIndexName("ByCityName");
  ds_->Next();
  scrolls_ = 0;
  EXPECT_TRUE(ds_->FindKey({"Rome", "Eve"}));
  EXPECT_EQ(Id(), 5);
  EXPECT_TRUE(ds_->FindKey({"NULL", "Bert"}));  // the null word matches the missing city
  EXPECT_EQ(Name(), "Bert");
  EXPECT_TRUE(ds_->FindKey({"Oslo", "Cleo"}));
  ds_->Next();
  EXPECT_EQ(Name(), "Dana");  // the window follows the found record
  EXPECT_FALSE(ds_->FindKey({"Rome", "Zed"}));
  EXPECT_EQ(Name(), "Dana");  // unchanged
  EXPECT_FALSE(ds_->FindKey({"null", "Bert"}));  // lower case is a value, not the null word
  EXPECT_EQ(Name(), "Dana");
  EXPECT_EQ(scrolls_, 2);  // only the Next
  ds_->Next();
  EXPECT_EQ(Name(), "Finn");
}

// Fewer values than the index has fields: the missing fields match anything, and the
// search finds the first record of the range (passing the filter) with those leading
// values. Order on ByCityName: Bert (no city); Cleo, Dana, Finn (Oslo); Abe, Eve (Rome).
TEST_F(IndexSearchTest, ShortKeyFindsTheFirstRecordWithThoseLeadingValues) {
  struct Case {
    const char* What;
    Keys Key;
    const char* Found;  // null: not found, the dataset stays where it was
  };
  const Case whole[] = {
      {"first of several", {"Oslo"}, "Cleo"},
      {"first of the last group", {"Rome"}, "Abe"},
      {"the null word", {"NULL"}, "Bert"},
      {"the empty text", {""}, "Bert"},
      {"no such city", {"Paris"}, nullptr},
      {"below every city", {"Aachen"}, nullptr},
      {"above every city", {"Zurich"}, nullptr},
      {"case counts", {"oslo"}, nullptr},
      {"a prefix of a value is no value", {"Osl"}, nullptr},
      {"no values at all", {}, "Bert"},
      {"every field", {"Oslo", "Finn"}, "Finn"},
      {"every field, no match", {"Oslo", "Eve"}, nullptr},
  };
  // The range runs from Dana to Abe; Cleo is outside it.
  const Case ranged[] = {
      {"first inside the range", {"Oslo"}, "Dana"},
      {"last group", {"Rome"}, "Abe"},
      {"a record outside the range", {"NULL"}, nullptr},
      {"every field outside the range", {"Oslo", "Cleo"}, nullptr},
  };
  // The handler hides Cleo and Abe.
  const Case filtered[] = {
      {"first that passes", {"Oslo"}, "Dana"},
      {"the group's only visible record", {"Rome"}, "Eve"},
      {"nothing visible in the group", {"Paris"}, nullptr},
  };
  ds_->SetIndexName("ByCityName");
  const auto run = [&](const char* setting, const auto& cases, const char* start) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(setting) + ": " + c.What);
      ds_->First();
      while (Name() != start) ds_->Next();
      scrolls_ = 0;
      const bool found = ds_->FindKey(c.Key);
      EXPECT_EQ(found, c.Found != nullptr);
      EXPECT_EQ(Name(), c.Found != nullptr ? c.Found : start);
      EXPECT_EQ(scrolls_, 0);
      // The window and the engine agree on the record: a step on and back returns to it.
      const std::string at = Name();
      ds_->Next();
      if (!ds_->Eof()) ds_->Prior();
      EXPECT_EQ(Name(), at);
    }
  };
  run("whole index", whole, "Dana");
  ds_->setRange({"Oslo", "D"}, {"Rome", "Abe"});
  run("range", ranged, "Finn");
  ds_->CancelRange();
  ds_->SetOnFilterRecord([](TDataSet* d, bool& accept) {
    const std::string name = d->FieldByName("Name")->AsString();
    accept = name != "Cleo" && name != "Abe";
  });
  ds_->SetFiltered(true);
  run("filter", filtered, "Finn");
  EXPECT_TRUE(sunk_.empty());
}

// After a short key that matches nothing the dataset moves on from where it stood.
TEST_F(IndexSearchTest, MissedShortKeyLeavesTheWindowWhereItWas) {
  ds_->SetIndexName("ByCityName");
  ds_->First();
  ds_->Next();
  ds_->Next();
  ASSERT_EQ(Name(), "Dana");
  EXPECT_FALSE(ds_->FindKey({"Paris"}));  // nearest would be Abe
  ds_->Next();
  EXPECT_EQ(Name(), "Finn");
  EXPECT_FALSE(ds_->FindKey({"Aachen"}));
  ds_->Prior();
  EXPECT_EQ(Name(), "Dana");
}

TEST_F(IndexSearchTest, FindNearestTakesTheNextKeyOrTheLast) {
  ds_->SetIndexName("ByName");
  scrolls_ = 0;
  struct Case {
    Keys Key;
    std::string Name;
  } cases[] = {{{"C"}, "Cleo"}, {{"Dana"}, "Dana"}, {{"Zz"}, "Finn"}, {{"A"}, "Abe"}};
  for (const Case& c : cases) {
    ds_->FindNearest(c.Key);
    EXPECT_EQ(Name(), c.Name) << c.Key[0];
  }
  ds_->Prior();
  EXPECT_EQ(Name(), "Abe");
  EXPECT_EQ(scrolls_, 2);
}

TEST_F(IndexSearchTest, KeyTooLongOrNotConvertingIsRefused) {
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds_->FindKey({std::string(256, 'x')}); }),
            SSVKeyTooLong);
  EXPECT_EQ(MessageOf<ESandrovelError>([&] { ds_->FindKey({"abc"}); }),
            "Unable to convert array to field values");
  EXPECT_EQ(Id(), 1);
}

TEST_F(IndexSearchTest, RangesLimitTheRecordsUntilCancelledOrTheIndexChanges) {
  ds_->SetIndexName("ByCityName");
  ds_->Last();
  ds_->setRange({"Oslo"}, {"Oslo"});
  EXPECT_EQ(Name(), "Cleo");
  EXPECT_FALSE(ds_->CheckRange());
  EXPECT_EQ(ds_->RecordCount(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cleo", "Dana", "Finn"}));
  EXPECT_FALSE(ds_->FindKey({"Rome", "Abe"}));  // outside the range
  EXPECT_TRUE(ds_->FindKey({"Oslo", "Finn"}));

  ds_->setRange({"Oslo", "D"}, {"Rome", "Abe"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Dana", "Finn", "Abe"}));

  ds_->setRange({"Rome"}, {"Oslo"});  // start above end: empty
  EXPECT_TRUE(ds_->IsEmpty());
  EXPECT_TRUE(ds_->CheckRange());
  EXPECT_EQ(ds_->RecordCount(), 0);

  ds_->setRange({"Null"}, {"Null"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bert"}));

  ds_->CancelRange();
  EXPECT_EQ(ds_->RecordCount(), 6);
  EXPECT_EQ(Name(), "Bert");

  ds_->setRange({"Rome"}, {"Rome"});
  ds_->SetIndexName("ByName");
  EXPECT_EQ(ds_->RecordCount(), 6);
}

}  // namespace
}  // namespace dataset_test
