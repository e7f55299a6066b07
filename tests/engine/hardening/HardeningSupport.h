// Helpers of the hardening tests: a contacts table with three indexes and two blob
// fields, driven through the exports as callers drive it, the rows it should hold, and
// the comparison of what a reopened table holds against them.
//
// Contents are made from (id, version) alone, so a test that only knows which changes
// were committed (a parent whose child was killed, a sweep that restarts from a copy) can
// tell exactly what every record must hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/SVcomm.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/support/RecordLayout.h"
#include "tests/support/ShortText.h"
#include "tests/engine/table/TableTestSupport.h"

namespace hardening {

using Bytes = std::vector<std::uint8_t>;

using sv_test::Text;

using sv_test::CallError;

// A row of the contacts table; version 0 is the row as first inserted.
struct Row {
  std::int32_t Id = 0;
  std::string Name;
  std::string City;
  Bytes Memo;  // empty: no blob
  Bytes Pic;
  bool operator==(const Row&) const = default;
};

// The contents of record `id` at `version`: names that spread over the three indexes and
// blobs of 0 to 3 blocks (some records have none).
inline Row MakeRow(std::int32_t id, int version) {
  static const char* const kCities[] = {"Aston", "Brill", "Cray", "Dorn"};
  Row row;
  row.Id = id;
  row.Name = "N" + std::to_string((std::int64_t{id} * 7919 + version * 104729) % 100000);
  row.City = kCities[(id + version) % 4];
  const auto pattern = [&](std::size_t n, int salt) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 13 + static_cast<std::size_t>(id) * 7 + static_cast<std::size_t>(version) * 3 + static_cast<std::size_t>(salt)) % 251 + 1);
    return v;
  };
  const int shape = (id + version) % 4;
  if (shape != 0) row.Memo = pattern(static_cast<std::size_t>(shape) * 400 - 100, 1);
  if (shape == 2) row.Pic = pattern(50, 2);
  return row;
}

using Rows = std::map<std::int32_t, Row>;

inline std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.Id << ", " << r.Name << ", " << r.City << ", memo " << r.Memo.size()
             << " bytes, pic " << r.Pic.size() << " bytes}";
}

// The contacts table: Id (I), Name (S 12), City (S 8), Memo (M), Pic (L). Index 0 on Id,
// "ByName" on Name, "ByCityName" on City and Name. One handle of its own.
class Contacts {
 public:
  static constexpr int kMemo = 3;
  static constexpr int kPic = 4;

  // Uses the table `name`.svi in `folder` (created there, empty, when `create`).
  Contacts(const std::string& folder, bool create, const std::string& name = "contacts")
      : path_(folder + "/" + name + ".svi") {
    h_ = DLL_Connect(1);
    if (!create) return;
    TSVFieldList fields;
    TSVIndexList indexes;
    table_test::AddField(fields, "Id", 'I');
    table_test::AddField(fields, "Name", 'S', 12);
    table_test::AddField(fields, "City", 'S', 8);
    table_test::AddField(fields, "Memo", 'M');
    table_test::AddField(fields, "Pic", 'L');
    indexes.AddIndex(true, 0, "", {0});
    indexes.AddIndex(true, 0, "ByName", {1});
    indexes.AddIndex(true, 0, "ByCityName", {2, 1});
    const sv_shortstr p = Text(path_);
    DLL_SVIFileOps(h_, 0, &p, &fields, &indexes);
    EXPECT_EQ(CallError(), "");
  }
  ~Contacts() { DLL_Disconnect(h_); }
  Contacts(const Contacts&) = delete;
  Contacts& operator=(const Contacts&) = delete;

  const std::string& Path() const { return path_; }
  std::int32_t Handle() const { return h_; }

  // DLL_OpenTable's status.
  std::int32_t Open(std::int32_t mode = 34) {
    const sv_shortstr p = Text(path_);
    const std::int32_t status = DLL_OpenTable(h_, &p, mode);
    if (status > 0) size_ = engine_support::ReadRecordLayout(h_, offset_);
    return status;
  }
  // DLL_CloseTable; the failure text or "".
  std::string Close() {
    DLL_CloseTable(h_);
    return CallError();
  }
  bool IsOpen() { return DLL_CheckOpen(h_) != 0; }
  // The handle's kept error text (or the process's), fetched once.
  std::string KeptError() {
    sv_shortstr text{};
    DLL_InternalStatus(&text, h_, 1);
    return std::string(text.text, text.len);
  }

  // Each change returns its failure text, "" when the export reported success.
  std::string Insert(const Row& row) {
    Bytes image(static_cast<std::size_t>(size_));
    DLL_InitNewRecord(h_, image.data());
    Fill(image, row);
    DLL_MoveToDB(h_, image.data());
    std::string error = WriteBlobs(image, -1, row, true);
    if (!error.empty()) return error;
    DLL_PostNewRecord(h_);
    return CallError();
  }
  // Edits record row.Id (which must exist) to hold `row`.
  std::string Edit(const Row& row) {
    if (!Go(row.Id)) return "no record " + std::to_string(row.Id);
    DLL_EditRecord(h_);
    if (const std::string e = CallError(); !e.empty()) return e;
    Bytes image = CurrentImage();
    const std::int32_t record = DLL_GetCurrentBookMarkData(h_);
    Fill(image, row);
    DLL_MoveToDB(h_, image.data());
    std::string error = WriteBlobs(image, record, row, false);
    if (!error.empty()) return error;
    DLL_PostEditedRecord(h_);
    return CallError();
  }
  std::string Delete(std::int32_t id) {
    if (!Go(id)) return "no record " + std::to_string(id);
    DLL_DeleteRecord(h_);
    return CallError();
  }
  std::string Empty() {
    DLL_EmptyTable(h_);
    return CallError();
  }

  // Record `id` becomes current (index 0 current afterwards).
  bool Go(std::int32_t id) {
    DLL_ChangeIndex(h_, 0);
    const sv_shortstr key = Text(std::to_string(id));
    return DLL_FindKeyRecord(h_, &key, 0) != 0 && !sv_last_call_failed();
  }

  // Every record, read along index 0 with its blobs; `error` gets the first failure.
  Rows ReadAll(std::string& error) {
    Rows rows;
    DLL_ChangeIndex(h_, 0);
    DLL_First(h_);
    for (int guard = 0; !DLL_RangeEmpty(h_) && !DLL_EOF(h_) && guard < 1000000; ++guard) {
      if (const std::string e = CallError(); !e.empty()) {
        error = e;
        return rows;
      }
      Bytes image = CurrentImage();
      Row row = RowOf(image);
      const std::int32_t record = DLL_GetCurrentBookMarkData(h_);
      row.Memo = Blob(kMemo, record, image, error);
      row.Pic = Blob(kPic, record, image, error);
      if (!rows.emplace(row.Id, row).second) error = "id " + std::to_string(row.Id) + " twice";
      DLL_Next(h_);
    }
    if (const std::string e = CallError(); !e.empty() && error.empty()) error = e;
    return rows;
  }

  // The ids along index `index`, from First to the end.
  std::vector<std::int32_t> IdsAlong(int index) {
    std::vector<std::int32_t> ids;
    DLL_ChangeIndex(h_, index);
    DLL_First(h_);
    while (!DLL_RangeEmpty(h_) && !DLL_EOF(h_) && ids.size() < 1000000) {
      ids.push_back(RowOf(CurrentImage()).Id);
      DLL_Next(h_);
    }
    DLL_ChangeIndex(h_, 0);
    return ids;
  }

 private:
  Bytes CurrentImage() {
    Bytes image(static_cast<std::size_t>(size_));
    DLL_MoveFromDB(h_, image.data());
    return image;
  }
  void Fill(Bytes& image, const Row& row) const {
    image[0] = image[1] = image[2] = 1;
    std::memcpy(image.data() + offset_[0], &row.Id, 4);
    std::memset(image.data() + offset_[1], 0, 13);
    std::memcpy(image.data() + offset_[1], row.Name.data(), std::min<std::size_t>(row.Name.size(), 12));
    std::memset(image.data() + offset_[2], 0, 9);
    std::memcpy(image.data() + offset_[2], row.City.data(), std::min<std::size_t>(row.City.size(), 8));
  }
  Row RowOf(const Bytes& image) const {
    Row row;
    std::memcpy(&row.Id, image.data() + offset_[0], 4);
    row.Name = reinterpret_cast<const char*>(image.data() + offset_[1]);
    row.City = reinterpret_cast<const char*>(image.data() + offset_[2]);
    return row;
  }
  // Puts the row's blob contents into the blob objects of `record` (-1 for a new one).
  std::string WriteBlobs(Bytes& image, std::int32_t record, const Row& row, bool fresh) {
    for (const auto& [field, data] : {std::pair{kMemo, &row.Memo}, std::pair{kPic, &row.Pic}}) {
      if (fresh && data->empty()) continue;
      const std::int32_t blob = DLL_AccessBlob(h_, 0, field, record, 0, 0, image.data());
      if (blob == 0) return "no blob object: " + CallError();
      DLL_AccessBlob(h_, 3, field, 0, 0, blob, nullptr);
      if (const std::string e = CallError(); !e.empty()) return e;
      if (data->empty()) continue;
      const auto n = static_cast<std::int32_t>(data->size());
      if (DLL_AccessBlob(h_, 2, field, 0, n, blob, const_cast<std::uint8_t*>(data->data())) != n)
        return "blob write: " + CallError();
    }
    return "";
  }
  Bytes Blob(int field, std::int32_t record, Bytes& image, std::string& error) {
    const std::int32_t blob = DLL_AccessBlob(h_, 0, field, record, 0, 0, image.data());
    const std::int32_t size = blob == 0 ? 0 : DLL_AccessBlob(h_, 4, field, 0, 0, blob, nullptr);
    Bytes data(static_cast<std::size_t>(std::max(size, 0)));
    if (size > 0 && DLL_AccessBlob(h_, 1, field, 0, size, blob, data.data()) != size && error.empty())
      error = "blob of record " + std::to_string(record) + " reads short";
    if (const std::string e = CallError(); !e.empty() && error.empty()) error = e;
    return data;
  }

  std::string path_;
  std::int32_t h_ = 0;
  std::int32_t size_ = 0;
  std::int32_t offset_[5] = {};
};

// The rows `actual` may hold after a change that may or may not have happened: every
// row of `before` whose id is not in `touched` exactly, and each touched id entirely as in
// `before` or entirely as in `after` (absent from either meaning "absent"), its fields and
// blobs together: an edit writes a changed blob into fresh blocks and the record write
// switches the record over to them, so no record ever shows part of a change. "" when it
// holds.
inline std::string Explain(const Rows& actual, const Rows& before, const Rows& after,
                           const std::vector<std::int32_t>& touched) {
  auto isTouched = [&](std::int32_t id) { return std::find(touched.begin(), touched.end(), id) != touched.end(); };
  auto find = [](const Rows& rows, std::int32_t id) -> const Row* {
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
  };
  auto same = [](const Row* a, const Row* b) { return a == nullptr ? b == nullptr : b != nullptr && *a == *b; };
  std::ostringstream out;
  std::set<std::int32_t> ids;
  for (const Rows* m : {&actual, &before, &after}) {
    for (const auto& [id, row] : *m) ids.insert(id);
  }
  for (const std::int32_t id : ids) {
    const Row* got = find(actual, id);
    if (same(got, find(before, id))) continue;
    if (isTouched(id) && same(got, find(after, id))) continue;
    out << "id " << id << ": ";
    if (got == nullptr) out << "lost";
    else out << "holds " << *got;
    out << "; ";
  }
  return out.str();
}

// Makes `folder` the working folder for the life of the object (the rebuild keeps its
// temporaries there) and goes back after.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// DLL_RebuildTable on `path` through a fresh handle, temporaries kept out of the way in
// the working folder; the status.
inline std::int32_t Rebuild(const std::string& path, std::int32_t* good = nullptr) {
  const std::int32_t h = DLL_Connect(1);
  const sv_shortstr p = Text(path);
  std::int32_t g = -1, b = -1;
  const std::int32_t status = DLL_RebuildTable(h, &p, 1, &g, &b);
  DLL_Disconnect(h);
  if (good != nullptr) *good = g;
  return status;
}

}  // namespace hardening
