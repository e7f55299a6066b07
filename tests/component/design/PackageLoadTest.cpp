// The two design-time packages loaded as the designer loads them, on a machine as the
// setup leaves it: each finds the engine library in the machine's system folder (and,
// before it is there, says where it looked), puts TSandrovel on the palette page "Data
// Access"; the version-4 package registers the TableName, IndexName and MasterFields
// editors, the version-3 package the first two and publishes no master-detail
// properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/design/DesignPackage.h"
#include "platform/design/DesignRegistry.h"
#include "platform/design/Designer.h"
#include "platform/machine/MachineFolder.h"

namespace {

using ::testing::HasSubstr;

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
  // The host program is not linked with the engine library: a package finds it as an
  // installed program does, and without it its component cannot be made.
  TemporaryMachineFolder machine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TDesignRegistry registry;
    LoadDesignPackage(c.path, registry);
    TComponent form;
    try {
      registry.FindComponentClass("TSandrovel")->Create(&form);
      ADD_FAILURE() << "made without the engine library";
    } catch (const std::exception& e) {
      EXPECT_THAT(e.what(), HasSubstr("The library Sandrovel.dll was not found in: "));
    }
  }
  std::filesystem::copy_file(SV_ENGINE_LIBRARY, machine->HostPath(machine->SystemDir()) / "Sandrovel.dll");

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
