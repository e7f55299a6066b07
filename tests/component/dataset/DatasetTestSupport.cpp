// Table creation and the dataset fixture.
#include "DatasetTestSupport.h"

#include "component/common/SVcomm.h"
#include "platform/core/Application.h"
#include "tests/support/TableDesign.h"

namespace dataset_test {

std::string CreateTable(const std::string& path, const std::vector<TestField>& fields,
                        const std::vector<IndexSpec>& indexes) {
  sv_test::TableDesign design;
  for (const TestField& f : fields) {
    design.Field(f.Name, f.Type, f.Size, f.Required, f.Default, f.Min, f.Max);
  }
  for (const IndexSpec& i : indexes) design.Index(i.Name, i.Fields);
  return sv_test::CreateTable(path, design);
}

void DatasetTest::SetUp() {
  before_ = SVBindExportTable(sv_exports());
  Application().OnException = [this](TObject*, const std::exception& e) { sunk_.push_back(e.what()); };
}

void DatasetTest::TearDown() {
  Application().OnException = nullptr;
  SVBindExportTable(before_);
}

}  // namespace dataset_test
