// Tests of the data navigator: which buttons are enabled in each state of the dataset,
// what each click does, the delete confirmation, and errors of an action reaching the
// message dialog instead of the event loop.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "TestTable.h"
#include "platform/gui/DBNavigator.h"
#include "platform/gui/ScriptedDialogService.h"

namespace {

// These tests press the navigator's buttons over a table of three records and check what the
// dataset does in response. State changes travel through the data source to the navigator, which
// enables or disables its buttons; clicks travel back as dataset actions. Questions and errors end
// up in the scripted dialog service, so a click returns without a user, provided its answer was
// queued first.
class DBNavigatorTest : public ::testing::Test {
 protected:
  DBNavigatorTest() : t(3) {
    source.SetDataSet(&t.ds);
    nav.SetDataSource(&source);
  }

  // One character per button, first to refresh: 1 enabled, 0 disabled.
  std::string Enabled() {
    std::string s;
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b) {
      s += nav.Button(static_cast<TNavigateBtn>(b))->isEnabled() ? '1' : '0';
    }
    return s;
  }
  // A disabled button ignores the click, so tests may press one to show that nothing happens.
  void Click(TNavigateBtn button) { QTest::mouseClick(nav.Button(button), Qt::LeftButton); }

  ScriptedDialogService dialogs;
  TestTable t;
  TDataSource source;
  TDBNavigator nav;
};

TEST_F(DBNavigatorTest, ButtonsFollowTheState) {
  struct Case {
    const char* name;
    std::function<void(TestTable&)> setUp;
    const char* enabled;  // First Prior Next Last Insert Delete Edit Post Cancel Refresh
  };
  // The strings follow the button order above. "0011111001" on the first record means no First or
  // Prior, no Post or Cancel, and the other six enabled.
  const Case cases[] = {
      {"first record", [](TestTable& t) { t.ds.First(); }, "0011111001"},
      {"middle record", [](TestTable& t) { t.ds.Next(); }, "1111111001"},
      {"last record", [](TestTable& t) { t.ds.Last(); }, "1100111001"},
      {"editing", [](TestTable& t) { t.ds.Next(), t.ds.Edit(); }, "1111110110"},
      {"inserting", [](TestTable& t) { t.ds.Insert(); }, "0011110110"},
      {"read-only", [](TestTable& t) { t.ds.ReadOnly = true, t.ds.Next(); }, "1111000001"},
      {"empty", [](TestTable& t) { for (t.ds.First(); !t.ds.IsEmpty();) t.ds.Delete(); }, "0000101001"},  // edit inserts
      {"closed", [](TestTable& t) { t.ds.Close(); }, "0000000000"},
  };
  for (const Case& c : cases) {
    // Each case gets its own table, source and navigator, which hide the fixture's members. Some
    // cases delete the records or close the dataset, and that must not reach the next case.
    TestTable t(3);
    TDataSource source;
    source.SetDataSet(&t.ds);
    TDBNavigator nav;
    nav.SetDataSource(&source);
    c.setUp(t);
    std::string s;
    for (int b = 0; b < TDBNavigator::kButtonCount; ++b) {
      s += nav.Button(static_cast<TNavigateBtn>(b))->isEnabled() ? '1' : '0';
    }
    EXPECT_EQ(s, c.enabled) << c.name;
  }
}

TEST_F(DBNavigatorTest, ClicksCarryOutTheActions) {
  std::vector<TNavigateBtn> clicked;
  nav.OnClick = [&](TDBNavigator*, TNavigateBtn b) { clicked.push_back(b); };

  Click(nbPrior);  // disabled at the first record: nothing
  EXPECT_TRUE(clicked.empty());
  Click(nbNext);
  EXPECT_EQ(t.Id(), 2);
  Click(nbLast);
  EXPECT_EQ(t.Id(), 3);
  Click(nbPrior);
  EXPECT_EQ(t.Id(), 2);
  Click(nbFirst);
  EXPECT_EQ(t.Id(), 1);

  Click(nbEdit);
  EXPECT_EQ(t.ds.State(), dsEdit);
  t.name->SetAsString("Changed");
  Click(nbPost);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.name->AsString(), "Changed");

  Click(nbInsert);
  EXPECT_EQ(t.ds.State(), dsInsert);
  Click(nbCancel);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(t.ds.RecordCount(), 3);
  Click(nbRefresh);
  EXPECT_EQ(t.Id(), 1);

  // The first click, on the disabled Prior button, is missing from this list: the handler is told
  // of actions, not of attempts.
  const std::vector<TNavigateBtn> expected = {nbNext, nbLast,   nbPrior,  nbFirst,  nbEdit,
                                              nbPost, nbInsert, nbCancel, nbRefresh};
  EXPECT_EQ(clicked, expected);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DBNavigatorTest, DeleteAsksFirst) {
  // Queued before the click, because the question is answered while the click is being handled.
  dialogs.Answer(mrCancel);
  Click(nbDelete);
  EXPECT_EQ(t.ds.RecordCount(), 3);
  dialogs.Answer(mrOk);
  Click(nbDelete);
  EXPECT_EQ(t.ds.RecordCount(), 2);
  // With record 1 gone, the record after it becomes current.
  EXPECT_EQ(t.Id(), 2);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, "Delete record?");
  EXPECT_TRUE(dialogs.shown[1].buttons.Contains(mbOK) && dialogs.shown[1].buttons.Contains(mbCancel));

  nav.ConfirmDelete = false;
  Click(nbDelete);
  EXPECT_EQ(t.ds.RecordCount(), 1);
  EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(DBNavigatorTest, FailedActionIsShownAndLeavesTheState) {
  // One post is refused and the next is accepted, so the second click on Post succeeds with the
  // same text.
  t.ds.failingPosts = 1;
  Click(nbEdit);
  t.name->SetAsString("Refused");
  Click(nbPost);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Key violation");
  EXPECT_EQ(dialogs.shown[0].type, mtError);
  EXPECT_EQ(t.ds.State(), dsEdit);
  // Post and Cancel stay enabled after the failure, so the user can try again or give up.
  EXPECT_EQ(Enabled(), "0011110110");
  Click(nbPost);
  EXPECT_EQ(t.ds.State(), dsBrowse);
  EXPECT_EQ(Enabled(), "1111111001");  // after a post the dataset is off its beginning
}

}  // namespace
