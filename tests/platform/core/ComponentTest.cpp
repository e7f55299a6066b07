// Tests of the component base and the application object: owners free their components
// (last added first), names are unique per owner ignoring case, free notifications reach
// the other side, Loaded ends the loading state, and the exception sink delivers
// messages to a handler, ignores EAbort and survives a handler that raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/core/Errors.h"

namespace {

// Tests build small owner trees or drive the shared application object and check the results from
// outside. Destructor order is recorded through this global pointer: a Logged object appends its
// tag to the vector it points at, so a test must set it before the frees it wants to see and clear
// it before the vector goes away. The exception tests install a handler on the single
// Application(), which their fixture removes again.
std::vector<std::string>* gLog = nullptr;

class Logged : public TComponent {
 public:
  Logged(TComponent* owner, std::string tag) : TComponent(owner), tag_(std::move(tag)) {}
  ~Logged() override {
    // Null outside the order test, so watchers in other tests free silently. This body runs before
    // the base destructor, which is why an owner is logged ahead of its components.
    if (gLog) gLog->push_back("free " + tag_);
  }
  TComponent* watched = nullptr;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == watched) watched = nullptr;
  }

 private:
  std::string tag_;
};

TEST(ComponentTest, OwnerFreesItsComponentsLastFirst) {
  std::vector<std::string> log;
  gLog = &log;
  {
    // The inner scope frees owner while gLog still points at a live vector, so the log is complete
    // before it is compared.
    Logged owner(nullptr, "owner");
    new Logged(&owner, "a");
    auto* b = new Logged(&owner, "b");
    new Logged(b, "b1");
    new Logged(&owner, "c");
    EXPECT_EQ(owner.ComponentCount(), 3);
  }
  gLog = nullptr;
  // b1 belongs to b, not to owner, so it is missing from the count of 3 and is freed between b and
  // a.
  EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free c", "free b", "free b1", "free a"}));
}

TEST(ComponentTest, FreeingAComponentRemovesItFromItsOwner) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_THROW(owner.Components(1), EListError);
}

TEST(ComponentTest, NamesAreUniquePerOwnerIgnoringCase) {
  TComponent owner;
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Table1");
  EXPECT_THROW(b->SetName("TABLE1"), EComponentError);
  b->SetName("Table2");
  EXPECT_EQ(owner.FindComponent("table2"), b);
  EXPECT_EQ(owner.FindComponent("none"), nullptr);
}

TEST(ComponentTest, FreeNotificationReachesTheOtherSide) {
  Logged watcher(nullptr, "w");
  auto* target = new TComponent;
  watcher.watched = target;
  watcher.FreeNotification(target);
  delete target;
  EXPECT_EQ(watcher.watched, nullptr);
}

TEST(ComponentTest, LoadingStateEndsWithLoaded) {
  TComponent c;
  c.BeginLoading();
  EXPECT_TRUE(c.ComponentState().Contains(csLoading));
  c.Loaded();
  EXPECT_FALSE(c.ComponentState().Contains(csLoading));
  // The flag is set before the child exists, so this checks that a new component takes the state
  // from its owner.
  c.SetDesigning(true);
  auto* child = new TComponent(&c);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
}

class ApplicationTest : public ::testing::Test {
 protected:
  // A handler may capture locals of its test by reference, so it must not outlive that test.
  void TearDown() override { Application().OnException = nullptr; }
};

TEST_F(ApplicationTest, ExceptionSinkDeliversToTheHandler) {
  std::vector<std::string> seen;
  Application().OnException = [&](TObject*, const std::exception& e) { seen.push_back(e.what()); };
  try {
    throw EDatabaseError("boom");
  } catch (...) {
    Application().HandleException();
  }
  try {
    Abort();
  } catch (...) {
    Application().HandleException();  // silent
  }
  Application().HandleException();  // outside a catch: nothing
  EXPECT_EQ(seen, std::vector<std::string>{"boom"});
}

TEST_F(ApplicationTest, HandlerThatRaisesDoesNotEscape) {
  Application().OnException = [](TObject*, const std::exception&) { throw Exception("inner"); };
  try {
    throw Exception("outer");
  } catch (...) {
    EXPECT_NO_THROW(Application().HandleException());
  }
}

TEST_F(ApplicationTest, ClientHandleValue) {
  const auto old = Application().Handle();
  Application().SetHandle(77);
  EXPECT_EQ(Application().Handle(), 77);
  Application().SetHandle(old);
}

}  // namespace
