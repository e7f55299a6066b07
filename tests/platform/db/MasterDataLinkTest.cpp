// Tests of the master data link on the in-memory datasets: a detail that limits itself
// to the master's current key hears of every master scroll and change of a link field
// (and not of other fields), hears of the master closing, of its data source going and
// of an emptied field list; a pending detail edit is posted before the master moves;
// circular links are refused; unknown master field names are reported.
#include <gtest/gtest.h>

#include "TestTable.h"
#include "platform/db/DBConsts.h"
#include "platform/db/MasterDataLink.h"

namespace {

// A detail dataset in the way a storage-backed dataset uses the master link: on a
// master change it shows only rows whose CustId equals the master's first link field.
class DetailDataSet : public MemDataSet {
 public:
  TMasterDataLink link{this};
  int changes = 0;
  int disables = 0;

  DetailDataSet() {
    AddColumn("ID", ftInteger);
    AddColumn("CustId", ftInteger);
    link.OnMasterChange = [this](TObject*) {
      ++changes;
      const Variant key = link.Fields().front()->Value();
      SetOnFilterRecord([this, key](TDataSet*, bool& accept) {
        accept = VarCompare(FieldByName("CustId")->Value(), key) == 0;
      });
      SetFiltered(true);
      First();
    };
    link.OnMasterDisable = [this](TObject*) {
      ++disables;
      SetFiltered(false);
    };
  }
  ~DetailDataSet() override {
    Destroying();
    Close();
  }

  TDataSource* GetDataSource() override { return link.DataSource(); }
  void SetMasterSource(TDataSource* source) {
    if (source != nullptr && IsLinkedTo(source)) DatabaseError(SCircularDataLink, this);
    link.SetDataSource(source);
  }

  std::vector<int> Ids() {
    std::vector<int> ids;
    for (First(); !Eof(); Next()) ids.push_back(FieldByName("ID")->AsInteger());
    return ids;
  }
};

class MasterDataLinkTest : public ::testing::Test {
 protected:
  MasterDataLinkTest() : master(5) {
    source.SetDataSet(&master.ds);
    detail.Open();
    for (int i = 1; i <= 15; ++i) detail.AppendRecord({Variant(i), Variant((i - 1) % 5 + 1)});
    detail.SetMasterSource(&source);
    detail.link.SetFieldNames("ID");
    // Joining the source before naming fields was a disable; naming them, a change.
    EXPECT_EQ(detail.disables, 1);
    EXPECT_EQ(detail.changes, 1);
    detail.changes = detail.disables = 0;
  }

  TestTable master;
  TDataSource source;
  DetailDataSet detail;
};

TEST_F(MasterDataLinkTest, MasterScrollLimitsTheDetail) {
  EXPECT_EQ(detail.Ids(), (std::vector<int>{1, 6, 11}));
  master.ds.Next();
  EXPECT_EQ(detail.changes, 1);
  EXPECT_EQ(detail.Ids(), (std::vector<int>{2, 7, 12}));
  master.ds.Last();
  EXPECT_EQ(detail.Ids(), (std::vector<int>{5, 10, 15}));
  EXPECT_EQ(detail.disables, 0);
}

TEST_F(MasterDataLinkTest, OnlyLinkFieldChangesCount) {
  master.ds.Edit();  // the record changes state: the detail is told once
  const int afterEdit = detail.changes;
  master.name->SetAsString("other");
  EXPECT_EQ(detail.changes, afterEdit);
  master.id->SetAsInteger(3);
  EXPECT_EQ(detail.changes, afterEdit + 1);
  EXPECT_EQ(detail.Ids(), (std::vector<int>{3, 8, 13}));
  master.ds.Cancel();
}

TEST_F(MasterDataLinkTest, CloseRemoveAndEmptyFieldsDisable) {
  master.ds.Close();
  EXPECT_EQ(detail.disables, 1);
  EXPECT_EQ(detail.Ids().size(), 15u);
  master.ds.Open();
  EXPECT_EQ(detail.changes, 1);
  detail.link.SetFieldNames("");
  EXPECT_EQ(detail.disables, 2);
  detail.link.SetFieldNames("ID");
  detail.SetMasterSource(nullptr);
  EXPECT_EQ(detail.disables, 3);
  EXPECT_EQ(detail.GetDataSource(), nullptr);
}

TEST_F(MasterDataLinkTest, PendingDetailEditIsPostedBeforeTheMasterMoves) {
  detail.First();
  detail.Edit();
  detail.FieldByName("CustId")->SetAsInteger(2);
  master.ds.Next();
  EXPECT_EQ(detail.State(), dsBrowse);
  EXPECT_EQ(detail.Ids(), (std::vector<int>{1, 2, 7, 12}));
}

TEST_F(MasterDataLinkTest, DisabledMasterControlsHoldBackTheDetail) {
  master.ds.DisableControls();
  master.ds.MoveBy(3);
  EXPECT_EQ(detail.changes, 0);
  master.ds.EnableControls();
  EXPECT_EQ(detail.changes, 1);
  EXPECT_EQ(detail.Ids(), (std::vector<int>{4, 9, 14}));
}

TEST_F(MasterDataLinkTest, CircularLinksAreRefused) {
  TDataSource detailSource;
  detailSource.SetDataSet(&detail);
  try {
    detail.SetMasterSource(&detailSource);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Circular datalinks are not allowed");
  }
  EXPECT_EQ(detail.GetDataSource(), &source);

  DetailDataSet second;
  second.Open();
  second.SetMasterSource(&detailSource);  // second follows detail: fine
  TDataSource secondSource;
  secondSource.SetDataSet(&second);
  EXPECT_THROW(detail.SetMasterSource(&secondSource), EDatabaseError);  // detail would follow itself
  // A data source refuses a dataset that already follows it.
  TDataSource loose;
  second.SetMasterSource(&loose);
  EXPECT_THROW(loose.SetDataSet(&second), EDatabaseError);
  EXPECT_EQ(loose.DataSet(), nullptr);
}

TEST_F(MasterDataLinkTest, UnknownMasterFieldIsReported) {
  try {
    detail.link.SetFieldNames("Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Nope' not found");
  }
  EXPECT_TRUE(detail.link.Fields().empty());
}

TEST_F(MasterDataLinkTest, FreeingTheMasterDisablesTheDetail) {
  auto* other = new TestTable(2);
  TDataSource otherSource;
  otherSource.SetDataSet(&other->ds);
  detail.SetMasterSource(&otherSource);
  const int before = detail.disables;
  delete other;
  EXPECT_EQ(detail.disables, before + 1);
  EXPECT_EQ(otherSource.DataSet(), nullptr);
}

}  // namespace
