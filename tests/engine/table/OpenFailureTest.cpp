// A table whose data or index files cannot be used fails to open with its status and
// keeps a text on the handle that names the file at fault and the check it failed, so
// that a caller can tell the user what is wrong and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/DLL_Comm.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/table/TableTestSupport.h"
#include "tests/support/FaultyFileSystem.h"

using namespace table_test;

namespace {

constexpr int kPage = 4096;  // a page of the index page file, a block of the second level

// Writes `value` as the word at `offset` of the file `path`.
void PutWord(const std::string& path, std::size_t offset, std::int32_t value) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  Put32(bytes, offset, value);
  WriteBytes(path, bytes);
}

// A table of one integer field and one index holding three records, closed.
class OpenFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProcessLastError("");
    h_ = DLL_Connect(1);
    path_ = sv_test::Text(dir_ / "t.svi");
    OneIntTable design;
    DLL_SVIFileOps(h_, 0, &path_, &design.Fields, &design.Indexes);
    ASSERT_EQ(sv_test::CallError(), "");
    AddRecords(1, 3);
  }
  void TearDown() override { DLL_Disconnect(h_); }

  // Opens the table, inserts the records `from` to `to` and closes it.
  void AddRecords(std::int32_t from, std::int32_t to) {
    ASSERT_GT(DLL_OpenTable(h_, &path_, 34), 0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h_)));
    for (std::int32_t id = from; id <= to; ++id) {
      DLL_InitNewRecord(h_, image.data());
      image[0] = 1;
      Put32(image, 4, id);
      DLL_MoveToDB(h_, image.data());
      DLL_PostNewRecord(h_);
      ASSERT_EQ(sv_test::CallError(), "");
    }
    DLL_CloseTable(h_);
  }

  std::string KeptError() {
    sv_shortstr text{};
    DLL_InternalStatus(&text, h_, 1);
    return sv_test::Str(text);
  }
  TempDir dir_;
  std::int32_t h_ = 0;
  sv_shortstr path_{};
};

TEST_F(OpenFailureTest, DamagedFilesAreNamedWithTheCheckTheyFailed) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> damage;
    int status;
    const char* file;   // the file the kept text must name
    const char* check;  // and a part of its check
  } cases[] = {
      {"page file cut to two pages",
       [](const TempDir& d) {
         std::filesystem::resize_file(d / "t.ma1", 2 * kPage);
       },
       -4, "t.ma1", "holds 2 pages"},
      {"data page with an impossible entry count",
       [](const TempDir& d) { PutWord(d / "t.ma1", 2 * kPage, 999); }, -4, "t.ma1",
       "data page 2 holds 999 entries"},
      {"data page whose first entry is not the listed one",
       [](const TempDir& d) { PutWord(d / "t.ma1", 2 * kPage + 4, 77); }, -4, "t.ma2",
       "entry for data page 2 disagrees"},
      {"second level listing more pages than the page file has",
       [](const TempDir& d) { PutWord(d / "t.ma2", 0, 5); }, -4, "t.ma2",
       "lists 5 data pages"},
      {"second level with a negative count",
       [](const TempDir& d) { PutWord(d / "t.ma2", 0, -1); }, -4, "t.ma2", "damaged"},
      {"page file missing",
       [](const TempDir& d) { std::filesystem::remove(d / "t.ma1"); }, -4, "t.ma1",
       "cannot be opened"},
      {"data file missing",
       [](const TempDir& d) { std::filesystem::remove(d / "t.svd"); }, -3, "t.svd",
       "does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::copy_file(entry.path(), copy / entry.path().filename().string());
    }
    c.damage(dir_);
    for (const int mode : {64, 34}) {
      EXPECT_EQ(DLL_OpenTable(h_, &path_, mode), c.status) << "mode " << mode;
      const std::string kept = KeptError();
      EXPECT_NE(kept.find(dir_ / c.file), std::string::npos) << kept;
      EXPECT_NE(kept.find(c.check), std::string::npos) << kept;
      EXPECT_EQ(KeptError(), "") << "the text is delivered once";
    }
    for (const auto& entry : std::filesystem::directory_iterator(copy.Path())) {
      std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

TEST_F(OpenFailureTest, ASoundTableOpensAndKeepsNoText) {
  EXPECT_GT(DLL_OpenTable(h_, &path_, 34), 0);
  EXPECT_EQ(KeptError(), "");
  DLL_CloseTable(h_);
}

}  // namespace

namespace {

// A table of 600 records in one index (data pages 2 to 6 in key order, page 3 holding
// records 125 to 249), closed: its close left the witness that spares the next open
// the reading of every page.
class DeferredPageCheckTest : public OpenFailureTest {
 protected:
  static constexpr std::size_t kWitness = kPage + 12;  // behind the header in page 1
  void SetUp() override {
    OpenFailureTest::SetUp();
    AddRecords(4, 600);
  }
  std::string File(const char* name) const { return (dir_ / name); }
  // Steps from the first record to the last; "" when the walk ends whole, else the
  // text the failing step kept.
  std::string Walk(int& records) {
    records = 0;
    DLL_First(h_);
    while (!sv_last_call_failed() && !DLL_EOF(h_)) {
      ++records;
      DLL_Next(h_);
    }
    return sv_last_call_failed() ? KeptError() : "";
  }
};

TEST_F(DeferredPageCheckTest, ACleanCloseLeavesAWitnessThatAReadWriteOpenTakesOff) {
  EXPECT_EQ(Get32(ReadBytes(File("t.ma1")), kWitness), 0x57435653);
  ASSERT_GT(DLL_OpenTable(h_, &path_, 64), 0);
  EXPECT_EQ(Get32(ReadBytes(File("t.ma1")), kWitness), 0x57435653) << "a reader writes nothing";
  DLL_CloseTable(h_);
  ASSERT_GT(DLL_OpenTable(h_, &path_, 34), 0);
  // A process that ended now, its table open for writing, leaves no witness behind.
  EXPECT_EQ(Get32(ReadBytes(File("t.ma1")), kWitness), 0);
  EXPECT_EQ(DLL_TotalRecords(h_), 600);
  int records = 0;
  EXPECT_EQ(Walk(records), "");
  EXPECT_EQ(records, 600);
  DLL_CloseTable(h_);
  EXPECT_EQ(Get32(ReadBytes(File("t.ma1")), kWitness), 0x57435653);
}

// An insert whose index write fails may leave the page file other than the counts kept
// in memory: that close leaves no witness, and the next open counts every page. Whatever
// write fails, a witness that is left vouches for what the files hold: an open that
// checks every page finds the same table.
TEST_F(DeferredPageCheckTest, AWitnessIsLeftOnlyWhereTheFilesBearItOut) {
  sv_test::FaultyFileSystem fs;
  sv_test::ScopedFileSystem installed(fs);
  const auto insert = [this](std::int32_t id) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h_)));
    DLL_InitNewRecord(h_, image.data());
    image[0] = 1;
    Put32(image, 4, id);
    DLL_MoveToDB(h_, image.data());
    DLL_PostNewRecord(h_);
  };
  ASSERT_GT(DLL_OpenTable(h_, &path_, 34), 0);
  fs.Count();
  insert(1000);
  const int writes = fs.Seen(sv_test::FaultyFileSystem::Op::Write);
  DLL_CloseTable(h_);
  int withoutWitness = 0;
  for (int k = 0; k < writes; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    TempDir copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::copy_file(entry.path(), copy / entry.path().filename().string());
    }
    const sv_shortstr copyPath = sv_test::Text(copy / "t.svi");
    ASSERT_GT(DLL_OpenTable(h_, &copyPath, 34), 0);
    fs.Arm(sv_test::FaultyFileSystem::Op::Write, k, sv_test::FaultyFileSystem::Fault::Eio);
    insert(1001);
    fs.Disarm();
    DLL_CloseTable(h_);
    KeptError();
    KeptError();
    if (Get32(ReadBytes(copy / "t.ma1"), kWitness) == 0) {
      ++withoutWitness;
      continue;
    }
    int records[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) PutWord(copy / "t.ma1", kWitness, 0);
      ASSERT_GT(DLL_OpenTable(h_, &copyPath, 34), 0) << KeptError();
      EXPECT_EQ(Walk(records[pass]), "");
      EXPECT_EQ(DLL_TotalRecords(h_), records[pass]);
      DLL_CloseTable(h_);
    }
    EXPECT_EQ(records[0], records[1]);
  }
  EXPECT_GT(withoutWitness, 0) << "no failing write left the table without its witness";
}

// A page damaged behind a closed table: with the witness the open checks only the first
// data page, so the damage of page 3 is found when a walk first reads it, with the text
// an open without the witness keeps.
TEST_F(DeferredPageCheckTest, APageDamagedBehindTheTableIsFoundWhenFirstRead) {
  const struct {
    const char* name;
    std::size_t offset;       // the word of t.ma1 written over
    std::int32_t value;
    const char* file;         // the file the kept text must name
    const char* check;        // and a part of its check
    int statusWithoutWitness; // the open status once the witness is gone too
    const char* checkWithoutWitness;
  } cases[] = {
      {"impossible entry count",
       3 * kPage, 999, "t.ma1",
       "data page 3 holds 999 entries", -4, "data page 3 holds 999 entries"},
      {"first entry that is not the listed one",
       3 * kPage + 4, 77, "t.ma2",
       "entry for data page 3 disagrees", -4, "entry for data page 3 disagrees"},
      {"entries lost from a page",
       3 * kPage, 100, "t.ma1",
       "do not hold the 600 entries", -5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::copy_file(entry.path(), copy / entry.path().filename().string());
    }
    PutWord(File("t.ma1"), c.offset, c.value);
    ASSERT_GT(DLL_OpenTable(h_, &path_, 34), 0) << KeptError();
    int records = 0;
    const std::string kept = Walk(records);
    EXPECT_NE(kept.find(File(c.file)), std::string::npos) << kept;
    EXPECT_NE(kept.find(c.check), std::string::npos) << kept;
    EXPECT_LT(records, 600);
    DLL_CloseTable(h_);
    KeptError();

    PutWord(File("t.ma1"), kWitness, 0);
    EXPECT_EQ(DLL_OpenTable(h_, &path_, 34), c.statusWithoutWitness);
    const std::string atOpen = KeptError();
    EXPECT_NE(atOpen.find(c.checkWithoutWitness), std::string::npos) << atOpen;
    for (const auto& entry : std::filesystem::directory_iterator(copy.Path())) {
      std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

}  // namespace
