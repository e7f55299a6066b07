// The two design-time packages loaded as the designer loads them: each puts TSandrovel
// on the palette page "Data Access"; the version-4 package registers the TableName,
// IndexName and MasterFields editors, the version-3 package the first two and publishes
// no master-detail properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/design/DesignPackage.h"
#include "platform/design/DesignRegistry.h"
#include "platform/design/Designer.h"

namespace {

TEST(PackageLoadTest, EachPackageRegistersTheComponentAndItsEditors) {
  struct Case {
    const char* path;
    std::vector<std::string> editors;
    bool masterDetail;
  };
  const Case cases[] = {
      {SV_PACKAGE_D44, {"TableName TTableNameProperty", "IndexName TIndexNameProperty",
                        "MasterFields TMasterFieldsProperty"}, true},
      {SV_PACKAGE_D34, {"TableName TTableNameProperty", "IndexName TIndexNameProperty"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TDesignRegistry registry;
    LoadDesignPackage(c.path, registry);
    EXPECT_EQ(registry.Pages(), std::vector<std::string>{"Data Access"});
    ASSERT_EQ(registry.Components().size(), 1u);
    const TComponentClass* sandrovel = registry.FindComponentClass("TSandrovel");
    ASSERT_NE(sandrovel, nullptr);
    EXPECT_TRUE(sandrovel->InheritsFrom("TDataSet"));

    std::vector<std::string> editors;
    for (const TEditorRegistration& r : registry.PropertyEditors()) {
      EXPECT_EQ(r.ComponentClass, sandrovel);
      editors.push_back(r.PropertyName + " " + r.Editor.ClassName);
    }
    EXPECT_EQ(editors, c.editors);
    EXPECT_EQ(sandrovel->FindProperty("MasterFields") != nullptr, c.masterDetail);
    EXPECT_EQ(sandrovel->FindProperty("MasterSource") != nullptr, c.masterDetail);

    // The package's component and editor work from the host's side.
    TComponent form;
    TComponent* table = sandrovel->Create(&form);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->ComponentState().Contains(csDesigning));
    TDesigner designer;
    auto editor = registry.CreateEditor(designer, *table, *sandrovel, *sandrovel->FindProperty("TableName"));
    EXPECT_TRUE(editor->GetAttributes().Contains(paDialog));
    editor->SetValue("/data/customer.svi");
    EXPECT_EQ(editor->GetValue(), "/data/customer.svi");
    EXPECT_EQ(designer.ModifiedCount(), 1);
  }
}

}  // namespace
