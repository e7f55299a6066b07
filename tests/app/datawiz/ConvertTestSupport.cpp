// Tables, files and progress of the conversion tests.
#include "ConvertTestSupport.h"

#include <fstream>
#include <sstream>

#include "platform/core/FormatSettings.h"
#include "platform/db/Field.h"

namespace convert_test {

// Makes engine tables in the test's temporary folder, opens them as datasets, and moves records
// and file contents in and out as plain strings for comparison. The opened tables are owned by
// tables_ and stay open until TearDown closes them. TearDown also resets the global format
// settings, so a format changed in one test does not reach the next, and runs the base class's
// teardown last.
void ConvertTest::TearDown() {
  for (auto& table : tables_) table->Close();
  tables_.clear();
  ResetGlobalFormatSettings();
  dataset_test::DatasetTest::TearDown();
}

// The reference stays good when later calls grow tables_, because the vector moves the owning
// pointers and not the tables. A failed creation is reported, but the test goes on to the open.
TSandrovel& ConvertTest::MakeTable(const std::string& name, const std::vector<TestField>& fields,
                                   std::vector<IndexSpec> indexes) {
  const std::string path = dir_ / (name + ".svi");
  const std::string failure = dataset_test::CreateTable(path, fields, indexes);
  EXPECT_EQ(failure, "") << name;
  auto table = std::make_unique<TSandrovel>();
  table->SetTableName(path);
  table->Open();
  tables_.push_back(std::move(table));
  return *tables_.back();
}

std::string ConvertTest::WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = dir_ / name;
  // Binary mode keeps "\r\n" as written on every platform.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

std::string ConvertTest::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Moves the table's cursor and leaves it at the end.
std::vector<std::vector<std::string>> ConvertTest::Rows(TDataSet& table) {
  std::vector<std::vector<std::string>> rows;
  table.First();
  while (!table.Eof()) {
    std::vector<std::string> row;
    for (int i = 0; i < table.FieldCount(); ++i) row.push_back(table.Fields()[i]->AsString());
    rows.push_back(std::move(row));
    table.Next();
  }
  return rows;
}

// The i-th text goes to the i-th field, so texts must not outnumber the fields; fields beyond the
// texts are not set.
void ConvertTest::AddRow(TDataSet& table, const std::vector<std::string>& texts) {
  table.Append();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].empty()) table.Fields()[static_cast<int>(i)]->SetAsString(texts[i]);
  }
  table.Post();
}

}  // namespace convert_test
