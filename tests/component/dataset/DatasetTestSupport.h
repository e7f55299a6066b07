// Helpers of the dataset tests: real engine tables created through the definition lists
// and DLL_SVIFileOps in a temporary folder, a fixture that binds the datasets to the
// engine library's own export table and captures the application's exception sink, and
// a dataset that exposes its record callback so tests can hand it record images of their
// own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "component/Sandrovel.h"
#include "engine/include/sandrovel.h"
#include "tests/support/TempDir.h"

namespace dataset_test {

using sv_test::TempDir;

// One field of a table design.
struct TestField {
  TestField(std::string name, char type, int size = 0, bool required = false,
            std::string def = "", std::string min = "", std::string max = "")
      : Name(std::move(name)), Type(type), Size(size), Required(required),
        Default(std::move(def)), Min(std::move(min)), Max(std::move(max)) {}
  std::string Name;
  char Type = 'I';
  int Size = 0;  // S only: the declared length
  bool Required = false;
  std::string Default;
  std::string Min;
  std::string Max;
};

// One index of a table design: its name and its key fields' numbers. Index 0 comes first.
struct IndexSpec {
  std::string Name;
  std::vector<int> Fields;
};

// Creates the file set of a table at `path` through TSVFieldList, TSVIndexList and
// DLL_SVIFileOps. Returns "" or the engine's failure text.
std::string CreateTable(const std::string& path, const std::vector<TestField>& fields,
                        const std::vector<IndexSpec>& indexes);

// The indexes of the engine table at `path`, each as its name, "=" and its key field
// names joined by ";" (none when the table cannot be opened).
std::vector<std::string> EngineIndexes(const std::string& path);

// A dataset whose filter callbacks the tests can call with an image of their own.
class TestSandrovel : public TSandrovel {
 public:
  using TSandrovel::TSandrovel;
  using TSandrovel::RecordExprFilter;
  using TSandrovel::RecordProcFilter;
  using TSandrovel::GetRecordSize;
};

// A dataset on the table at `path`, opened (the open's failure is raised).
std::unique_ptr<TestSandrovel> OpenDataset(const std::string& path);

// Binds the datasets to the library's export table (sv_exports()) and collects the messages that reach the
// application's exception sink.
class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempDir dir_;
  std::vector<std::string> sunk_;

 private:
  const sv_export_table* before_ = nullptr;
};

// Runs `body` and returns the message of the exception of type E it raises ("" when it
// raises nothing; a different exception fails the test).
template <typename E, typename Body>
std::string MessageOf(Body&& body) {
  try {
    body();
  } catch (const E& e) {
    return e.Message();
  }
  return "";
}

}  // namespace dataset_test
