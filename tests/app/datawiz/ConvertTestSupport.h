// Helpers of the conversion tests: engine tables made in the test's temporary folder and
// opened as datasets, text files written there, and a progress that records its texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DatasetTestSupport.h"
#include "app/convert/DataImport.h"
#include "component/Sandrovel.h"

namespace convert_test {

using dataset_test::IndexSpec;
using dataset_test::TestField;

// Records every text a run reports.
class RecordingProgress : public TConvertProgress {
 public:
  void Begin(const std::string& text) override {
    ++begins;
    texts.push_back(text);
  }
  void Step(const std::string& text) override { texts.push_back(text); }
  void End() override { ++ends; }
  std::vector<std::string> texts;
  int begins = 0;
  int ends = 0;
};

class ConvertTest : public dataset_test::DatasetTest {
 protected:
  void TearDown() override;

  // Creates the table `name` (".svi") in the temporary folder and opens it; the first
  // index is on the first field unless indexes are given.
  TSandrovel& MakeTable(const std::string& name, const std::vector<TestField>& fields,
                        std::vector<IndexSpec> indexes = {{"", {0}}});
  // Writes bytes to the file `name` in the temporary folder and returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes);
  // The bytes of a file.
  static std::string ReadFile(const std::string& path);
  // Every record of table as its fields' texts, in table order.
  static std::vector<std::vector<std::string>> Rows(TDataSet& table);
  // Appends one record with the given texts (empty: left null).
  static void AddRow(TDataSet& table, const std::vector<std::string>& texts);

  std::vector<std::unique_ptr<TSandrovel>> tables_;
};

}  // namespace convert_test
