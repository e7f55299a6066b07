// Tests of reading streamed components into objects and writing them back: every kind
// of value reaches its setter, setters run while the object is loading, references are
// resolved after the whole form (also forward and from collection items), Loaded runs in
// creation order, faults name their line and leave nothing half-read, and a form read,
// written and read again is the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Font.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"

namespace {

// Shared by every component in this file: Note() and the Loaded() overrides append to it, and
// SetUp() empties it before each test. Only the order test reads it, and it compares the whole
// sequence, so an extra push_back in a setter or in Loaded() would break that test.
std::vector<std::string> gLog;

enum TKind { kdNone, kdFile, kdKey };
enum TOpt { opA, opB, opC };
using TOpts = TSet<TOpt>;

// The target pointer is a plain reference to a component elsewhere in the form; an entry never
// deletes it. The reader fills it in after the whole form is read, so it can name a component that
// comes later in the text.
class TEntry : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::string_view ClassName() const override { return "TSampleEntry"; }
  // The cast is to a reference, so a source that is not a TEntry throws std::bad_cast instead of
  // being skipped. Only the pointer in target is copied, which leaves both entries referring to
  // the same component.
  void Assign(const TPersistent& s) override {
    const auto& o = dynamic_cast<const TEntry&>(s);
    ident = o.ident;
    count = o.count;
    target = o.target;
  }
  std::string ident;
  int count = 0;
  TComponent* target = nullptr;
};

class TEntries : public TCollection {
 public:
  // Must stay the same string as TEntry::ClassName() and the name given in RegisterSamples(): the
  // fault case for the unknown property Nope expects this name in its message.
  std::string_view ItemClassName() const override { return "TSampleEntry"; }

 protected:
  // Items are made here and not through the registry, which is why TSampleEntry is registered
  // without Creatable().
  std::unique_ptr<TCollectionItem> NewItem() override { return std::make_unique<TEntry>(this); }
};

// Carries one property of each kind the reader supports here. Number and Partner go through
// setters that log; the other properties are registered with lambdas or member pointers that touch
// the fields directly and leave no trace in gLog.
class TSample : public TComponent {
 public:
  explicit TSample(TComponent* owner) : TComponent(owner) {}
  std::string_view ClassName() const override { return "TSample"; }
  void Loaded() override {
    gLog.push_back("Loaded " + Name());
    TComponent::Loaded();
  }
  // Records the state at the moment of the call, so a setter run during the read gives "Number
  // loading" and the same setter called afterwards gives "Number live".
  void Note(const char* what) {
    gLog.push_back(std::string(what) + (ComponentState().Contains(csLoading) ? " loading" : " live"));
  }
  void SetNumber(int v) {
    Note("Number");
    number = v;
  }
  void SetPartner(TComponent* c) {
    Note("Partner");
    partner = c;
  }

  int number = 0;
  double ratio = 0;
  // The initial values are repeated as defaults in RegisterSamples(). The two have to agree: the
  // write test expects an untouched object to leave out both Caption = 'Hello' and Number = 0.
  std::string caption = "Hello";
  TKind kind = kdNone;
  bool enabled = true;
  TOpts opts{opA};
  // Held by value and registered through its address, so the reader changes this font in place and
  // there is no setter to call. The same goes for entries below.
  TFont font;
  std::vector<std::string> lines;
  TEntries entries;
  std::string data;
  // Not owned. First and Second point at each other in the sample form, so deleting through this
  // pointer would destroy components that belong to the form.
  TComponent* partner = nullptr;
  TEvent<void(TSample*)> onFire;
  int uniqueId = -1;  // a value the class stores for itself, only once assigned
};

// The root for most tests. Its Loaded() logs just as TSample's does, so that the root's own place
// in the order of Loaded calls can be checked.
class TSampleForm : public TComponent {
 public:
  explicit TSampleForm(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string_view ClassName() const override { return "TSampleForm"; }
  void Loaded() override {
    gLog.push_back("Loaded " + Name());
    TComponent::Loaded();
  }
  // Filled by the handler registered as FireHandler, with the name of the sample passed to the
  // event.
  std::vector<std::string> fired;
};

// A component whose constructor makes a companion on the same owner, as install objects
// make the standard path specifiers of their form.
class TWithCompanion : public TSample {
 public:
  // No pointer to the companion is kept, so its lifetime rests with the owner. The fault test uses
  // this class to check that a failed read also removes components that the text never mentioned.
  explicit TWithCompanion(TComponent* owner) : TSample(owner) { new TSample(owner); }
  std::string_view ClassName() const override { return "TWithCompanion"; }
};

// A root whose constructor makes one component itself, as a form made from an ancestor.
class TDerivedForm : public TSampleForm {
 public:
  // The name is what "inherited Base" in the text is looked up by. TSampleForm makes no such
  // component, so the same line under that root is a fault.
  explicit TDerivedForm(TComponent* owner = nullptr) : TSampleForm(owner) {
    (new TSample(this))->SetName("Base");
  }
  std::string_view ClassName() const override { return "TDerivedForm"; }
};

// SetUp() calls this for each test, so the registry has to accept the same names being registered
// repeatedly in one process. TSample and TSampleForm come before the classes that name them as
// parent.
void RegisterSamples() {
  RegisterCoreClasses();
  TClassBuilder<TEntry>("TSampleEntry", "TPersistent")
      .String("Ident", [](const TEntry& e) { return e.ident; }, [](TEntry& e, const std::string& v) { e.ident = v; })
      .Integer("Count", [](const TEntry& e) { return e.count; }, [](TEntry& e, int v) { e.count = v; }, 0)
      .Component("Target", [](const TEntry& e) { return e.target; },
                 [](TEntry& e, TComponent* c) { e.target = c; });
  // Number and Partner are bound to the logging setters. UniqueID has no default and relies on
  // StoredWhen instead: 0 is written because it is >= 0, while the initial -1 is left out.
  TClassBuilder<TSample>("TSample", "TComponent")
      .Creatable()
      .Integer("Number", [](const TSample& s) { return s.number; }, &TSample::SetNumber, 0)
      .Float("Ratio", [](const TSample& s) { return s.ratio; }, [](TSample& s, double v) { s.ratio = v; }, 0.0)
      .String("Caption", [](const TSample& s) { return s.caption; },
              [](TSample& s, const std::string& v) { s.caption = v; }, std::string("Hello"))
      .Enum<TKind>("Kind", {"kdNone", "kdFile", "kdKey"}, [](const TSample& s) { return s.kind; },
                   [](TSample& s, TKind k) { s.kind = k; }, kdNone)
      .Boolean("Enabled", [](const TSample& s) { return s.enabled; }, [](TSample& s, bool b) { s.enabled = b; },
               true)
      .Set<TOpts>("Opts", {"opA", "opB", "opC"}, [](const TSample& s) { return s.opts; },
                  [](TSample& s, TOpts o) { s.opts = o; }, TOpts{opA})
      .Object("Font", [](TSample& s) { return &s.font; })
      .Strings("Lines", [](const TSample& s) { return s.lines; },
               [](TSample& s, const std::vector<std::string>& v) { s.lines = v; })
      .Collection("Entries", [](TSample& s) { return &s.entries; })
      .Binary("Data", [](const TSample& s) { return s.data; }, [](TSample& s, const std::string& v) { s.data = v; })
      .Component("Partner", [](const TSample& s) { return s.partner; }, &TSample::SetPartner)
      .Integer("UniqueID", [](const TSample& s) { return s.uniqueId; }, [](TSample& s, int v) { s.uniqueId = v; })
      .StoredWhen([](const TSample& s) { return s.uniqueId >= 0; })
      .Event<void(TSample*)>("OnFire", [](TSample& s) -> auto& { return s.onFire; });
  // A handler is registered as a function that takes the form and returns the callable. The
  // callable captures that form by reference, so an event bound to it must not be fired after the
  // form is gone. WrongShape takes an int so that assigning it to OnFire can be refused.
  TClassBuilder<TSampleForm>("TSampleForm", "TComponent")
      .Creatable()
      .Handler<void(TSample*)>("FireHandler",
                               [](TSampleForm& f) { return [&f](TSample* s) { f.fired.push_back(s->Name()); }; })
      .Handler<void(int)>("WrongShape", [](TSampleForm&) { return [](int) {}; });
  TClassBuilder<TDerivedForm>("TDerivedForm", "TSampleForm").Creatable();
  TClassBuilder<TWithCompanion>("TWithCompanion", "TSample").Creatable();
}

class FormReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSamples();
    gLog.clear();
  }
  // Gives null for a component of another class as well, so tests that go on to use several fields
  // assert on the result first.
  TSample* Sample(TComponent* root, const char* name) { return dynamic_cast<TSample*>(root->FindComponent(name)); }
};

// First refers to Second before Second exists, Second refers back to First, and the second
// collection item names the root itself. UniqueID is 0 because that is the lowest value its
// StoredWhen condition still writes.
const char* kEveryKind =
    "object Form1: TSampleForm\n"
    "  Tag = 7\n"
    "  object First: TSample\n"
    "    Number = $10\n"
    "    Ratio = 2.5\n"
    "    Caption = 'Line'#13#10'two'\n"
    "    Kind = kdKey\n"
    "    Enabled = False\n"
    "    Opts = [opB, opC]\n"
    "    Font.Name = 'Arial'\n"
    "    Font.Height = -24\n"
    "    Font.Charset = EASTEUROPE_CHARSET\n"
    "    Font.Style = [fsBold]\n"
    "    Lines.Strings = (\n"
    "      'alpha'\n"
    "      'beta')\n"
    "    Entries = <\n"
    "      item\n"
    "        Ident = 'RootDir'\n"
    "        Count = 3\n"
    "        Target = Second\n"
    "      end\n"
    "      item\n"
    "        Target = Form1\n"
    "      end>\n"
    "    Data = {\n"
    "      DEADBEEF}\n"
    "    Partner = Second\n"
    "    OnFire = FireHandler\n"
    "    UniqueID = 0\n"
    "  end\n"
    "  object Second: TSample\n"
    "    Partner = First\n"
    "  end\n"
    "end\n";

TEST_F(FormReaderTest, EveryKindOfValueReachesItsObject) {
  TSampleForm form;
  ReadComponentText(kEveryKind, &form);
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Tag(), 7);
  TSample* first = Sample(&form, "First");
  TSample* second = Sample(&form, "Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // $10 is hexadecimal, hence 16.
  EXPECT_EQ(first->number, 16);
  EXPECT_EQ(first->ratio, 2.5);
  EXPECT_EQ(first->caption, "Line\r\ntwo");
  EXPECT_EQ(first->kind, kdKey);
  EXPECT_FALSE(first->enabled);
  EXPECT_TRUE(first->opts == (TOpts{opB, opC}));
  EXPECT_EQ(first->font.Name(), "Arial");
  EXPECT_EQ(first->font.Height(), -24);
  // A negative height is the character height in pixels; 24 * 72 / 96 gives 18 points.
  EXPECT_EQ(first->font.Size(), 18);
  EXPECT_EQ(first->font.Charset(), 238);
  EXPECT_TRUE(first->font.Style() == TFontStyles{fsBold});
  EXPECT_EQ(first->lines, (std::vector<std::string>{"alpha", "beta"}));
  ASSERT_EQ(first->entries.Count(), 2);
  auto* e0 = static_cast<TEntry*>(first->entries.Items(0));
  EXPECT_EQ(e0->ident, "RootDir");
  EXPECT_EQ(e0->count, 3);
  EXPECT_EQ(e0->target, second);  // a forward reference from a collection item
  EXPECT_EQ(static_cast<TEntry*>(first->entries.Items(1))->target, &form);
  EXPECT_EQ(first->data, "\xDE\xAD\xBE\xEF");
  EXPECT_EQ(first->partner, second);  // forward
  EXPECT_EQ(second->partner, first);  // backward
  EXPECT_EQ(first->onFire.method, "FireHandler");
  // Firing the event shows that the name was bound to a working callable on this form, not merely
  // stored: the handler adds the sender's name to form.fired.
  first->onFire(first);
  EXPECT_EQ(form.fired, std::vector<std::string>{"First"});
  EXPECT_EQ(first->uniqueId, 0);
  EXPECT_EQ(second->uniqueId, -1);
  // Untouched properties keep what the constructor gave them.
  EXPECT_EQ(second->caption, "Hello");
  EXPECT_TRUE(second->opts == TOpts{opA});
}

TEST_F(FormReaderTest, SettersRunWhileLoadingAndLoadedFollowsCreationOrder) {
  TSampleForm form;
  ReadComponentText(kEveryKind, &form);
  // One Number line, as only First sets it, then one Partner line for each sample. The Partner
  // lines come after all plain values but before the first Loaded, so references are set while
  // csLoading is still on.
  const std::vector<std::string> expected = {"Number loading", "Partner loading", "Partner loading",
                                             "Loaded Form1",   "Loaded First",    "Loaded Second"};
  EXPECT_EQ(gLog, expected);
  EXPECT_FALSE(Sample(&form, "First")->ComponentState().Contains(csLoading));
  Sample(&form, "First")->SetNumber(1);
  EXPECT_EQ(gLog.back(), "Number live");
}

TEST_F(FormReaderTest, RootMadeFromTheRegistryAndInheritedObjectsFound) {
  // With no root passed in, the reader creates one from the class named in the text and the caller
  // owns the result.
  std::unique_ptr<TComponent> root(ReadComponentText(
      "object Derived: TDerivedForm\n"
      "  inherited Base: TSample\n"
      "    Number = 5\n"
      "  end\n"
      "end\n"));
  ASSERT_EQ(root->ClassName(), "TDerivedForm");
  // A count of 1 shows that "inherited" reused the component made by the constructor and did not
  // add a second Base.
  ASSERT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(Sample(root.get(), "Base")->number, 5);
}

TEST_F(FormReaderTest, FaultsNameTheirLineAndLeaveNothingBehind) {
  struct Case {
    const char* body;  // inside "object Form1: TSampleForm" ... "end"
    int line;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"  object A: TNoSuchClass\n  end\n", 2, "Class TNoSuchClass not found"},
      {"  object A: TSample\n    Colour = 1\n  end\n", 3, "Property Colour does not exist"},
      {"  object A: TSample\n    Font.Shade = 1\n  end\n", 3, "Property Shade does not exist"},
      {"  object A: TSample\n    Caption.Size = 1\n  end\n", 3, "has no sub-properties"},
      {"  object A: TSample\n    Kind = kdDisk\n  end\n", 3, "kdDisk is not a value of Kind"},
      {"  object A: TSample\n    Opts = [opA, opZ]\n  end\n", 3, "opZ is not a value of Opts"},
      {"  object A: TSample\n    Number = 4294967296\n  end\n", 3, "out of range"},
      {"  object A: TSample\n    Number = 'five'\n  end\n", 3, "Number cannot take a string"},
      {"  object A: TSample\n    Caption = 5\n  end\n", 3, "Caption cannot take an integer"},
      {"  object A: TSample\n    Font = 5\n  end\n", 3, "is an object"},
      {"  object A: TSample\n    Font.Charset = NO_CHARSET\n  end\n", 3, "Invalid property value"},
      {"  object A: TSample\n    Lines.Strings = (\n      1)\n  end\n", 4, "string expected"},
      {"  object A: TSample\n  end\n  object B: TSample\n\n    Partner = Nobody\n  end\n", 6,
       "unresolved reference to Nobody"},
      {"  object A: TSample\n    Entries = <\n      item\n        Target = Ghost\n      end>\n  end\n", 5,
       "unresolved reference to Ghost"},
      {"  object A: TSample\n    OnFire = NoHandler\n  end\n", 3, "method NoHandler does not exist"},
      {"  object A: TSample\n    OnFire = WrongShape\n  end\n", 3, "does not fit the event"},
      {"  object A: TSample\n  end\n  object a: TSample\n  end\n", 4, "already exists"},
      {"  object 1A: TSample\n  end\n", 2, "Invalid number"},
      {"  inherited Base: TSample\n  end\n", 2, "Inherited component Base not found"},
      {"  object A: TSample\n    Entries = <\n      item\n        Nope = 1\n      end>\n  end\n", 5,
       "Property Nope does not exist in TSampleEntry"},
      {"  object A: TWithCompanion\n  end\n  object B: TSample\n    Kind = 1\n  end\n", 5, "Kind cannot take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A fresh form for each case, so that the checks after the catch see only what this one read
    // left behind.
    TSampleForm form;
    const std::string text = std::string("object Form1: TSampleForm\n") + c.body + "end\n";
    try {
      ReadComponentText(text, &form);
      ADD_FAILURE() << "accepted";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.Message();
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
    }
    // Several cases fail after A has been created, one of them with a companion too, so 0 means
    // that the reader took back everything it had added to a form it does not own.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_FALSE(form.ComponentState().Contains(csLoading));
  }
}

TEST_F(FormReaderTest, WrongRootClassIsRefused) {
  TSampleForm form;
  // TDerivedForm descends from TSampleForm, yet text for the derived class is still refused for a
  // root of the base class.
  EXPECT_THROW(ReadComponentText("object X: TDerivedForm\nend\n", &form), EFormError);
  EXPECT_THROW(ReadComponentText("object X: TNoSuchForm\nend\n"), EFormError);
  EXPECT_THROW(ReadComponentText("object X: TSampleEntry\nend\n"), EFormError);  // not a component
}

TEST_F(FormReaderTest, WrittenFormReadsBackTheSameAndOmitsDefaults) {
  TSampleForm form;
  ReadComponentText(kEveryKind, &form);
  // The printed text uses CRLF line ends. In the first check below, Partner follows directly on
  // Font.Style, which also proves that Second's empty Lines, Entries and Data are left out.
  const std::string written = WriteComponentText(form);
  SCOPED_TRACE(written);
  // Second's defaults are not written (its font is, whole, as fonts are stored).
  EXPECT_NE(written.find("Font.Style = []\r\n    Partner = First\r\n  end\r\nend\r\n"), std::string::npos);
  EXPECT_EQ(written.find("Caption = 'Hello'"), std::string::npos);
  EXPECT_EQ(written.find("Number = 0"), std::string::npos);
  // A value the class stores for itself is written only where it holds one.
  EXPECT_NE(written.find("UniqueID = 0"), std::string::npos);
  EXPECT_EQ(written.find("UniqueID = -1"), std::string::npos);

  TSampleForm again;
  ReadComponentText(written, &again);
  // Compares the text byte for byte; the next check compares trees, taking one straight from the
  // live components without printing it.
  EXPECT_EQ(WriteComponentText(again), written);
  EXPECT_TRUE(SameForm(ParseFormText(written), FormOfComponent(again)));
}

}  // namespace
