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

// A 10-character lookup field of `ds`: `keyField` of ds against `lookupKey` of `source`
// (null: the source is attached later), giving `result`.
TStringField* AddLookupField(TDataSet& ds, const char* name, TDataSet* source, const char* keyField,
                             const char* lookupKey, const char* result) {
  auto* f = new TStringField(&ds);
  f->SetSize(10);
  f->SetFieldName(name);
  f->SetFieldKind(fkLookup);
  if (source != nullptr) f->SetLookupDataSet(source);
  f->SetKeyFields(keyField);
  f->SetLookupKeyFields(lookupKey);
  f->SetLookupResultField(result);
  f->SetDataSet(&ds);
  return f;
}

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
  TStringField* label = AddLookupField(ds, "Label", &names, "ID", "Code", "Label");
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
  TStringField* bossName = AddLookupField(ds, "BossName", &ds, "Boss", "ID", "Name");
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

// A staff table whose records name their boss by ID. BossName and (optionally)
// BossBossName are lookup fields into the same dataset; Chain, a calculated field, is the
// record's name followed by its boss's Chain, which the handler looks up. The lookup
// fields and the handler are attached once the rows are in (Attach), so adding many rows
// computes nothing; a test may attach only the lookup fields or only the handler.
struct StaffTable {
  MemDataSet ds;
  TStringField* bossName;
  TStringField* bossBossName = nullptr;
  TStringField* chain;

  explicit StaffTable(bool withBossBoss) {
    ds.AddColumn("ID", ftInteger);
    ds.AddColumn("Boss", ftInteger);
    ds.AddColumn("Name", ftString, 10);
    AddField<TIntegerField>(ds, "ID");
    AddField<TIntegerField>(ds, "Boss");
    AddField<TStringField>(ds, "Name", 10);
    bossName = AddLookup("BossName", "Name");
    if (withBossBoss) bossBossName = AddLookup("BossBossName", "BossName");
    chain = AddField<TStringField>(ds, "Chain", 60);
    chain->SetFieldKind(fkCalculated);
    ds.Open();
  }

  TStringField* AddLookup(const char* name, const char* result) {
    return AddLookupField(ds, name, nullptr, "Boss", "ID", result);
  }

  void Attach(bool lookups = true, bool handler = true) {
    if (lookups) bossName->SetLookupDataSet(&ds);
    if (lookups && bossBossName != nullptr) bossBossName->SetLookupDataSet(&ds);
    if (handler) ds.OnCalcFields = [this](TDataSet* d) {
      TField* boss = d->FieldByName("Boss");
      const Variant above = boss->IsNull() ? Variant::Null() : d->Lookup("ID", boss->Value(), "Chain");
      const std::string name = d->FieldByName("Name")->AsString();
      chain->SetAsString(above.IsNull() ? name : name + "<" + above.AsString());
    };
    ds.First();
  }

  static std::string Shown(const TField* f) { return f->IsNull() ? "-" : f->AsString(); }
};

// Lookups that come back to a record already being computed (a record that is its own
// boss, bosses of each other, a ring) end: the record found again keeps its calculated
// and lookup fields null. So a Chain lists the bosses until one repeats, and every value
// that needs no pass around the cycle (BossName, BossBossName here) is right, as it is
// on a line of bosses without a cycle.
TEST(SearchTest, LookupsThatComeBackToARecordEnd) {
  const Variant none = Variant::Null();
  struct Case {
    const char* what;
    std::vector<std::vector<Variant>> rows;  // ID, Boss, Name
    std::vector<std::string> shown;          // BossName|BossBossName|Chain per record
  };
  const std::vector<Case> cases = {
      {"own boss", {{1, 1, "Ann"}}, {"Ann|Ann|Ann<Ann"}},
      {"bosses of each other",
       {{1, 2, "Bo"}, {2, 1, "Cy"}},
       {"Cy|Bo|Bo<Cy<Bo", "Bo|Cy|Cy<Bo<Cy"}},
      {"ring of three",
       {{1, 2, "Ann"}, {2, 3, "Bo"}, {3, 1, "Cy"}},
       {"Bo|Cy|Ann<Bo<Cy<Ann", "Cy|Ann|Bo<Cy<Ann<Bo", "Ann|Bo|Cy<Ann<Bo<Cy"}},
      {"below an own boss", {{1, 2, "Ann"}, {2, 2, "Bo"}}, {"Bo|Bo|Ann<Bo", "Bo|Bo|Bo<Bo"}},
      {"line without a cycle",
       {{1, none, "Ann"}, {2, 1, "Bo"}, {3, 2, "Cy"}, {4, 3, "Di"}, {5, 9, "Ed"}},
       {"-|-|Ann", "Ann|-|Bo<Ann", "Bo|Ann|Cy<Bo<Ann", "Cy|Bo|Di<Cy<Bo<Ann", "-|-|Ed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StaffTable t(true);
    for (const auto& row : c.rows) t.ds.AppendRecord(row);
    t.Attach();
    std::vector<std::string> shown;
    for (t.ds.First(); !t.ds.Eof(); t.ds.Next()) {
      shown.push_back(StaffTable::Shown(t.bossName) + "|" + StaffTable::Shown(t.bossBossName) +
                      "|" + StaffTable::Shown(t.chain));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(t.ds.State(), dsBrowse);
  }
}

// A line of bosses far longer than Lookups may nest, and a ring longer than that, seen
// through the BossName lookup field and through the Chain handler: BossName is right
// everywhere, and a Chain lists as many records as Lookups nest below the record shown
// (one fewer below a record that a Lookup itself found), the last of them with its own
// calculated fields left null.
TEST(SearchTest, LookupsFarDeeperThanTheNestingDepthEnd) {
  const int n = 3000;
  const int nesting = static_cast<int>(TDataSet::kMaxLookupNesting);
  auto name = [](int id) { return "P" + std::to_string(id); };
  struct Case {
    const char* what;
    std::function<Variant(int)> bossOf;  // of the record with ID 1..n
  };
  const std::vector<Case> cases = {
      {"line", [](int id) { return id == 1 ? Variant::Null() : Variant(id - 1); }},
      {"ring", [n](int id) { return Variant(id == 1 ? n : id - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected Chain of the record with ID id: its name, then at most `bosses` bosses.
    auto chainOf = [&](int id, int bosses) {
      std::string text = name(id);
      Variant boss = c.bossOf(id);
      for (int k = 0; k < bosses && !boss.IsNull(); ++k) {
        text += "<" + name(boss.AsInteger());
        boss = c.bossOf(boss.AsInteger());
      }
      return text;
    };
    for (const bool lookups : {true, false}) {
      SCOPED_TRACE(lookups ? "BossName" : "Chain");
      StaffTable t(false);
      for (int id = 1; id <= n; ++id) {
        t.ds.AppendRecord({Variant(id), c.bossOf(id), Variant(name(id))});
      }
      t.Attach(lookups, !lookups);
      t.ds.Last();
      const std::string shown = StaffTable::Shown(lookups ? t.bossName : t.chain);
      EXPECT_EQ(shown, lookups ? name(n - 1) : chainOf(n, nesting));
      for (int id : {1, 2, nesting, nesting + 1, n / 2}) {
        SCOPED_TRACE(id);
        const Variant boss = c.bossOf(id);
        const Variant expected =
            !lookups ? Variant(chainOf(id, nesting - 1))
                     : (boss.IsNull() ? Variant::Null() : Variant(name(boss.AsInteger())));
        EXPECT_EQ(t.ds.Lookup("ID", Variant(id), lookups ? "BossName" : "Chain"), expected);
      }
    }
  }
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
