// The link designer's model on an orders detail of a customer master: the joins it
// starts with, joining, deleting and clearing, picking another index (which empties the
// joins and leaves the dataset's index alone), the enabling of the three buttons, and
// the result on OK, always checked against the dataset's current index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesignTestSupport.h"
#include "component/design/LinkDesModel.h"
#include "platform/db/Field.h"

namespace design_test {
namespace {

using Names = std::vector<std::string>;

// One user action: join (detail, master), delete the join at `item`, clear, or pick
// IndexCB's item `item`.
struct Step {
  // A Join names its fields and leaves item at 0; Delete and Pick use item and leave the names
  // empty.
  enum Kind { Join, Delete, Clear, Pick } kind;
  std::string detail;
  std::string master;
  int item = 0;
};
Step Join(std::string detail, std::string master) { return {Step::Join, std::move(detail), std::move(master)}; }
Step Delete(int item) { return {Step::Delete, "", "", item}; }
Step Clear() { return {Step::Clear, "", "", 0}; }
Step Pick(int item) { return {Step::Pick, "", "", item}; }

// Gives the position of the first match, or -1, which Do reports as a field that is not on offer.
int Find(const Names& items, const std::string& name) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == name) return static_cast<int>(i);
  }
  return -1;
}

class LinkDesModelTest : public LinkTest {
 protected:
  // A session as the MasterFields editor starts it.
  void Start(const std::string& indexName, const std::string& masterFields) {
    // LinkOrders changes the shared orders dataset, and the model takes its session from it
    // afterwards. InitForm therefore has to replace whatever an earlier session left in model_, as
    // several tests start more than one.
    std::vector<TField*> master;
    std::vector<TField*> detail;
    LinkOrders(indexName, masterFields, master, detail);
    model_.InitForm(master, detail, *orders_);
  }
  // Plays one step on the model. A failed fatal check ends this step only; the calling test goes
  // on with the next one.
  void Do(const Step& step) {
    switch (step.kind) {
      case Step::Join: {
        // Fields are looked up by name because the rows shift as joins are made: with ByCust,
        // CustNo is row 0 and Region row 1, but once CustNo is joined Region moves up to row 0.
        const int d = Find(model_.DetailItems(), step.detail);
        const int m = Find(model_.MasterItems(), step.master);
        ASSERT_GE(d, 0) << step.detail << " is not on offer";
        ASSERT_GE(m, 0) << step.master << " is not on offer";
        // Add joins the pair selected at that moment, so both sides are selected first.
        model_.SelectDetail(d);
        model_.SelectMaster(m);
        ASSERT_TRUE(model_.AddEnabled());
        model_.Add();
        break;
      }
      case Step::Delete:
        // Delete removes the selected join, so the selection has to come first.
        model_.SelectJoin(step.item);
        model_.Delete();
        break;
      case Step::Clear: model_.Clear(); break;
      case Step::Pick: model_.ChooseIndex(step.item); break;
    }
  }
  // The OK outcome: the result, or "!" and the refusal's message.
  std::string Ok() {
    // Folding both outcomes into one string lets a case state its expectation in a single field.
    // The exclamation mark keeps a refusal apart from a list of master fields.
    try {
      model_.PressOk();
      return model_.Result();
    } catch (const Exception& e) {
      // A refused OK must not leave the session marked as accepted.
      EXPECT_FALSE(model_.OkPressed());
      return "!" + e.Message();
    }
  }

  TLinkDesModel model_;
};

TEST_F(LinkDesModelTest, SessionsFromStartToOk) {
  struct Case {
    const char* what;
    const char* index;         // the detail's current index
    const char* masterFields;  // the link before the session
    std::vector<Step> steps;
    Names joins;
    Names detailItems;
    Names masterItems;
    bool add, del;  // enabling of "&Add" and of "&Delete"/"&Clear"
    std::string ok;
  };
  const std::string order = "!Invalid link order field ";
  // Pick(0) is the primary index, 1 ByCust, 2 ByRegion. The result lists master fields in the
  // order of the dataset's current index: Region joined before CustNo still gives CustNo;Region,
  // and CustNo -> Name gives Name. The joined detail fields must fill that index from its front
  // without a gap. So after Pick(2) a lone Region join is refused under ByCust, which starts with
  // CustNo, and under Cust, which has one field, a second join on Region is refused.
  const std::vector<Case> cases = {
      {"the current link is shown joined", "ByCust", "CustNo", {},
       {"CustNo -> CustNo"}, {"Region"}, {"Region", "Name"}, true, true, "CustNo"},
      {"a full link leaves nothing to add", "ByCust", "CustNo;Region", {},
       {"CustNo -> CustNo", "Region -> Region"}, {}, {"Name"}, false, true, "CustNo;Region"},
      {"without a link nothing is offered until an index is picked", "ByCust", "", {},
       {}, {}, {"CustNo", "Region", "Name"}, false, false, ""},
      {"picking the current index offers its fields", "ByCust", "", {Pick(1)},
       {}, {"CustNo", "Region"}, {"CustNo", "Region", "Name"}, true, false, ""},
      {"CustNo joined to CustNo", "ByCust", "", {Pick(1), Join("CustNo", "CustNo")},
       {"CustNo -> CustNo"}, {"Region"}, {"Region", "Name"}, true, true, "CustNo"},
      {"joins made out of order give the index order", "ByCust", "",
       {Pick(1), Join("Region", "Region"), Join("CustNo", "CustNo")},
       {"Region -> Region", "CustNo -> CustNo"}, {}, {"Name"}, false, true, "CustNo;Region"},
      {"a detail field may join a master field of another name", "ByCust", "",
       {Pick(1), Join("CustNo", "Name")},
       {"CustNo -> Name"}, {"Region"}, {"CustNo", "Region"}, true, true, "Name"},
      {"joining only the second index field is refused", "ByCust", "",
       {Pick(1), Join("Region", "Region")},
       {"Region -> Region"}, {"CustNo"}, {"CustNo", "Name"}, true, true, order + "CustNo not included"},
      {"picking another index empties the joins", "ByCust", "CustNo", {Pick(2)},
       {}, {"Region", "CustNo"}, {"CustNo", "Region", "Name"}, true, false, ""},
      {"joins on a picked index are checked against the current one", "ByCust", "",
       {Pick(2), Join("Region", "Region")},
       {"Region -> Region"}, {"CustNo"}, {"CustNo", "Name"}, true, true, order + "CustNo not included"},
      {"more joins than the current index has fields", "Cust", "",
       {Pick(1), Join("CustNo", "CustNo"), Join("Region", "Region")},
       {"CustNo -> CustNo", "Region -> Region"}, {}, {"Name"}, false, true, order + "Region not included"},
      {"deleting a join offers its fields again", "ByCust", "CustNo;Region", {Delete(0)},
       {"Region -> Region"}, {"CustNo"}, {"CustNo", "Name"}, true, true, order + "CustNo not included"},
      {"deleting the last join", "ByCust", "CustNo;Region", {Delete(1)},
       {"CustNo -> CustNo"}, {"Region"}, {"Region", "Name"}, true, true, "CustNo"},
      {"clearing removes every join", "ByCust", "CustNo;Region", {Clear()},
       {}, {"CustNo", "Region"}, {"CustNo", "Region", "Name"}, true, false, ""},
      {"the primary index item offers the primary index's fields", "", "", {Pick(0)},
       {}, {"OrderNo"}, {"CustNo", "Region", "Name"}, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets index and master fields again, so no case depends on the one before it.
    Start(c.index, c.masterFields);
    for (const Step& step : c.steps) Do(step);
    EXPECT_EQ(model_.JoinItems(), c.joins);
    EXPECT_EQ(model_.DetailItems(), c.detailItems);
    EXPECT_EQ(model_.MasterItems(), c.masterItems);
    EXPECT_EQ(model_.AddEnabled(), c.add);
    EXPECT_EQ(model_.DeleteEnabled(), c.del);
    EXPECT_EQ(model_.ClearEnabled(), c.del);
    // OK is pressed after the lists and buttons have been compared, so those checks see the
    // session just as the steps left it.
    EXPECT_EQ(Ok(), c.ok);
    // Picking an index in the session is a choice of fields to offer and must not switch the
    // dataset itself.
    EXPECT_EQ(orders_->GetIndexName(), c.index) << "the dataset's index changed";
  }
}

TEST_F(LinkDesModelTest, IndexListNamesThePrimaryIndexAndSelectsTheCurrentOne) {
  struct Case {
    const char* index;
    int selected;
  };
  // The expected positions follow the order in which LinkTest::SetUp creates the indexes of
  // orders.
  for (const Case& c : {Case{"", 0}, Case{"ByCust", 1}, Case{"ByRegion", 2}, Case{"Cust", 3}}) {
    Start(c.index, "");
    EXPECT_EQ(model_.IndexItems(), (Names{"Primary Index", "ByCust", "ByRegion", "Cust"}));
    EXPECT_EQ(model_.IndexSelected(), c.selected) << c.index;
  }
}

TEST_F(LinkDesModelTest, ListsSelectTheirFirstItemAndARefusedOkLeavesTheSessionOpen) {
  Start("ByCust", "");
  model_.ChooseIndex(1);
  EXPECT_EQ(model_.DetailSelected(), 0);
  EXPECT_EQ(model_.MasterSelected(), 0);
  // No joins exist yet, so there is nothing to select and the position is -1.
  EXPECT_EQ(model_.JoinSelected(), -1);
  model_.SelectDetail(1);  // Region
  model_.SelectMaster(1);  // Region
  model_.Add();
  EXPECT_EQ(model_.JoinSelected(), 0);
  // Row 1 was selected before the join. Region has left the list, so the selection falls back to
  // row 0, which is CustNo.
  EXPECT_EQ(model_.DetailSelected(), 0);
  EXPECT_EQ(Ok(), "!Invalid link order field CustNo not included");
  // The user completes the link and presses OK again.
  model_.Add();
  // The second Add needed no selection by the test, as CustNo had become the selected item on both
  // sides. The joins were made as Region, then CustNo, yet the result follows ByCust.
  EXPECT_EQ(Ok(), "CustNo;Region");
  EXPECT_TRUE(model_.OkPressed());
  // Cancelling after an accepted OK withdraws both the accepted state and the result.
  model_.PressCancel();
  EXPECT_FALSE(model_.OkPressed());
  EXPECT_EQ(model_.Result(), "");
}

TEST_F(LinkDesModelTest, MoreMasterFieldsThanIndexFieldsStartWithThePairsThereAre) {
  // Cust has one field while the link names two master fields. Only the first pair, CustNo with
  // CustNo, can be formed, and the leftover Region goes back on offer on the master side.
  Start("Cust", "CustNo;Region");
  EXPECT_EQ(model_.JoinItems(), (Names{"CustNo -> CustNo"}));
  EXPECT_EQ(model_.MasterItems(), (Names{"Region", "Name"}));
}

}  // namespace
}  // namespace design_test
