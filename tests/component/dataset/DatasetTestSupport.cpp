// Table creation and the dataset fixture.
#include "DatasetTestSupport.h"

#include "component/SVImport.h"
#include "engine/common/SVcomm.h"
#include "platform/core/Application.h"
#include "tests/support/TableDesign.h"

namespace dataset_test {

std::unique_ptr<TestSandrovel> OpenDataset(const std::string& path) {
  auto ds = std::make_unique<TestSandrovel>();
  ds->SetTableName(path);
  ds->Open();
  return ds;
}

std::string CreateTable(const std::string& path, const std::vector<TestField>& fields,
                        const std::vector<IndexSpec>& indexes) {
  sv_test::TableDesign design;
  for (const TestField& f : fields) {
    design.Field(f.Name, f.Type, f.Size, f.Required, f.Default, f.Min, f.Max);
  }
  for (const IndexSpec& i : indexes) design.Index(i.Name, i.Fields);
  return sv_test::CreateTable(path, design);
}

std::vector<std::string> EngineIndexes(const std::string& path) {
  std::vector<std::string> out;
  const std::int32_t h = DLL_Connect(1);
  const sv_shortstr p = ToSVText(path);
  // When the open fails, the loop and the close are skipped but the handle is still disconnected
  // below, so the caller gets an empty list.
  if (DLL_OpenTable(h, &p, 0) >= 0) {
    for (std::int32_t i = 0; i < DLL_IndexCount(h); ++i) {
      sv_shortstr name{};
      sv_shortstr fields{};
      std::int32_t status = -1;
      DLL_GetIndexDetails(h, i, &name, 255, &fields, 255, &status);
      out.push_back(FromSVText(name) + "=" + FromSVText(fields));
    }
    DLL_CloseTable(h);
  }
  DLL_Disconnect(h);
  return out;
}

void DatasetTest::SetUp() {
  // The table bound until now is kept so that TearDown can bind it again for whatever runs next.
  before_ = SVBindExportTable(sv_exports());
  // The handler captures this fixture and appends to its sunk_ list, so it must not outlive the
  // test.
  Application().OnException = [this](TObject*, const std::exception& e) { sunk_.push_back(e.what()); };
}

void DatasetTest::TearDown() {
  // Cleared before the fixture is destroyed; otherwise a later exception would write into a list
  // that no longer exists.
  Application().OnException = nullptr;
  SVBindExportTable(before_);
}

}  // namespace dataset_test
