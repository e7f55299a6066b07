// Temporary folders, table creation and the dataset fixture.
#include "DatasetTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "component/common/SVcomm.h"
#include "platform/core/Application.h"

namespace dataset_test {

namespace {

std::string TextOf(const sv_shortstr& s) { return std::string(s.text, s.len); }

sv_shortstr ShortOf(std::string_view text) {
  sv_shortstr s{};
  s.len = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), 255));
  std::memcpy(s.text, text.data(), s.len);
  return s;
}

std::string LastCallText() {
  sv_shortstr text{};
  sv_last_call_error(&text);
  return TextOf(text);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "svdataset-XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string CreateTable(const std::string& path, const std::vector<TestField>& fields,
                        const std::vector<IndexSpec>& indexes) {
  TSVFieldList fieldList;
  TSVIndexList indexList;
  for (const TestField& f : fields) {
    fieldList.AddField(true, 0, ShortString255::Cut(f.Name), f.Type, f.Size, 0, f.Required,
                       ShortString255::Cut(f.Default), ShortString255::Cut(f.Min),
                       ShortString255::Cut(f.Max));
  }
  for (const IndexSpec& i : indexes) indexList.AddIndex(true, 0, i.Name, i.Fields);
  const sv_shortstr shortPath = ShortOf(path);
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &shortPath, &fieldList, &indexList);
  const std::string failure = sv_last_call_failed() ? LastCallText() : "";
  DLL_Disconnect(h);
  return failure;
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
