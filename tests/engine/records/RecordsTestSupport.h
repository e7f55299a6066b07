// Helpers of the record tests: a small people table (Id, Name, Age) opened through the
// exports as callers use it, rows converted to and from record images, key value
// arrays, and the walk of an index's entries inside the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/FileOps.h"
#include "engine/Ind1.h"
#include "engine/Sndvldb.h"
#include "engine/TableIndexSet.h"
#include "engine/dll_src.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/table/TableTestSupport.h"

namespace records_test {

using table_test::TempDir;

using sv_test::Text;

using sv_test::Str;

using sv_test::LastCallError;

// A row of the people table; an absent value is null.
struct Row {
  std::int32_t Id = 0;
  std::optional<std::string> Name;
  std::optional<std::int32_t> Age;
  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& r) {
  out << "{" << r.Id << ", " << (r.Name ? "\"" + *r.Name + "\"" : "null") << ", "
      << (r.Age ? std::to_string(*r.Age) : "null") << "}";
  return out;
}

// The people table: Id (I, or A with `autoInc`), Name (S of 8), Age (I). Index 0 on Id,
// index 1 "ByName" on Name, index 2 "ByAgeName" on Age and Name. Created in `dir` (unless
// `create` is false: then the table there is used) and opened read-write on its own
// handle through the exports.
class PeopleTable {
 public:
  static constexpr int kNameLength = 8;

  explicit PeopleTable(const TempDir& dir, bool autoInc = false, bool create = true)
      : path_(Text(dir / "people.svi")) {
    TSVFieldList fields;
    TSVIndexList indexes;
    table_test::AddField(fields, "Id", autoInc ? 'A' : 'I');
    table_test::AddField(fields, "Name", 'S', kNameLength);
    table_test::AddField(fields, "Age", 'I');
    indexes.AddIndex(true, 0, "", {0});
    indexes.AddIndex(true, 0, "ByName", {1});
    indexes.AddIndex(true, 0, "ByAgeName", {2, 1});
    h_ = DLL_Connect(1);
    if (create) {
      DLL_SVIFileOps(h_, 0, &path_, &fields, &indexes);
      EXPECT_FALSE(sv_last_call_failed()) << LastCallError();
    }
    Open();
    for (int f = 0; f < 3; ++f) {
      std::int32_t offset = 0, size = 0;
      char letter = 0;
      DLL_FieldInfo(h_, f, &offset, &size, &letter);
      offset_[f] = offset;
    }
    size_ = DLL_RecordSize(h_);
  }
  ~PeopleTable() { DLL_Disconnect(h_); }
  PeopleTable(const PeopleTable&) = delete;
  PeopleTable& operator=(const PeopleTable&) = delete;

  std::int32_t Handle() const { return h_; }
  void Open() { EXPECT_GT(DLL_OpenTable(h_, &path_, 34), 0); }
  void Close() { DLL_CloseTable(h_); }
  TSVSndvlDB& Engine() { return *HandleList().Check(h_).Engine; }

  std::vector<std::uint8_t> Image(const Row& row) const {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size_), 0);
    image[0] = 1;
    std::memcpy(image.data() + offset_[0], &row.Id, 4);
    if (row.Name) {
      image[1] = 1;
      std::memcpy(image.data() + offset_[1], row.Name->data(),
                  std::min<std::size_t>(row.Name->size(), kNameLength));
    }
    if (row.Age) {
      image[2] = 1;
      std::memcpy(image.data() + offset_[2], &*row.Age, 4);
    }
    return image;
  }
  Row RowOf(const std::uint8_t* image) const {
    Row row;
    std::memcpy(&row.Id, image + offset_[0], 4);
    if (image[1] == 1) row.Name = std::string(reinterpret_cast<const char*>(image + offset_[1]));
    if (image[2] == 1) {
      std::int32_t age = 0;
      std::memcpy(&age, image + offset_[2], 4);
      row.Age = age;
    }
    return row;
  }

  // Posts `row` as a new record; the failure text, or "" when it went in.
  std::string Insert(const Row& row) { return Post(Image(row), true); }
  // Writes `row` over the current record; the failure text, or "".
  std::string Edit(const Row& row) { return Post(Image(row), false); }
  std::string Post(const std::vector<std::uint8_t>& image, bool asNew) {
    DLL_MoveToDB(h_, image.data());
    if (asNew) {
      DLL_PostNewRecord(h_);
    } else {
      DLL_EditRecord(h_);
      DLL_PostEditedRecord(h_);
    }
    return sv_last_call_failed() ? LastCallError() : "";
  }
  std::string Delete() {
    DLL_DeleteRecord(h_);
    return sv_last_call_failed() ? LastCallError() : "";
  }

  // The current record buffer as a row.
  Row Current() const {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size_));
    DLL_MoveFromDB(h_, image.data());
    return RowOf(image.data());
  }
  std::optional<std::int32_t> CurrentId() const {
    if (DLL_RangeEmpty(h_)) return std::nullopt;
    return Current().Id;
  }

  // The ids of the range of the current index, from First to the end flag.
  std::vector<std::int32_t> RangeIds() {
    std::vector<std::int32_t> ids;
    DLL_First(h_);
    while (!DLL_RangeEmpty(h_) && !DLL_EOF(h_)) {
      ids.push_back(Current().Id);
      DLL_Next(h_);
    }
    return ids;
  }

  // The ids of every entry of index `index`, in its order, read from its pages.
  std::vector<std::int32_t> IndexIds(int index) {
    TIndex& file = Engine().Indexes().List().Get(index);
    std::vector<std::int32_t> ids;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size_));
    for (std::int32_t q = 0; q < file.DataPages(); ++q) {
      const TInd1FOps::TPage page = file.ReadDataPage(q);
      for (std::int32_t e = 0; e < page.Count; ++e) {
        Engine().ReadRecordInto(page.Records[static_cast<std::size_t>(e)], image.data());
        ids.push_back(RowOf(image.data()).Id);
      }
    }
    return ids;
  }

  std::string DefinitionPath() const { return Str(path_); }
  int RecordSize() const { return size_; }
  int Offset(int field) const { return offset_[field]; }

 private:
  sv_shortstr path_;
  std::int32_t h_ = 0;
  std::int32_t offset_[3] = {};
  int size_ = 0;
};

// The names of the files that differ between two snapshots, each with the first
// differing byte offset (or the two sizes).
inline std::string Differences(const std::map<std::string, std::vector<std::uint8_t>>& a,
                               const std::map<std::string, std::vector<std::uint8_t>>& b) {
  std::string text;
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end()) {
      text += name + " missing; ";
    } else if (other->second.size() != bytes.size()) {
      text += name + " size " + std::to_string(bytes.size()) + " against " +
              std::to_string(other->second.size()) + "; ";
    } else if (other->second != bytes) {
      const auto at = std::mismatch(bytes.begin(), bytes.end(), other->second.begin()).first;
      text += name + " from byte " + std::to_string(at - bytes.begin()) + "; ";
    }
  }
  for (const auto& [name, bytes] : b) {
    if (a.count(name) == 0) text += name + " added; ";
  }
  return text;
}

// A key value array of texts.
struct KeyArray {
  std::vector<sv_shortstr> Values;
  KeyArray(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts) Values.push_back(Text(t));
  }
  const sv_shortstr* Data() const { return Values.empty() ? nullptr : Values.data(); }
  std::int32_t High() const { return static_cast<std::int32_t>(Values.size()) - 1; }
};

}  // namespace records_test
