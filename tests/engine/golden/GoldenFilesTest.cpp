// The files the engine leaves for a fixed script of export calls, compared byte for byte
// with a committed set written by the engine as it stood when the set was made.
//
// The script covers what writes to the table's files: the creation of a table with
// every stored field type, three indexes and blob fields; inserts with blobs of one and
// of several blocks; edits that change keys and replace or clear blobs; deletes that
// build a free chain, inserts that take it again; a table emptied and filled again; a
// copy of the file set and a rebuild of that copy. Any change to what the engine writes
// for the same calls shows up here as a file that differs.
//
// To write the set again on purpose (a deliberate format change), run the test with
// SV_GOLDEN_WRITE set to a folder; the files are written there instead of compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/include/sandrovel.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ShortText.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

#ifndef SV_GOLDEN_DIR
#error "SV_GOLDEN_DIR names the folder of the committed files"
#endif

namespace {

namespace fs = std::filesystem;
using sv_test::Bytes;
using sv_test::CallError;
using sv_test::Text;

std::map<std::string, Bytes> FilesOf(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = sv_test::ReadBytes(entry.path().string());
  }
  return files;
}

enum Field { kId, kName, kCity, kAmount, kBorn, kFlag, kMoney, kRatio, kMemo, kPic };

// The script's table, open on one handle; every call is checked as it is made.
class ScriptTable {
 public:
  ScriptTable(const std::string& path) : path_(Text(path)), h_(DLL_Connect(1)) {}
  ~ScriptTable() { DLL_Disconnect(h_); }
  ScriptTable(const ScriptTable&) = delete;
  ScriptTable& operator=(const ScriptTable&) = delete;

  void Create() {
    sv_test::TableDesign design;
    design.Field("Id", 'A').Field("Name", 'S', 20).Field("City", 'S', 10).Field("Amount", 'F');
    design.Field("Born", 'D').Field("Flag", 'B').Field("Money", 'C').Field("Ratio", 'R');
    design.Field("Memo", 'M').Field("Pic", 'L');
    design.Index("", {kId}).Index("ByName", {kName, kId}).Index("ByCityBorn", {kCity, kBorn, kId});
    DLL_SVIFileOps(h_, 0, &path_, &design.Fields, &design.Indexes);
    ASSERT_EQ(CallError(), "");
  }
  void Open() {
    ASSERT_GT(DLL_OpenTable(h_, &path_, 34), 0) << Kept();
    offsets_.assign(kPic + 1, 0);
    for (int f = kId; f <= kPic; ++f) {
      std::int32_t size = 0;
      char letter = 0;
      DLL_FieldInfo(h_, f, &offsets_[f], &size, &letter);
    }
    image_.assign(static_cast<std::size_t>(DLL_RecordSize(h_)), 0);
  }
  void Close() {
    DLL_CloseTable(h_);
    ASSERT_EQ(CallError(), "");
  }
  std::int32_t Handle() const { return h_; }

  // A new record built from `n`; blobs of lengths that depend on `n`.
  void Insert(int n) {
    DLL_InitNewRecord(h_, image_.data());
    Fill(n);
    DLL_MoveToDB(h_, image_.data());
    if (n % 3 != 0) WriteBlob(kMemo, -1, Pattern(n, n % 3 == 1 ? 40 + n * 131 % 700 : 7));
    if (n % 4 == 1) WriteBlob(kPic, -1, Pattern(n + 100, 1200 + n));
    DLL_PostNewRecord(h_);
    ASSERT_EQ(CallError(), "") << n;
  }
  // Record with AutoInc value `id` becomes current.
  void Go(int id) {
    const sv_shortstr key = Text(std::to_string(id));
    ASSERT_TRUE(DLL_FindKeyRecord(h_, &key, 0)) << id;
  }
  // The current record gets the values of `n` (its keys move) and a memo of `length`
  // bytes (0 clears it).
  void Edit(int n, int length) {
    DLL_EditRecord(h_);
    DLL_MoveFromDB(h_, image_.data());
    Fill(n);
    DLL_MoveToDB(h_, image_.data());
    const std::int32_t record = DLL_GetCurrentBookMarkData(h_);
    const std::int32_t blob = DLL_AccessBlob(h_, 0, kMemo, record, 0, 0, image_.data());
    DLL_AccessBlob(h_, 3, kMemo, 0, 0, blob, nullptr);
    if (length > 0) {
      Bytes data = Pattern(n + 7, static_cast<std::size_t>(length));
      DLL_AccessBlob(h_, 2, kMemo, 0, length, blob, data.data());
    }
    DLL_PostEditedRecord(h_);
    ASSERT_EQ(CallError(), "") << n;
  }
  void Delete() {
    DLL_DeleteRecord(h_);
    ASSERT_EQ(CallError(), "");
  }
  void Empty() {
    DLL_EmptyTable(h_);
    ASSERT_EQ(CallError(), "");
  }

 private:
  static Bytes Pattern(int seed, std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(seed * 31 + i * 7);
    return data;
  }
  void Put(int field, const void* value, std::size_t length) {
    image_[static_cast<std::size_t>(field)] = 1;
    std::memcpy(image_.data() + offsets_[field], value, length);
  }
  void Fill(int n) {
    const std::string name = "Name" + std::to_string(n * 7919 % 97);
    const std::string city = "C" + std::to_string(n % 5);
    const double amount = n * 1.5 - 20;
    const double born = 30000.0 + n % 13;
    const std::int16_t flag = static_cast<std::int16_t>(n % 2);
    const double money = n * 100.25;
    const std::uint8_t ratio[6] = {static_cast<std::uint8_t>(129 + n % 4), 0, 0, 0, 0,
                                   static_cast<std::uint8_t>(n % 2 ? 0x80 : 0)};
    Put(kName, name.c_str(), name.size() + 1);
    Put(kCity, city.c_str(), city.size() + 1);
    Put(kAmount, &amount, 8);
    Put(kBorn, &born, 8);
    if (n % 5 != 0) Put(kFlag, &flag, 2);
    Put(kMoney, &money, 8);
    Put(kRatio, ratio, 6);
  }
  void WriteBlob(int field, std::int32_t record, const Bytes& data) {
    const std::int32_t blob = DLL_AccessBlob(h_, 0, field, record, 0, 0, image_.data());
    DLL_AccessBlob(h_, 2, field, 0, static_cast<std::int32_t>(data.size()), blob,
                   const_cast<std::uint8_t*>(data.data()));
    ASSERT_EQ(CallError(), "");
  }
  std::string Kept() {
    sv_shortstr text{};
    DLL_InternalStatus(&text, h_, 1);
    return std::string(text.text, text.len);
  }

  sv_shortstr path_;
  std::int32_t h_;
  std::vector<std::int32_t> offsets_;
  Bytes image_;
};

// Runs the script in `folder`.
void RunScript(const fs::path& folder) {
  {
    ScriptTable people((folder / "people.svi").string());
    ASSERT_NO_FATAL_FAILURE(people.Create());
    ASSERT_NO_FATAL_FAILURE(people.Open());
    for (int n = 1; n <= 30; ++n) ASSERT_NO_FATAL_FAILURE(people.Insert(n));
    for (const int id : {3, 8, 14, 21, 29}) {
      ASSERT_NO_FATAL_FAILURE(people.Go(id));
      ASSERT_NO_FATAL_FAILURE(people.Edit(id + 50, id % 2 ? 0 : 600 + id));
    }
    for (const int id : {2, 9, 10, 17, 25, 28}) {
      ASSERT_NO_FATAL_FAILURE(people.Go(id));
      ASSERT_NO_FATAL_FAILURE(people.Delete());
    }
    ASSERT_NO_FATAL_FAILURE(people.Close());
    ASSERT_NO_FATAL_FAILURE(people.Open());
    for (int n = 31; n <= 34; ++n) ASSERT_NO_FATAL_FAILURE(people.Insert(n));
    ASSERT_NO_FATAL_FAILURE(people.Go(5));
    ASSERT_NO_FATAL_FAILURE(people.Edit(5, 1100));
    ASSERT_NO_FATAL_FAILURE(people.Close());
  }
  {
    ScriptTable small((folder / "small.svi").string());
    ASSERT_NO_FATAL_FAILURE(small.Create());
    ASSERT_NO_FATAL_FAILURE(small.Open());
    for (int n = 1; n <= 6; ++n) ASSERT_NO_FATAL_FAILURE(small.Insert(n));
    ASSERT_NO_FATAL_FAILURE(small.Empty());
    for (int n = 7; n <= 9; ++n) ASSERT_NO_FATAL_FAILURE(small.Insert(n));
    ASSERT_NO_FATAL_FAILURE(small.Close());
  }
  const sv_shortstr people = Text((folder / "people.svi").string());
  const sv_shortstr copy = Text((folder / "copy.svi").string());
  ASSERT_EQ(DLL_TableUtils(0, &people, &copy, 2), 1);
  const std::int32_t h = DLL_Connect(1);
  std::int32_t good = 0, bad = 0;
  DLL_RebuildTable(h, &copy, 1, &good, &bad);
  EXPECT_EQ(CallError(), "");
  EXPECT_EQ(good, 28);
  EXPECT_EQ(bad, 0);
  DLL_Disconnect(h);
}

TEST(EngineGoldenFiles, TheScriptLeavesTheCommittedFilesByteForByte) {
  sv_test::TempDir folder("svgolden");
  ASSERT_NO_FATAL_FAILURE(RunScript(folder.Path()));
  const std::map<std::string, Bytes> written = FilesOf(folder.Path());

  if (const char* target = std::getenv("SV_GOLDEN_WRITE")) {
    fs::create_directories(target);
    for (const auto& [name, bytes] : written) {
      std::ofstream(fs::path(target) / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    GTEST_SKIP() << "files written to " << target;
  }

  const std::map<std::string, Bytes> golden = FilesOf(SV_GOLDEN_DIR);
  std::vector<std::string> writtenNames, goldenNames;
  for (const auto& entry : written) writtenNames.push_back(entry.first);
  for (const auto& entry : golden) goldenNames.push_back(entry.first);
  ASSERT_EQ(writtenNames, goldenNames);
  for (const auto& [name, bytes] : golden) {
    const Bytes& actual = written.at(name);
    EXPECT_EQ(actual.size(), bytes.size()) << name;
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), actual.begin(), actual.end());
    EXPECT_TRUE(mismatch.first == bytes.end() && mismatch.second == actual.end())
        << name << " differs first at byte " << (mismatch.first - bytes.begin());
  }
}

}  // namespace
