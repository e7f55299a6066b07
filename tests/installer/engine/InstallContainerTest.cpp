// Tests of the install object base the registry component hangs on: helper order by
// registered type, circular references, broadcasts to helpers of type 2000 and above,
// the processing rule (include, install types, events, aborts) and containers that go.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "installer/engine/cmp_TInstallContainer.h"
#include "platform/core/Errors.h"

namespace {

// Points at the running fixture's heard vector between SetUp and TearDown and is null otherwise,
// so TTyped checks it before each write.
std::vector<std::string>* gHeard = nullptr;

// Takes its registered type and class name as constructor arguments, so a test can place a helper
// anywhere in the order without a real component class. Events and installs go to the shared list
// as "<name> <event>" and "<name> install", which lets one comparison check both the calls and
// their sequence.
class TTyped : public TInstallObject {
 public:
  TTyped(TComponent* owner, const char* name, TRegisteredType type, const char* className = "TTyped")
      : TInstallObject(owner), type_(type), className_(className) {
    SetName(name);
  }
  std::string_view ClassName() const override { return className_; }
  TRegisteredType RegisteredType() const override { return type_; }
  void HandleInstallEvent(TInstallContainer*, TInstallEvent id, void*) override {
    if (gHeard) gHeard->push_back(Name() + " " + CodeText(id));
  }
  // The line is recorded before the abort is thrown, so an aborted object still shows "<name>
  // install" and a test can tell that the abort came from inside the install step.
  void DoInstall() override {
    if (gHeard) gHeard->push_back(Name() + " install");
    if (abort) throw EAbort("skip");
    TInstallObject::DoInstall();
  }
  bool abort = false;

 private:
  TRegisteredType type_;
  std::string className_;
};

std::vector<std::string> HelperNames(const TInstallContainer& c) {
  std::vector<std::string> names;
  for (int i = 0; i < c.HelperCount(); ++i) names.push_back(c.Helper(i)->Name());
  return names;
}

class InstallContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { gHeard = &heard; }
  void TearDown() override { gHeard = nullptr; }
  // The form owns the new object; SetContainer then makes it a helper of root. Ownership and
  // container are separate links, so an object can outlive its container.
  TTyped* Add(const char* name, TRegisteredType type, const char* className = "TTyped") {
    auto* t = new TTyped(&form, name, type, className);
    t->SetContainer(root);
    return t;
  }
  // Declared before root because root's initializer passes its address as the owner.
  TComponent form;
  TTyped* root = new TTyped(&form, "Root", TRegisteredType::FileContainer);
  std::vector<std::string> heard;
};

TEST_F(InstallContainerTest, HelpersAreOrderedByRegisteredTypeLastAddedFirst) {
  Add("File1", TRegisteredType::File);
  Add("Reg", TRegisteredType::Registry);
  Add("File2", TRegisteredType::File);
  Add("Group", TRegisteredType::Group);
  Add("Dialog", TRegisteredType::Dialog);
  Add("Bde", TRegisteredType::Registry, "TInstallBde");
  // Equal types come out last added first (File2 before File1). Bde has the same Registry type as
  // Reg yet leads the whole list, so the class name TInstallBde outranks the type order.
  EXPECT_EQ(HelperNames(*root), (std::vector<std::string>{"Bde", "Group", "File2", "File1", "Reg", "Dialog"}));
  try {
    // Six helpers fill indexes 0 to 5, so 6 is the first index past the end.
    root->Helper(6);
    ADD_FAILURE();
  } catch (const IEInstallContainer& e) {
    EXPECT_STREQ(e.what(),
                 "Tried to reference a helper component in the following component: Root. The following index was used: 6");
  }
}

TEST_F(InstallContainerTest, CircularReferencesAreRefused) {
  TTyped* child = Add("Child", TRegisteredType::FileContainer);
  auto* grandChild = new TTyped(&form, "GrandChild", TRegisteredType::FileContainer);
  grandChild->SetContainer(child);
  // The three targets are root itself, its direct helper and a helper two levels down, so the
  // check has to follow the whole chain and not just compare neighbours.
  for (TInstallContainer* target : {static_cast<TInstallContainer*>(root), static_cast<TInstallContainer*>(child),
                                    static_cast<TInstallContainer*>(grandChild)}) {
    try {
      root->SetContainer(target);
      ADD_FAILURE() << target->Name();
    } catch (const IEInstallContainer& e) {
      EXPECT_STREQ(e.what(), "Circular reference");
    }
  }
  // A refused call leaves the old container in place, which is none here.
  EXPECT_EQ(root->Container(), nullptr);
  EXPECT_THROW(root->AddHelper(nullptr), IEInstallContainer);
  // The base class has no registered type of its own and throws; descendants have to override
  // RegisteredType, as TTyped does.
  TInstallContainer plain(nullptr);
  EXPECT_THROW(plain.RegisteredType(), IEInstallContainer);
}

TEST_F(InstallContainerTest, BroadcastsReachTypesFromTwoThousandOnly) {
  Add("Group", TRegisteredType::Group);
  Add("Dir", TRegisteredType::FileContainer);
  Add("File", TRegisteredType::File);
  Add("Reg", TRegisteredType::Registry);
  root->BroadcastEvent(root, TInstallEvent::ShowStatus, nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"File " + CodeText(TInstallEvent::ShowStatus), "Reg " + CodeText(TInstallEvent::ShowStatus)}));
}

TEST_F(InstallContainerTest, ProcessFollowsIncludeAndInstallTypes) {
  TTyped* file = Add("File", TRegisteredType::File);
  auto* listener = new TTyped(&form, "Listener", TRegisteredType::File);
  // The listener hangs from the file, so it hears what the file broadcasts while it is processed.
  listener->SetContainer(file);
  std::vector<std::string> events;
  file->OnBeforeProcess = [&](TInstallContainer* c) { events.push_back("before " + c->Name()); };
  file->OnAfterProcess = [&](TInstallContainer* c) { events.push_back("after " + c->Name()); };

  // With Include off, Process stops after the "before" notifications: neither the Included event
  // nor OnAfterProcess follows.
  file->SetInclude(false);
  file->Process();
  EXPECT_EQ(heard, std::vector<std::string>{"Listener " + CodeText(TInstallEvent::BeforeProcess)});
  EXPECT_EQ(events, std::vector<std::string>{"before File"});

  heard.clear();
  file->SetInclude(true);
  // An empty set is not kept: it reads back as itFull alone. The compact choice below is therefore
  // outside the set, and the object gets as far as Included but is not installed.
  file->SetInstallTypes({});
  EXPECT_TRUE(file->InstallTypes() == TInstallTypeSet{itFull});
  file->SetChosenInstallType(itCompact);
  file->Process();
  EXPECT_EQ(heard, (std::vector<std::string>{"Listener " + CodeText(TInstallEvent::BeforeProcess), "Listener " + CodeText(TInstallEvent::Included)}));
  EXPECT_FALSE(file->Processed());

  heard.clear();
  root->SetChosenInstallType(itCustom);  // reaches the helpers too
  EXPECT_EQ(file->ChosenInstallType(), itCustom);
  file->Process();
  // itCustom is not in the set {itFull} either, yet the file installs, so a custom choice is not
  // held against the set. This is the full sequence: before, included, install, after.
  EXPECT_EQ(heard, (std::vector<std::string>{"Listener " + CodeText(TInstallEvent::BeforeProcess), "Listener " + CodeText(TInstallEvent::Included), "File install", "Listener " + CodeText(TInstallEvent::AfterProcess)}));
  EXPECT_TRUE(file->Processed());

  // An abort skips the object silently.
  heard.clear();
  file->abort = true;
  EXPECT_NO_THROW(file->Process());
  // The install line is the last one heard, so AfterProcess is not broadcast once the object has
  // aborted.
  EXPECT_EQ(heard.back(), "File install");
}

TEST_F(InstallContainerTest, ObjectsWaitForTheirContainerDuringARun) {
  TTyped* file = Add("File", TRegisteredType::File);
  SetInstallRunning(true);
  // While a run is on, an object whose container has not been processed returns without a single
  // notification. Processing root first is what lets the second call through.
  file->Process();
  EXPECT_TRUE(heard.empty());
  root->Process();  // processes itself; the file has no ProcessWithContainer
  file->Process();
  SetInstallRunning(false);
  // The file hears its container's notifications, then is processed itself.
  EXPECT_EQ(heard,
            (std::vector<std::string>{"File " + CodeText(TInstallEvent::BeforeProcess), "File " + CodeText(TInstallEvent::Included), "Root install", "File " + CodeText(TInstallEvent::AfterProcess), "File install"}));
}

TEST_F(InstallContainerTest, ContainersThatGoAreForgotten) {
  TTyped* dir = Add("Dir", TRegisteredType::FileContainer);
  TTyped* file = new TTyped(&form, "File", TRegisteredType::File);
  file->SetContainer(dir);
  // The helper of a deleted container is not deleted with it: the form still owns the file, and
  // only its container link is cleared.
  delete dir;
  EXPECT_EQ(file->Container(), nullptr);
  EXPECT_EQ(HelperNames(*root), std::vector<std::string>{});
  TTyped* other = Add("Other", TRegisteredType::File);
  delete other;
  EXPECT_EQ(root->HelperCount(), 0);
  const auto& all = InstallContainers();
  // The global list still holds the surviving file, exactly once, after its container has gone.
  EXPECT_EQ(std::count(all.begin(), all.end(), static_cast<TInstallContainer*>(file)), 1);
}

}  // namespace
