// Tests of filtering and searching through the layer on the in-memory dataset: a
// record filter limits navigation and the record count and re-reads from the first
// record when it changes; FindFirst/FindNext/FindPrior/FindLast search through the
// handler without filtering; lookup fields take their values from another dataset;
// a failure inside a calculated-fields handler reaches the caller.
#include <gtest/gtest.h>

#include "TestTable.h"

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
