// Which registered editor a property gets: the type must match, a class restricts to
// that class and its descendants, a name to that property; the most specific wins and
// the later of equals. Without a registration string properties get the string editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/design/DesignRegistry.h"
#include "platform/design/Designer.h"

namespace {

// A small class tree: TComponent <- TBase <- TLeaf, and TOther beside TBase.
struct Tree {
  TComponentClass base{"TBase", &ComponentClass(), {}, {}};
  // Descriptors name their ancestor by address, and this one points at `base` in the same Tree. A
  // copied Tree would have a leaf that still refers to the first one's base.
  TComponentClass leaf{"TLeaf", &base, {}, {}};
  TComponentClass other{"TOther", &ComponentClass(), {}, {}};
  // A copy of TBase's descriptor, as another package would carry it.
  TComponentClass baseCopy{"tbase", &ComponentClass(), {}, {}};
};

// The getter yields an empty string and there is no setter, which is enough for matching by name
// and type. It also makes the property read-only, which the Boolean case further down relies on.
TPropertyInfo Prop(const char* name, const TTypeInfo& type) {
  return {name, type, [](TComponent&) { return std::string(); }, nullptr};
}

// Each class made here builds the same kind of editor; only the name differs, so a test can tell
// which registration won.
TPropertyEditorClass Named(const char* name) { return EditorClassOf<TStringProperty>(name); }

TEST(DesignRegistryTest, MostSpecificMatchingRegistrationWins) {
  Tree t;
  // A null `cls` means any class and an empty `name` any property. `type` is dereferenced when
  // registering, so it must not be null.
  struct Registration {
    const TTypeInfo* type;
    const TComponentClass* cls;
    const char* name;
    const char* editor;
  };
  struct Case {
    const char* what;
    std::vector<Registration> registrations;
    const TComponentClass* componentClass;
    const char* property;
    const char* expected;  // "" for none
  };
  const TTypeInfo& str = ShortStringType();
  // Where two registrations differ in rank, the stronger one is listed first. A registry that
  // simply took the last match would therefore fail those cases; only in "the later of equals
  // wins" does the order decide.
  const std::vector<Case> cases = {
      {"no registration", {}, &t.leaf, "Caption", ""},
      {"type must match", {{&StringType(), nullptr, "", "Long"}}, &t.leaf, "Caption", ""},
      {"any class, any name", {{&str, nullptr, "", "Any"}}, &t.leaf, "Caption", "Any"},
      {"class restricts to descendants", {{&str, &t.other, "", "Other"}}, &t.leaf, "Caption", ""},
      {"name restricts to that property", {{&str, nullptr, "Hint", "Hint"}}, &t.leaf, "Caption", ""},
      {"name compared ignoring case", {{&str, nullptr, "caption", "Cap"}}, &t.leaf, "Caption", "Cap"},
      {"a class beats any class",
       {{&str, &t.base, "", "Base"}, {&str, nullptr, "", "Any"}},
       &t.leaf, "Caption", "Base"},
      {"the nearer class beats its ancestor",
       {{&str, &t.leaf, "", "Leaf"}, {&str, &t.base, "", "Base"}},
       &t.leaf, "Caption", "Leaf"},
      {"a name beats a nearer class",
       {{&str, nullptr, "Caption", "ByName"}, {&str, &t.leaf, "", "Leaf"}},
       &t.leaf, "Caption", "ByName"},
      {"name and class beat name alone",
       {{&str, &t.base, "Caption", "BaseCaption"}, {&str, nullptr, "Caption", "ByName"}},
       &t.leaf, "Caption", "BaseCaption"},
      {"the later of equals wins",
       {{&str, &t.base, "", "First"}, {&str, &t.base, "", "Second"}},
       &t.leaf, "Caption", "Second"},
      {"a class matched by name across copies", {{&str, &t.baseCopy, "", "Copy"}}, &t.leaf, "Caption", "Copy"},
  };
  for (const Case& c : cases) {
    // A new registry for each case keeps the registrations of one case from matching in the next.
    TDesignRegistry registry;
    for (const Registration& r : c.registrations) {
      registry.RegisterPropertyEditor(*r.type, r.cls, r.name, Named(r.editor));
    }
    // The property is always of the short string type, which is why the registration for
    // StringType() in "type must match" finds nothing.
    const TPropertyInfo property = Prop(c.property, str);
    const TEditorRegistration* found = registry.FindEditor(*c.componentClass, property);
    // FindEditor returns null when nothing matches; that is turned into "" to fit the expected
    // column.
    EXPECT_EQ(found != nullptr ? found->Editor.ClassName : "", c.expected) << c.what;
  }
}

TEST(DesignRegistryTest, PalettePagesInFirstAppearanceOrder) {
  Tree t;
  TDesignRegistry registry;
  registry.RegisterComponents("Data Access", {&t.base, &t.leaf});
  registry.RegisterComponents("Samples", {&t.other});
  // Page names are compared ignoring case, so this joins the first page, which keeps its first
  // spelling. The component is still added although "tbase" differs from TBase only in case,
  // giving 2 + 1 + 1 = 4 entries.
  registry.RegisterComponents("data access", {&t.baseCopy});
  EXPECT_EQ(registry.Pages(), (std::vector<std::string>{"Data Access", "Samples"}));
  ASSERT_EQ(registry.Components().size(), 4u);
  EXPECT_EQ(registry.FindComponentClass("TLEAF"), &t.leaf);
  EXPECT_EQ(registry.FindComponentClass("TNone"), nullptr);
}

TEST(DesignRegistryTest, UnregisteredPropertiesGetTheStringOrTheBaseEditor) {
  TDesignRegistry registry;
  TDesigner designer;
  TComponent component;
  component.SetName("Table1");
  const TPropertyInfo name = *ComponentClass().FindProperty("name");
  // The registry is empty, so the choice rests on the property's type alone: Name gets the string
  // editor, while the Boolean below gets one that is no TStringProperty.
  auto nameEditor = registry.CreateEditor(designer, component, ComponentClass(), name);
  EXPECT_NE(dynamic_cast<TStringProperty*>(nameEditor.get()), nullptr);
  EXPECT_EQ(nameEditor->GetValue(), "Table1");

  const TPropertyInfo flag = Prop("Flag", BooleanType());
  auto flagEditor = registry.CreateEditor(designer, component, ComponentClass(), flag);
  EXPECT_EQ(dynamic_cast<TStringProperty*>(flagEditor.get()), nullptr);
  EXPECT_TRUE(flagEditor->GetAttributes().Contains(paReadOnly));
}

TEST(DesignRegistryTest, PropertiesAreFoundInAncestorsAndListedAncestorsFirst) {
  Tree t;
  t.base.Properties.push_back(Prop("Caption", ShortStringType()));
  t.leaf.Properties.push_back(Prop("Hint", ShortStringType()));
  EXPECT_NE(t.leaf.FindProperty("caption"), nullptr);
  // The search goes from a class up to its ancestors, never down: the leaf finds the base's
  // Caption, but the base does not find the leaf's Hint.
  EXPECT_EQ(t.base.FindProperty("Hint"), nullptr);
  std::vector<std::string> names;
  for (const TPropertyInfo* p : t.leaf.AllProperties()) names.push_back(p->Name);
  // "Name" was not added here; it comes from TComponent, the root, and so is listed first.
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Caption", "Hint"}));
  // Depth counts the steps up to TComponent: TLeaf to TBase to TComponent makes 2.
  EXPECT_EQ(t.leaf.Depth(), 2);
  EXPECT_TRUE(BooleanValue("true"));
  EXPECT_FALSE(BooleanValue("FALSE"));
  // Text other than true or false is refused with an exception instead of being read as false.
  EXPECT_THROW(BooleanValue("yes"), EConvertError);
  EXPECT_TRUE(t.leaf.InheritsFrom("TComponent"));
  EXPECT_FALSE(t.leaf.InheritsFrom("TOther"));
}

}  // namespace
