// Locate and Lookup on real engine tables: what they hand the engine (field numbers,
// the index chosen, the partial length, the case flag), moving or not, scroll events,
// keys written without field-change events but with validation, refused key fields,
// calculated result fields, lookups into the same dataset while a record's calculated
// fields are computed, lookup fields that lead back to a record being computed (in one
// table or between two) ending with the right values, and agreement with a scan of the
// records on random data, with and without a matching index.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DatasetTestSupport.h"
#include "platform/core/Cp1252.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/IntegerField.h"
#include "platform/db/StringField.h"

namespace dataset_test {
namespace {

// The arguments of the last field mapping and locate the dataset asked the engine for.
struct LocateCall {
  std::vector<std::int32_t> Fields;  // as the locate received them
  std::int32_t Index = -2;
  std::int32_t Partial = -1;
  std::int32_t CaseInsensitive = -1;
  std::int32_t Move = -1;
  std::int32_t AllowIndex = -1;
};

LocateCall g_call;
sv_export_table g_spyTable;

std::int32_t SpyMapFields(std::int32_t h, sv_int_list* list, std::int32_t allow) {
  g_call.AllowIndex = allow;
  return reinterpret_cast<sv_fn_DLL_MapFieldsToIndex>(
      sv_exports()->slot[SV_ORD_DLL_MapFieldsToIndex])(h, list, allow);
}

std::uint8_t SpyLocate(std::int32_t h, sv_int_list* list, std::uint8_t* key,
                       std::int32_t index, std::int32_t partial, std::int32_t ci,
                       std::int32_t move) {
  g_call.Fields.assign(list->items, list->items + list->count);
  g_call.Index = index;
  g_call.Partial = partial;
  g_call.CaseInsensitive = ci;
  g_call.Move = move;
  return reinterpret_cast<sv_fn_DLL_LocateRecord>(sv_exports()->slot[SV_ORD_DLL_LocateRecord])(
      h, list, key, index, partial, ci, move);
}

class LocateLookupTest : public DatasetTest {
 protected:
  void SetUp() override {
    DatasetTest::SetUp();
    g_spyTable = *sv_exports();
    g_spyTable.slot[SV_ORD_DLL_MapFieldsToIndex] = reinterpret_cast<void (*)(void)>(&SpyMapFields);
    g_spyTable.slot[SV_ORD_DLL_LocateRecord] = reinterpret_cast<void (*)(void)>(&SpyLocate);
    SVBindExportTable(&g_spyTable);
    g_call = LocateCall{};
    path_ = dir_ / "people.svi";
    // Fields 0 Id, 1 Name, 2 City; index 1 on Name, index 2 on City and Name.
    ASSERT_EQ(CreateTable(path_, {{"Id", 'I'}, {"Name", 'S', 12}, {"City", 'S', 12}},
                          {{"", {0}}, {"ByName", {1}}, {"ByCityName", {2, 1}}}),
              "");
  }

  void OpenWith(const std::vector<std::vector<Variant>>& rows) {
    ds_ = OpenDataset(path_);
    for (const auto& row : rows) ds_->AppendRecord(row);
    ds_->First();
  }
  void OpenPeople() {
    OpenWith({{Variant(1), Variant("Cleo"), Variant("Oslo")},
              {Variant(2), Variant("abe"), Variant("Rome")},
              {Variant(3), Variant("Abel"), Variant("Oslo")},
              {Variant(4), Variant("Bert"), Variant::Null()},
              {Variant(5), Variant("Abe"), Variant("Rome")}});
  }
  int Id() { return ds_->FieldByName("Id")->AsInteger(); }

  std::string path_;
  std::unique_ptr<TestSandrovel> ds_;
};

TEST_F(LocateLookupTest, LocateMovesToTheFirstMatchOrStays) {
  OpenPeople();
  int before = 0, after = 0;
  ds_->BeforeScroll = [&](TDataSet*) { ++before; };
  ds_->AfterScroll = [&](TDataSet*) { ++after; };
  EXPECT_TRUE(ds_->Locate("City;Name", VarArrayOf({"Rome", "Abe"}), {}));
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(ds_->Locate("Name", Variant("Zed"), {}));
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(ds_->Locate("City", Variant::Null(), {}));  // null matches the missing city
  EXPECT_EQ(Id(), 4);
  ds_->Prior();  // the window was read around the found record
  EXPECT_EQ(Id(), 3);
}

TEST_F(LocateLookupTest, WindowOfBuffersIsReadAroundTheFoundRecord) {
  std::vector<std::vector<Variant>> rows;
  for (int id = 1; id <= 20; ++id) {
    rows.push_back({Variant(id), Variant("n" + std::to_string(id)), Variant("c")});
  }
  OpenWith(rows);
  TDataSource source;
  source.SetDataSet(ds_.get());
  TDataLink link;
  link.SetBufferCount(5);
  link.SetDataSource(&source);
  ASSERT_TRUE(ds_->Locate("Name", Variant("n12"), {}));
  EXPECT_EQ(Id(), 12);
  EXPECT_EQ(link.ActiveRecord(), 2);  // in the middle of the window
  const int active = link.ActiveRecord();
  std::vector<int> window;
  for (int i = 0; i < link.RecordCount(); ++i) {
    link.SetActiveRecord(i);
    window.push_back(Id());
  }
  link.SetActiveRecord(active);
  EXPECT_EQ(window, (std::vector<int>{10, 11, 12, 13, 14}));
  ds_->MoveBy(3);
  EXPECT_EQ(Id(), 15);
  ds_->MoveBy(-6);
  EXPECT_EQ(Id(), 9);
  link.SetDataSource(nullptr);
}

// The engine asks the record filter about each record it passes while it searches; the
// filter's scratch record must not be the key it compares with.
TEST_F(LocateLookupTest, RecordFilterRunningDuringTheSearchLeavesTheKeyAlone) {
  ds_ = std::make_unique<TestSandrovel>();
  ds_->SetTableName(path_);
  int calls = 0;
  ds_->SetOnFilterRecord([&](TDataSet*, bool& accept) {
    ++calls;
    accept = true;
  });
  ds_->SetFiltered(true);
  ds_->Open();
  ds_->AppendRecord({Variant(1), Variant("Cleo"), Variant("Oslo")});
  ds_->AppendRecord({Variant(2), Variant("abe"), Variant("Rome")});
  ds_->AppendRecord({Variant(3), Variant("Abel"), Variant("Oslo")});
  ds_->AppendRecord({Variant(4), Variant("Bert"), Variant::Null()});
  ds_->First();
  EXPECT_TRUE(ds_->Locate("Name", Variant("ABEL"), {loCaseInsensitive}));  // a scan
  EXPECT_EQ(Id(), 3);
  EXPECT_TRUE(ds_->Locate("Name", Variant("Bert"), {}));  // through the index
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(ds_->Lookup("City", Variant("Rome"), "Name"), Variant("abe"));
  EXPECT_GT(calls, 0);
}

TEST_F(LocateLookupTest, EmptyDatasetFindsNothing) {
  OpenWith({});
  EXPECT_FALSE(ds_->Locate("Name", Variant("Abe"), {}));
  EXPECT_FALSE(ds_->Locate("Name", Variant("Abe"), {loCaseInsensitive}));
  EXPECT_TRUE(ds_->Lookup("Id", Variant(1), "Name").IsNull());
  EXPECT_TRUE(ds_->IsEmpty());
  ds_->AppendRecord({Variant(1), Variant("Abe"), Variant("Rome")});  // still usable
  EXPECT_TRUE(ds_->Locate("Name", Variant("Abe"), {}));
}

TEST_F(LocateLookupTest, EngineIsAskedThroughAMatchingIndexOnlyWhenCaseCounts) {
  OpenPeople();
  struct Case {
    const char* Fields;
    Variant Values;
    TLocateOptions Options;
    std::vector<std::int32_t> Sent;
    std::int32_t Index;
    std::int32_t Partial;
    int FoundId;  // 0: not found
  } cases[] = {
      {"Name", Variant("Abe"), {}, {1}, 1, 0, 5},
      {"Name", Variant("ABE"), {loCaseInsensitive}, {1}, -1, 0, 2},
      {"Name;City", VarArrayOf({"Abel", "Oslo"}), {}, {2, 1}, 2, 0, 3},  // put in key order
      {"City;Id", VarArrayOf({"Oslo", 3}), {}, {2, 0}, -1, 0, 3},
      {"Name", Variant("Be"), {loPartialKey}, {1}, 1, 2, 4},
      {"Name", Variant("AB"), {loPartialKey, loCaseInsensitive}, {1}, -1, 2, 2},
      // the partial field moved by the mapping: scanned in the given order
      {"Name;City", VarArrayOf({"Ab", "Oslo"}), {loPartialKey}, {1, 2}, -1, 4, 0},
      {"City;Name", VarArrayOf({"Oslo", "Ab"}), {loPartialKey}, {2, 1}, 2, 2, 3},
      {"Id", Variant(4), {loPartialKey}, {0}, 0, 0, 4},  // not a string: no partial length
  };
  for (const Case& c : cases) {
    ds_->First();
    g_call = LocateCall{};
    const bool found = ds_->Locate(c.Fields, c.Values, c.Options);
    EXPECT_EQ(g_call.Fields, c.Sent) << c.Fields << " " << c.Values;
    EXPECT_EQ(g_call.Index, c.Index) << c.Fields << " " << c.Values;
    EXPECT_EQ(g_call.Partial, c.Partial) << c.Fields << " " << c.Values;
    EXPECT_EQ(g_call.CaseInsensitive, c.Options.Contains(loCaseInsensitive) ? 1 : 0);
    EXPECT_EQ(g_call.AllowIndex, c.Options.Contains(loCaseInsensitive) ? 0 : 1);
    EXPECT_EQ(g_call.Move, 1);
    EXPECT_EQ(found ? Id() : 0, c.FoundId) << c.Fields << " " << c.Values;
  }
}

TEST_F(LocateLookupTest, LookupReadsTheFoundRecordWithoutMoving) {
  // Persistent fields: the table's own and a calculated label.
  ds_ = std::make_unique<TestSandrovel>();
  ds_->SetTableName(path_);
  ds_->FieldDefs().Update();
  for (int i = 0; i < ds_->FieldDefs().Count(); ++i) {
    ds_->FieldDefs()[i].CreateField(ds_.get(), ds_.get());
  }
  auto* calc = new TStringField(ds_.get());
  calc->SetFieldName("Label");
  calc->SetSize(30);
  calc->SetCalculated(true);
  calc->SetDataSet(ds_.get());
  ds_->OnCalcFields = [](TDataSet* d) {
    d->FieldByName("Label")->SetAsString(d->FieldByName("Name")->AsString() + "@" +
                                         d->FieldByName("City")->AsString());
  };
  ds_->Open();
  ds_->AppendRecord({Variant(1), Variant("Cleo"), Variant("Oslo")});
  ds_->AppendRecord({Variant(2), Variant("Abe"), Variant("Rome")});
  ds_->First();
  int scrolls = 0;
  ds_->BeforeScroll = [&](TDataSet*) { ++scrolls; };
  ds_->AfterScroll = [&](TDataSet*) { ++scrolls; };

  EXPECT_EQ(ds_->Lookup("Name", Variant("Abe"), "City"), Variant("Rome"));
  EXPECT_EQ(g_call.Move, 0);
  EXPECT_EQ(ds_->Lookup("Id", Variant(2), "Label"), Variant("Abe@Rome"));
  EXPECT_EQ(ds_->Lookup("Name", Variant("Abe"), "Id;City"), VarArrayOf({2, "Rome"}));
  EXPECT_TRUE(ds_->Lookup("Name", Variant("Zed"), "City").IsNull());
  EXPECT_TRUE(ds_->Lookup("Name", Variant("abe"), "City").IsNull());  // no options: case counts
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(ds_->FieldByName("Label")->AsString(), "Cleo@Oslo");
  EXPECT_EQ(scrolls, 0);
  ds_->Next();
  EXPECT_EQ(Id(), 2);
}

// A record's lookup field and calculated field that read other records of the same
// table: each Lookup computes the found record's own calculated fields (which look up
// further), and every value lands in the record it belongs to.
TEST_F(LocateLookupTest, LookupIntoTheSameDatasetWhileComputingARecord) {
  const std::string path = dir_ / "staff.svi";
  ASSERT_EQ(CreateTable(path, {{"Id", 'I'}, {"Boss", 'I'}, {"Name", 'S', 8}}, {{"", {0}}}), "");
  ds_ = std::make_unique<TestSandrovel>();
  ds_->SetTableName(path);
  ds_->FieldDefs().Update();
  for (int i = 0; i < ds_->FieldDefs().Count(); ++i) {
    ds_->FieldDefs()[i].CreateField(ds_.get(), ds_.get());
  }
  auto* bossName = new TStringField(ds_.get());
  bossName->SetFieldName("BossName");
  bossName->SetSize(8);
  bossName->SetFieldKind(fkLookup);
  bossName->SetLookupDataSet(ds_.get());
  bossName->SetKeyFields("Boss");
  bossName->SetLookupKeyFields("Id");
  bossName->SetLookupResultField("Name");
  bossName->SetDataSet(ds_.get());
  auto* chain = new TStringField(ds_.get());
  chain->SetFieldName("Chain");
  chain->SetSize(40);
  chain->SetCalculated(true);
  chain->SetDataSet(ds_.get());
  // Chain: the name, then the boss's chain.
  ds_->OnCalcFields = [chain](TDataSet* d) {
    TField* boss = d->FieldByName("Boss");
    const Variant above = boss->IsNull() ? Variant::Null() : d->Lookup("Id", boss->Value(), "Chain");
    const std::string name = d->FieldByName("Name")->AsString();
    chain->SetAsString(above.IsNull() ? name : name + "<" + above.AsString());
  };
  ds_->Open();
  ds_->AppendRecord({Variant(1), Variant::Null(), Variant("Ann")});
  ds_->AppendRecord({Variant(2), Variant(1), Variant("Bo")});
  ds_->AppendRecord({Variant(3), Variant(2), Variant("Cy")});
  ds_->AppendRecord({Variant(4), Variant(9), Variant("Di")});
  std::vector<std::string> seen;
  for (ds_->First(); !ds_->Eof(); ds_->Next()) {
    seen.push_back((bossName->IsNull() ? "-" : bossName->AsString()) + " " + chain->AsString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"- Ann", "Ann Bo<Ann", "Bo Cy<Bo<Ann", "- Di"}));
  EXPECT_EQ(ds_->Lookup("Id", Variant(3), "Name;BossName;Chain"),
            VarArrayOf({"Cy", "Bo", "Cy<Bo<Ann"}));
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(ds_->State(), dsBrowse);
  ds_->Prior();
  EXPECT_EQ(chain->AsString(), "Cy<Bo<Ann");
}

// Lookup fields that lead back to a record already being computed: staff whose boss is
// themselves or each other (the same table), staff and departments that name each other
// (two tables), beside a line of bosses without a cycle. Every record shows, nothing
// recurses without end, and every value that needs no pass around a cycle is right.
TEST_F(LocateLookupTest, LookupFieldsThatComeBackToARecordEnd) {
  const std::string staffPath = dir_ / "staff.svi";
  const std::string deptPath = dir_ / "dept.svi";
  ASSERT_EQ(CreateTable(staffPath, {{"Id", 'I'}, {"Boss", 'I'}, {"Dept", 'I'}, {"Name", 'S', 8}},
                        {{"", {0}}}),
            "");
  ASSERT_EQ(CreateTable(deptPath, {{"Id", 'I'}, {"Head", 'I'}, {"Name", 'S', 8}}, {{"", {0}}}), "");
  auto staff = std::make_unique<TestSandrovel>();
  auto dept = std::make_unique<TestSandrovel>();
  for (auto [ds, path] : {std::pair{staff.get(), staffPath}, std::pair{dept.get(), deptPath}}) {
    ds->SetTableName(path);
    ds->FieldDefs().Update();
    for (int i = 0; i < ds->FieldDefs().Count(); ++i) ds->FieldDefs()[i].CreateField(ds, ds);
  }
  // name := source's result in the record whose Id equals this dataset's key field.
  auto addLookup = [](TestSandrovel* ds, const char* name, const char* key, TestSandrovel* source,
                      const char* result) {
    auto* f = new TStringField(ds);
    f->SetFieldName(name);
    f->SetSize(8);
    f->SetFieldKind(fkLookup);
    f->SetLookupDataSet(source);
    f->SetKeyFields(key);
    f->SetLookupKeyFields("Id");
    f->SetLookupResultField(result);
    f->SetDataSet(ds);
  };
  addLookup(staff.get(), "BossName", "Boss", staff.get(), "Name");
  addLookup(staff.get(), "BossBossName", "Boss", staff.get(), "BossName");
  addLookup(staff.get(), "DeptName", "Dept", dept.get(), "Name");
  addLookup(staff.get(), "DeptHead", "Dept", dept.get(), "HeadName");
  addLookup(dept.get(), "HeadName", "Head", staff.get(), "Name");
  addLookup(dept.get(), "HeadDept", "Head", staff.get(), "DeptName");
  staff->Open();
  dept->Open();
  const Variant none = Variant::Null();
  for (const auto& row : std::vector<std::vector<Variant>>{{1, 1, 10, "Ann"},  // own boss
                                                           {2, 3, 20, "Bo"},   // bosses of
                                                           {3, 2, 20, "Cy"},   // each other
                                                           {4, none, 30, "Di"},
                                                           {5, 4, 30, "Ed"},
                                                           {6, 5, 30, "Fy"}}) {
    staff->AppendRecord(row);
  }
  // Each department's head works in it.
  dept->AppendRecord({10, 1, "Sales"});
  dept->AppendRecord({20, 2, "Works"});
  dept->AppendRecord({30, 4, "Admin"});
  auto shown = [](TestSandrovel* ds, std::vector<const char*> names) {
    std::vector<std::string> rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      std::string row;
      for (const char* name : names) {
        const TField* f = ds->FieldByName(name);
        row += (row.empty() ? "" : "|") + (f->IsNull() ? std::string("-") : f->AsString());
      }
      rows.push_back(row);
    }
    return rows;
  };
  EXPECT_EQ(shown(staff.get(), {"Name", "BossName", "BossBossName", "DeptName", "DeptHead"}),
            (std::vector<std::string>{"Ann|Ann|Ann|Sales|Ann", "Bo|Cy|Bo|Works|Bo",
                                      "Cy|Bo|Cy|Works|Bo", "Di|-|-|Admin|Di", "Ed|Di|-|Admin|Di",
                                      "Fy|Ed|Di|Admin|Di"}));
  EXPECT_EQ(shown(dept.get(), {"Name", "HeadName", "HeadDept"}),
            (std::vector<std::string>{"Sales|Ann|Sales", "Works|Bo|Works", "Admin|Di|Admin"}));
  EXPECT_EQ(staff->Lookup("Id", Variant(6), "BossName;BossBossName;DeptHead"),
            VarArrayOf({"Ed", "Di", "Di"}));
  EXPECT_EQ(staff->Lookup("Id", Variant(2), "BossName;DeptName"), VarArrayOf({"Cy", "Works"}));
  EXPECT_EQ(dept->Lookup("Id", Variant(10), "HeadName;HeadDept"), VarArrayOf({"Ann", "Sales"}));
  EXPECT_EQ(staff->State(), dsBrowse);
  EXPECT_EQ(dept->State(), dsBrowse);
  EXPECT_EQ(staff->FieldByName("Id")->AsInteger(), 6);
}

TEST_F(LocateLookupTest, KeysAreValidatedButChangeNothingTheUserSees) {
  OpenPeople();
  int changes = 0, validations = 0;
  TField* name = ds_->FieldByName("Name");
  name->OnChange = [&](TField*) { ++changes; };
  name->OnValidate = [&](TField*) { ++validations; };
  ds_->Next();
  EXPECT_TRUE(ds_->Locate("Name", Variant("Bert"), {}));
  EXPECT_TRUE(ds_->Lookup("Name", Variant("Zed"), "Id").IsNull());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(validations, 2);
  EXPECT_FALSE(ds_->Modified());
  EXPECT_EQ(ds_->State(), dsBrowse);
  name->OnValidate = [](TField*) { throw EDatabaseError("no such name allowed"); };
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { ds_->Locate("Name", Variant("Cleo"), {}); }),
            "no such name allowed");
  EXPECT_EQ(ds_->State(), dsBrowse);
  EXPECT_EQ(Id(), 4);
}

TEST_F(LocateLookupTest, BadKeyFieldsAndValuesAreRefused) {
  ds_ = std::make_unique<TestSandrovel>();
  ds_->SetTableName(path_);
  ds_->FieldDefs().Update();
  for (int i = 0; i < ds_->FieldDefs().Count(); ++i) {
    ds_->FieldDefs()[i].CreateField(ds_.get(), ds_.get());
  }
  auto* calc = new TIntegerField(ds_.get());
  calc->SetFieldName("Twice");
  calc->SetCalculated(true);
  calc->SetDataSet(ds_.get());
  ds_->Open();
  ds_->AppendRecord({Variant(1), Variant("Cleo"), Variant("Oslo")});
  struct Case {
    const char* Fields;
    Variant Values;
    std::string Message;
  } cases[] = {
      {"Twice", Variant(2), "Twice is not a valid locate field."},
      {"Name;Twice", VarArrayOf({"Cleo", 2}), "Twice is not a valid locate field."},
      {"Nope", Variant(1), "Field 'Nope' not found"},
      {"", Variant(1), "Field '' not found"},
      {"Id", Variant("abc"), ""},  // the field's own conversion error, checked below
      {"Id;Name", VarArrayOf({1}), SSVKeyCount},
  };
  for (const Case& c : cases) {
    std::string message;
    try {
      ds_->Locate(c.Fields, c.Values, {});
    } catch (const Exception& e) {
      message = e.Message();
    }
    if (c.Message.empty()) {
      EXPECT_FALSE(message.empty()) << c.Fields;
    } else {
      EXPECT_EQ(message, c.Message) << c.Fields;
    }
    EXPECT_EQ(ds_->State(), dsBrowse) << c.Fields;
  }
  EXPECT_EQ(ds_->FieldByName("Id")->AsInteger(), 1);
}

// The first record in Id order whose fields equal the key over the given fields (the
// last one compared over the key's length when partial, letters in any case when
// case-insensitive); 0 when none.
struct Row {
  int Id;
  std::string Name;
  std::string City;
};

bool TextMatches(const std::string& value, const std::string& key, bool partial, bool anyCase) {
  std::string v = value;
  if (partial && v.size() > key.size()) v.resize(key.size());
  return anyCase ? AnsiUpperCase(v) == AnsiUpperCase(key) : v == key;
}

TEST_F(LocateLookupTest, LocateAndLookupAgreeWithAScanOnRandomData) {
  std::mt19937 random(20261212);
  const std::vector<std::string> syllables = {"ka", "Ka", "lo", "LO", "mi", "ne", "Ne", "sa"};
  auto word = [&](int parts) {
    std::string w;
    for (int i = 0; i < parts; ++i) w += syllables[random() % syllables.size()];
    return w;
  };
  std::vector<Row> rows;
  std::vector<std::vector<Variant>> values;
  for (int id = 1; id <= 400; ++id) {
    rows.push_back({id, word(1 + static_cast<int>(random() % 3)), word(1)});
    values.push_back({Variant(id), Variant(rows.back().Name), Variant(rows.back().City)});
  }
  std::shuffle(values.begin(), values.end(), random);
  OpenWith(values);

  for (int query = 0; query < 300; ++query) {
    const bool anyCase = random() % 2 == 0;
    const bool partial = random() % 3 == 0;
    const bool twoFields = random() % 2 == 0;
    // Keys mostly taken from the data (with their case changed at times), some made up.
    const Row& sample = rows[random() % rows.size()];
    std::string name = random() % 5 == 0 ? word(2) : sample.Name;
    if (partial) name.resize(std::min<std::size_t>(name.size(), 1 + random() % 3));
    if (random() % 4 == 0) name = AnsiUpperCase(name);
    const std::string city = sample.City;
    TLocateOptions options;
    if (anyCase) options.Include(loCaseInsensitive);
    if (partial) options.Include(loPartialKey);

    int expected = 0;
    for (const Row& row : rows) {
      const bool cityOk = !twoFields || TextMatches(row.City, city, false, anyCase);
      if (cityOk && TextMatches(row.Name, name, partial, anyCase)) {
        expected = row.Id;
        break;
      }
    }
    const std::string label = name + "/" + (twoFields ? city : "-") + (anyCase ? " ci" : "") +
                              (partial ? " partial" : "");
    const char* fields = twoFields ? "City;Name" : "Name";
    const Variant keys = twoFields ? VarArrayOf({city, name}) : Variant(name);

    const Variant looked = ds_->Lookup(fields, keys, "Id");
    if (!partial && !anyCase) {
      EXPECT_EQ(looked.IsNull() ? 0 : looked.AsInteger(), expected) << label;
    }
    ds_->First();
    const bool found = ds_->Locate(fields, keys, options);
    ASSERT_EQ(found, expected != 0) << label;
    if (!found) continue;
    const Row& at = rows[static_cast<std::size_t>(ds_->FieldByName("Id")->AsInteger() - 1)];
    EXPECT_TRUE(TextMatches(at.Name, name, partial, anyCase)) << label << " found " << at.Id;
    if (twoFields) {
      EXPECT_TRUE(TextMatches(at.City, city, false, anyCase)) << label;
    }
    // Whole keys give the first match in index order, which is Id order for equal keys;
    // partial keys found through an index give the first in name order.
    if (!partial) {
      EXPECT_EQ(at.Id, expected) << label;
    }
  }
}

}  // namespace
}  // namespace dataset_test
