// Tests of filtering and searching through the layer on the in-memory dataset: a
// record filter limits navigation and the record count and re-reads from the first
// record when it changes; FindFirst/FindNext/FindPrior/FindLast search through the
// handler without filtering; a filter handler cannot move, change or close the
// dataset it tests a record for; lookup fields take their values from another dataset
// or from the same one, also through a handler; a failure inside a calculated-fields
// handler reaches the caller.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestTable.h"
#include "platform/db/DBConsts.h"

namespace {

std::vector<int> AllIds(TestTable& t) {
  std::vector<int> ids;
  for (t.ds.First(); !t.ds.Eof(); t.ds.Next()) ids.push_back(t.Id());
  return ids;
}

TEST(SearchTest, RecordFilterLimitsNavigation) {
  TestTable t(10);
  t.ds.SetOnFilterRecord([&t](TDataSet*, bool& accept) { accept = t.id->AsInteger() % 3 == 0; });
  t.ds.MoveBy(4);
  t.ds.SetFiltered(true);
  EXPECT_EQ(t.Id(), 3);  // moved to the first passing record
  EXPECT_EQ(t.ds.RecordCount(), 3);
  EXPECT_EQ(AllIds(t), (std::vector<int>{3, 6, 9}));
  t.ds.SetOnFilterRecord([&t](TDataSet*, bool& accept) { accept = t.id->AsInteger() > 8; });
  EXPECT_EQ(t.Id(), 9);
  t.ds.SetFiltered(false);
  EXPECT_EQ(t.Id(), 1);
  EXPECT_EQ(t.ds.RecordCount(), 10);
}

TEST(SearchTest, FindThroughTheHandlerWithoutFiltering) {
  TestTable t(10);
  t.ds.SetOnFilterRecord([&t](TDataSet*, bool& accept) { accept = t.active->AsBoolean(); });
  int scrolls = 0;
  t.ds.AfterScroll = [&](TDataSet*) { ++scrolls; };
  EXPECT_TRUE(t.ds.FindFirst());
  EXPECT_EQ(t.Id(), 2);
  EXPECT_TRUE(t.ds.FindNext());
  EXPECT_EQ(t.Id(), 4);
  EXPECT_TRUE(t.ds.FindLast());
  EXPECT_EQ(t.Id(), 10);
  EXPECT_TRUE(t.ds.FindPrior());
  EXPECT_EQ(t.Id(), 8);
  EXPECT_EQ(scrolls, 4);
  EXPECT_FALSE(t.ds.Filtered());
  EXPECT_EQ(t.ds.RecordCount(), 10);
  t.ds.Last();
  scrolls = 0;
  EXPECT_FALSE(t.ds.FindNext());
  EXPECT_FALSE(t.ds.Found());
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(t.Id(), 10);
}

// Each operation is tried once, from the handler's first test, while the dataset fills
// its window: it is refused before anything changes, and the move under way ends as if
// it had not been tried.
TEST(SearchTest, FilterHandlerCannotMoveChangeOrCloseItsDataSet) {
  using Action = std::function<void(TDataSet&)>;
  const std::vector<std::pair<const char*, Action>> actions = {
      {"First", [](TDataSet& d) { d.First(); }},
      {"Last", [](TDataSet& d) { d.Last(); }},
      {"Next", [](TDataSet& d) { d.Next(); }},
      {"MoveBy", [](TDataSet& d) { d.MoveBy(-2); }},
      {"Refresh", [](TDataSet& d) { d.Refresh(); }},
      {"Edit", [](TDataSet& d) { d.Edit(); }},
      {"Insert", [](TDataSet& d) { d.Insert(); }},
      {"Append", [](TDataSet& d) { d.Append(); }},
      {"AppendRecord", [](TDataSet& d) { d.AppendRecord({Variant(99)}); }},
      {"Post", [](TDataSet& d) { d.Post(); }},
      {"Delete", [](TDataSet& d) { d.Delete(); }},
      {"Close", [](TDataSet& d) { d.Close(); }},
      {"Filtered", [](TDataSet& d) { d.SetFiltered(false); }},
  };
  const std::string refusal = std::string("People: ") + SDataSetFiltering;
  for (const auto& [name, action] : actions) {
    SCOPED_TRACE(name);
    TestTable t(6);
    t.ds.MoveBy(3);
    std::vector<std::string> said;
    bool tried = false;
    t.ds.SetOnFilterRecord([&](TDataSet* d, bool& accept) {
      accept = t.id->AsInteger() % 2 == 0;
      if (tried) return;
      tried = true;
      try {
        action(*d);
      } catch (const EDatabaseError& e) {
        said.push_back(e.Message());
      }
    });
    t.ds.SetFiltered(true);
    EXPECT_EQ(said, std::vector<std::string>{refusal});
    EXPECT_EQ(t.ds.State(), dsBrowse);
    EXPECT_EQ(t.Id(), 2);
    EXPECT_EQ(AllIds(t), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(t.ds.RowCount(), 6);
  }
}

TEST(SearchTest, LookupFieldsReadAnotherDataSet) {
  MemDataSet names;
  names.AddColumn("Code", ftInteger);
  names.AddColumn("Label", ftString, 10);
  names.Open();
  names.AppendRecord({Variant(2), Variant("two")});
  names.AppendRecord({Variant(3), Variant("three")});

  MemDataSet ds;
  ds.AddColumn("ID", ftInteger);
  TIntegerField* id = AddField<TIntegerField>(ds, "ID");
  auto* label = new TStringField(&ds);
  label->SetSize(10);
  label->SetFieldName("Label");
  label->SetFieldKind(fkLookup);
  label->SetLookupDataSet(&names);
  label->SetKeyFields("ID");
  label->SetLookupKeyFields("Code");
  label->SetLookupResultField("Label");
  label->SetDataSet(&ds);
  ds.Open();
  for (int i = 1; i <= 3; ++i) ds.AppendRecord({Variant(i)});
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    seen.push_back(label->IsNull() ? "null" : label->AsString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"null", "two", "three"}));
  EXPECT_EQ(id->AsInteger(), 3);
  names.Close();
  ds.First();
  EXPECT_TRUE(label->IsNull());  // the lookup source is closed
}

// A record's calculated values that come from another record of the same dataset: the
// Lookup computes the found record's calculated fields on the way, and the values set
// after it still belong to the record being computed.
TEST(SearchTest, LookupInTheSameDataSetWhileComputingARecord) {
  MemDataSet ds;
  ds.AddColumn("ID", ftInteger);
  ds.AddColumn("Boss", ftInteger);
  ds.AddColumn("Name", ftString, 10);
  AddField<TIntegerField>(ds, "ID");
  AddField<TIntegerField>(ds, "Boss");
  AddField<TStringField>(ds, "Name", 10);
  auto* bossName = new TStringField(&ds);
  bossName->SetSize(10);
  bossName->SetFieldName("BossName");
  bossName->SetFieldKind(fkLookup);
  bossName->SetLookupDataSet(&ds);
  bossName->SetKeyFields("Boss");
  bossName->SetLookupKeyFields("ID");
  bossName->SetLookupResultField("Name");
  bossName->SetDataSet(&ds);
  auto* chain = new TStringField(&ds);
  chain->SetSize(40);
  chain->SetFieldName("Chain");
  chain->SetFieldKind(fkCalculated);
  chain->SetDataSet(&ds);
  // Chain: the name, then the boss's chain (itself computed by the Lookup).
  ds.OnCalcFields = [&](TDataSet* d) {
    const Variant above = d->FieldByName("Boss")->IsNull()
                              ? Variant::Null()
                              : d->Lookup("ID", d->FieldByName("Boss")->Value(), "Chain");
    const std::string name = d->FieldByName("Name")->AsString();
    chain->SetAsString(above.IsNull() ? name : name + "<" + above.AsString());
  };
  ds.Open();
  ds.AppendRecord({Variant(1), Variant::Null(), Variant("Ann")});
  ds.AppendRecord({Variant(2), Variant(1), Variant("Bo")});
  ds.AppendRecord({Variant(3), Variant(2), Variant("Cy")});
  ds.AppendRecord({Variant(4), Variant(9), Variant("Di")});
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    seen.push_back((bossName->IsNull() ? "-" : bossName->AsString()) + " " + chain->AsString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"- Ann", "Ann Bo<Ann", "Bo Cy<Bo<Ann", "- Di"}));
  EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(SearchTest, FailureInCalculatedFieldsReachesTheCaller) {
  TestTable t(10);
  t.ds.OnCalcFields = [&t](TDataSet*) {
    if (t.id->AsInteger() == 4) throw EDatabaseError("cannot compute");
  };
  t.ds.MoveBy(2);
  EXPECT_THROW(t.ds.Next(), EDatabaseError);
  EXPECT_EQ(t.ds.State(), dsBrowse);  // the temporary state was left
  t.ds.OnCalcFields = nullptr;
  t.ds.First();
  EXPECT_EQ(t.Id(), 1);
}

}  // namespace
