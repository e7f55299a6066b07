// The dataset's master link part over an in-memory master and detail and a host that logs
// the ranges asked for: the master's moves and link field changes give new ranges of key
// texts, the link's end cancels the range, the engine gets the range at an open, new
// detail records take the master's values, and circular links and too many link fields
// are refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MemDataSet.h"
#include "PartTestSupport.h"
#include "component/SandrovelLink.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

namespace {

using part_test::ErrorOf;
using part_test::Joined;

class FakeLinkHost : public TSandrovelLinkHost {
 public:
  explicit FakeLinkHost(TDataSet& detail) : detail_(detail) {}
  // The detail's current index fields, ";"-separated.
  std::string indexFields = "OrdId;Kind";
  std::vector<std::string> log;

  void CheckBrowseMode() override { log.push_back("browse"); }
  void SetKeyRange(const std::vector<std::string>& values) override {
    log.push_back("range " + Joined(values, ","));
  }
  void CancelKeyRange() override { log.push_back("cancel"); }
  void ApplyEngineRange(const std::vector<std::string>& values) override {
    log.push_back("engine range " + Joined(values, ","));
  }
  std::vector<TField*> IndexFields(bool refreshDefs) override {
    if (refreshDefs) log.push_back("index defs");
    std::vector<TField*> fields;
    detail_.GetFieldList(fields, indexFields);
    return fields;
  }

 private:
  TDataSet& detail_;
};

// master: Id, Kind, Ratio, Flag with the rows (1, "a", 0.1, true), (2, null, 2.5, false);
// detail: OrdId, Kind, Qty; both open, the link not yet set.
struct LinkedTables {
  LinkedTables() {
    master.AddColumn("Id", ftInteger);
    master.AddColumn("Kind", ftString, 10);
    master.AddColumn("Ratio", ftFloat);
    master.AddColumn("Flag", ftBoolean);
    master.Open();
    master.AppendRecord({1, "a", 0.1, true});
    master.AppendRecord({2, Variant::Null(), 2.5, false});
    master.First();
    detail.AddColumn("OrdId", ftInteger);
    detail.AddColumn("Kind", ftString, 10);
    detail.AddColumn("Qty", ftInteger);
    detail.Open();
    source.SetDataSet(&master);
  }
  // Links the detail to the master's `fields` and forgets what that logged.
  void Link(const char* fields) {
    link.SetDataSource(&source);
    link.SetFieldNames(fields);
    host.log.clear();
  }

  MemDataSet master;
  MemDataSet detail;
  TDataSource source;
  FakeLinkHost host{detail};
  TSandrovelLink link{detail, host};
};

TEST(LinkPartTest, TheRangeFollowsTheMaster) {
  struct Case {
    const char* name;
    const char* fields;
    std::function<void(LinkedTables&)> act;
    const char* log;
  };
  const Case cases[] = {
      {"linking names the fields", "", [](LinkedTables& t) { t.link.SetFieldNames("Id;Kind"); },
       "browse | range 1,a"},
      {"the master moves", "Id;Kind", [](LinkedTables& t) { t.master.Next(); },
       "browse | range 2,"},
      {"key texts of every kind", "Ratio;Flag;Id", [](LinkedTables& t) { t.master.Next(); },
       "browse | range 2.5,False,2"},
      {"a float in 17 digits", "Ratio", [](LinkedTables& t) { t.link.CheckRange(); },
       "range 0.10000000000000001"},
      // (The edit itself is a record change of the master too.)
      {"a link field changes", "Id",
       [](LinkedTables& t) {
         t.master.Edit();
         t.master.FieldByName("Id")->SetAsInteger(7);
       },
       "browse | range 1 | browse | range 7"},
      {"the field list emptied", "Id", [](LinkedTables& t) { t.link.SetFieldNames(""); },
       "cancel"},
      {"the master closed", "Id", [](LinkedTables& t) { t.master.Close(); }, "cancel"},
      {"the source removed", "Id", [](LinkedTables& t) { t.link.SetDataSource(nullptr); },
       "cancel"},
      {"the range at an open", "Id;Kind", [](LinkedTables& t) { t.link.ApplyAtOpen(); },
       "engine range 1,a"},
      {"no range at an open without fields", "", [](LinkedTables& t) { t.link.ApplyAtOpen(); },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedTables t;
    t.Link(c.fields);
    c.act(t);
    EXPECT_EQ(Joined(t.host.log, " | "), c.log);
  }
}

TEST(LinkPartTest, LinkFieldsPairTheMasterWithTheIndex) {
  LinkedTables t;
  t.Link("Id;Kind");
  std::vector<TField*> master;
  std::vector<TField*> detail;
  t.link.GetLinkFields(master, detail);
  ASSERT_EQ(master.size(), 2u);
  EXPECT_EQ(master[0], t.master.FieldByName("Id"));
  EXPECT_EQ(master[1], t.master.FieldByName("Kind"));
  ASSERT_EQ(detail.size(), 2u);
  EXPECT_EQ(detail[0], t.detail.FieldByName("OrdId"));
  EXPECT_EQ(Joined(t.host.log, " | "), "index defs");

  t.link.SetDataSource(nullptr);
  t.link.GetLinkFields(master, detail);
  EXPECT_TRUE(master.empty());
  EXPECT_TRUE(detail.empty());
}

TEST(LinkPartTest, NewRecordsTakeTheMastersValues) {
  LinkedTables t;
  struct Case {
    const char* indexFields;
    const char* error;
    const char* ordId;
    const char* kind;
  };
  const Case cases[] = {
      {"OrdId;Kind", "", "1", "a"},
      {"OrdId", "Master-detail error.Kind is not a valid index field for this index", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indexFields);
    t.Link("Id;Kind");
    t.host.indexFields = c.indexFields;
    t.detail.Append();
    EXPECT_EQ(ErrorOf([&] { t.link.FillNewRecord(); }), c.error);
    EXPECT_EQ(t.detail.FieldByName("OrdId")->AsString(), c.ordId);
    EXPECT_EQ(t.detail.FieldByName("Kind")->AsString(), c.kind);
    t.detail.Cancel();
  }
}

TEST(LinkPartTest, RefusesCircularLinksAndTooManyFields) {
  LinkedTables t;
  TDataSource detailSource;
  detailSource.SetDataSet(&t.detail);
  EXPECT_EQ(ErrorOf([&] { t.link.SetDataSource(&detailSource); }), SCircularDataLink);
  EXPECT_EQ(t.link.DataSource(), nullptr);

  std::vector<TField*> eleven(11, t.master.FieldByName("Id"));
  eleven[10] = t.master.FieldByName("Flag");
  EXPECT_EQ(ErrorOf([&] { t.link.SetDetailRange(eleven); }),
            "Master-detail error.Flag is not a valid index field for this index");
  eleven.pop_back();
  EXPECT_EQ(ErrorOf([&] { t.link.SetDetailRange(eleven); }), "");
  EXPECT_EQ(t.host.log.back(), "range 1,1,1,1,1,1,1,1,1,1");
}

}  // namespace
