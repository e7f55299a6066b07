// A fake table for the tests of the parts that move over a table's indexes (the cursor,
// the filtered view): a record array in memory (FakeHost) with real index files in a
// temporary folder, two indexes (by id, and by name then id) over the fields id I and
// name S(10). It answers what TTableCursorHost asks; `Host` is that interface or one
// derived from it, whose remaining members the test's own fake adds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "engine/Ind1.h"
#include "engine/TableCursorHost.h"
#include "tests/engine/index/IndexTestSupport.h"

namespace indextest {

struct FakeRow {
  std::int32_t id;
  const char* name;
};

template <typename Host>
class FakeCursorTable : public Host {
 public:
  static constexpr int kId = 0;    // field 0: I, the key of index 0
  static constexpr int kName = 1;  // field 1: S(10), the key of index 1 (then the id)

  // Record n holds rows[n].
  explicit FakeCursorTable(std::span<const FakeRow> rows) {
    for (int i = 0; i < 2; ++i) {
      WriteFile(TSandrovelIndex::PageFileName(definition, i), EmptyPageFileForm());
      WriteFile(TSandrovelIndex::SecondLevelFileName(definition, i), EmptySecondLevelForm());
    }
    EXPECT_EQ(list.Open(definition, 2, 40, false), 1);
    std::int32_t r = 0;
    for (const FakeRow& row : rows) Insert(r++, ImageOf(row.id, row.name));
    current.assign(static_cast<std::size_t>(RecordSize()), 0);
  }
  ~FakeCursorTable() override { list.Close(); }

  Image ImageOf(std::int32_t id, const std::string& name) const {
    Image im = records.Def().EmptyImage();
    SetInt(records.Def(), im, kId, id);
    SetText(records.Def(), im, kName, name);
    return im;
  }
  void Insert(std::int32_t record, const Image& im) {
    records.records[record] = im;
    for (int i = 0; i < 2; ++i) {
      std::int32_t at = -1;
      EXPECT_FALSE(list.Get(i).Search(im.data(), at));
      list.Get(i).InsertAtCursor(record, records.Keys().BuildKey(i, im.data()));
    }
  }
  // The record goes from the data file and from every index, as a deletion does.
  void Delete(std::int32_t record) {
    const Image im = records.records.at(record);
    for (int i = 0; i < 2; ++i) {
      std::int32_t at = -1;
      ASSERT_TRUE(list.Get(i).Search(im.data(), at));
      list.Get(i).DeleteAtCursor(false);
    }
    records.records.erase(record);
  }
  // The id held in `image`.
  std::int32_t IdOf(const std::uint8_t* image) const {
    std::int32_t value = 0;
    std::memcpy(&value, image + records.Def().fields[kId].Offset, 4);
    return value;
  }
  std::int32_t RecordOfId(std::int32_t id) const {
    for (const auto& [record, im] : records.records) {
      if (IdOf(im.data()) == id) return record;
    }
    return -1;
  }
  std::int32_t CurrentId() const { return IdOf(current.data()); }

  // --- TTableCursorHost, but for ReRead and Shows ---
  TSandrovelIndex& Indexes() override { return list; }
  const TTableKeys& Keys() override { return records.Keys(); }
  std::string_view IndexName(int index) override { return index == 0 ? "" : "ByName"; }
  int FieldCount() override { return 2; }
  std::int32_t RecordSize() override { return records.RecordSize(); }
  bool IsLiveRecord(std::int32_t record) override { return records.records.count(record) > 0; }
  void ReadRecord(std::int32_t record, std::uint8_t* image) override {
    records.ReadRecord(record, image);
  }
  void PrefetchRecord(std::int32_t) override {}
  std::uint8_t* CurrentImage() override { return current.data(); }
  void LoadCurrent(std::int32_t record) override {
    if (record == -1) {
      std::fill(current.begin(), current.end(), 0);
    } else {
      ReadRecord(record, current.data());
    }
  }
  typename Host::TKeptTexts KeptTexts() noexcept override {
    return {ShortString255::Cut(records.tableError), ShortString255::Cut(records.processError)};
  }
  void RestoreKeptTexts(const typename Host::TKeptTexts& texts) noexcept override {
    records.tableError = texts.Table.Str();
    records.processError = texts.Process.Str();
  }
  void TableFailure(const std::string& text) override { records.TableFailure(text); }
  void ProcessFailure(const std::string& text) override { records.ProcessFailure(text); }

  TempDir dir;
  std::string definition = dir.File("t.svi");
  FakeHost records{TableDef{{'I'}, {'S', 10}}, {{kId}, {kName, kId}}};
  TSandrovelIndex list{records};
  Image current;
};

}  // namespace indextest
