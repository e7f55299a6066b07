// The consistency checker itself: a sound table with records, deletions and blobs passes,
// and each kind of damage the checker exists to see, made to a copy of that table, is
// reported with the rule it breaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/hardening/HardeningSupport.h"
#include "tests/engine/support/TableChecker.h"

using namespace hardening;
using engine_support::CheckTable;
using engine_support::TableFacts;
using table_test::Get32;
using table_test::Put32;
using table_test::ReadBytes;
using table_test::TempDir;
using table_test::WriteBytes;

namespace {

// A closed contacts table of ids 1 to 12 (blobs of several sizes; record r holds id
// r + 1), with 13 and 14 inserted and deleted again. Make builds it anew in a fresh folder.
class CheckerTest : public testing::Test {
 public:
  void SetUp() override { Make(); }
  void Make() {
    dir_ = std::make_unique<TempDir>();
    Contacts t(dir_->Path(), true);
    ASSERT_GT(t.Open(), 0);
    for (std::int32_t id = 1; id <= 14; ++id) ASSERT_EQ(t.Insert(MakeRow(id, 0)), "");
    ASSERT_EQ(t.Delete(13), "");
    ASSERT_EQ(t.Delete(14), "");
    recordSize_ = DLL_RecordSize(t.Handle());
    std::int32_t size = 0;
    char letter = 0;
    DLL_FieldInfo(t.Handle(), Contacts::kMemo, &memoOffset_, &size, &letter);
    ASSERT_EQ(t.Close(), "");
    path_ = t.Path();
  }
  std::string File(const std::string& ext) const { return ChangeFileExt(path_, ext); }
  // Changes the word at `at` of the file with extension `ext`.
  void Poke(const std::string& ext, std::size_t at, std::int32_t value) const {
    std::vector<std::uint8_t> bytes = ReadBytes(File(ext));
    Put32(bytes, at, value);
    WriteBytes(File(ext), bytes);
  }
  std::int32_t Peek(const std::string& ext, std::size_t at) const { return Get32(ReadBytes(File(ext)), at); }
  std::size_t Record(std::int32_t r) const { return static_cast<std::size_t>(r) * static_cast<std::size_t>(recordSize_); }
  // Where record r keeps its memo reference.
  std::size_t MemoOf(std::int32_t r) const { return Record(r) + static_cast<std::size_t>(memoOffset_); }

  std::unique_ptr<TempDir> dir_;
  std::string path_;
  std::int32_t recordSize_ = 0;
  std::int32_t memoOffset_ = 0;
};

TEST_F(CheckerTest, ASoundTablePassesAndItsLiveRecordsAreReported) {
  TableFacts facts;
  ASSERT_TRUE(CheckTable(path_, &facts));
  EXPECT_EQ(facts.LiveRecords.size(), 12u);
  EXPECT_TRUE(facts.HasBlobs);
  EXPECT_EQ(facts.RecordSize, recordSize_);
}

// Offsets below: page p of a page file starts at 4096 p (entries at +4, keys at +1024);
// page 1 of index 0 holds the table header; second-level entry 0 lies at 4096.
TEST_F(CheckerTest, EachDamageIsReportedWithTheRuleItBreaks) {
  constexpr std::size_t kPage2 = 2 * 4096;
  const struct {
    const char* name;
    std::function<void(CheckerTest&)> damage;
    const char* report;  // part of the expected problem text
  } cases[] = {
      {"record size in the definition", [](CheckerTest& c) { c.Poke(".svi", 328, 4); }, "definition file"},
      {"presence byte outside 0 and 1",
       [](CheckerTest& c) {
         std::vector<std::uint8_t> data = ReadBytes(c.File(".svd"));
         data[c.Record(3) + 1] = 7;
         WriteBytes(c.File(".svd"), data);
       },
       "presence byte 7"},
      {"data file cut inside a record",
       [](CheckerTest& c) {
         std::vector<std::uint8_t> data = ReadBytes(c.File(".svd"));
         data.resize(data.size() - 3);
         WriteBytes(c.File(".svd"), data);
       },
       "not whole records"},
      {"empty-record count", [](CheckerTest& c) { c.Poke(".ma1", 4096, c.Peek(".ma1", 4096) + 1); },
       "table header counts"},
      {"empty-record chain into a live record", [](CheckerTest& c) { c.Poke(".ma1", 4096 + 4, 0); },
       "reaches live record 0"},
      {"entries out of order",
       [](CheckerTest& c) {
         const std::int32_t a = c.Peek(".mb1", kPage2 + 8), b = c.Peek(".mb1", kPage2 + 12);
         c.Poke(".mb1", kPage2 + 8, b);
         c.Poke(".mb1", kPage2 + 12, a);
       },
       "out of order"},
      {"a live record without entry",
       [](CheckerTest& c) { c.Poke(".mc1", kPage2, c.Peek(".mc1", kPage2) - 1); }, "has no entry"},
      {"an entry twice",
       [](CheckerTest& c) { c.Poke(".ma1", kPage2 + 8, c.Peek(".ma1", kPage2 + 4)); }, "two entries"},
      {"stale key", [](CheckerTest& c) { c.Poke(".mb1", kPage2 + 1024 + 12, 0x01010101); }, "stale key"},
      {"second level's first record", [](CheckerTest& c) { c.Poke(".mb2", 4096 + 4, 11); },
       "first record 11"},
      {"free-page count", [](CheckerTest& c) { c.Poke(".ma1", 0, 3); }, "page 0 counts 3"},
      {"data page also free", [](CheckerTest& c) { c.Poke(".mc1", 4, 2); }, "free-page chain reaches page 2"},
      {"blob owner",
       [](CheckerTest& c) {
         const std::int32_t ref = c.Peek(".svd", c.MemoOf(1));
         c.Poke(".blb", static_cast<std::size_t>(ref) + 12, 7);
       },
       "wrong header words"},
      {"blob referenced twice",
       [](CheckerTest& c) {
         // Records 0 and 2 (ids 1 and 3) both have memos; 2 takes 0's.
         c.Poke(".svd", c.MemoOf(2), c.Peek(".svd", c.MemoOf(0)));
       },
       "is also in"},
      {"blob block lost", [](CheckerTest& c) { c.Poke(".blb", 4, -1); }, "neither free nor referenced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    ASSERT_TRUE(CheckTable(path_));
    c.damage(*this);
    const testing::AssertionResult result = CheckTable(path_);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(c.report), std::string::npos) << result.message();
  }
}

}  // namespace
