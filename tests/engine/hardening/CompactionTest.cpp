// The compaction at open on tables large enough for its group paths: records moved in
// one group and in many small ones, entries found by walking every index page (many
// records against the pages) and by searching (a few records in a large table). After
// each open every record reads back whole with its blobs, along every index, the data
// file holds the live records and ten empty ones, and the files pass the check.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SVRecBase.h"
#include "tests/engine/hardening/HardeningSupport.h"
#include "tests/engine/support/TableChecker.h"

using namespace hardening;
using engine_support::CheckTable;
using table_test::TempDir;

namespace {

TEST(CompactionAtOpen, MovesEveryRecordWholeWhicheverWayItsEntriesAreFound) {
  struct Case {
    const char* name;
    std::int32_t rows;
    std::int32_t deleteEvery;  // every n-th id is deleted (0: the first `deleteFirst` ids)
    std::int32_t deleteFirst;
    std::int32_t group;        // the compaction group limit (0: the engine's own)
  };
  const Case cases[] = {
      {"a tenth deleted, one group", 3000, 10, 0, 0},
      {"a tenth deleted, groups of 7", 3000, 10, 0, 7},
      {"21 deleted at the front of a large table", 12000, 0, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Rows expected;
    std::int32_t recordSize = 0;
    {
      Contacts t(dir.Path(), true);
      ASSERT_GT(t.Open(), 0);
      for (std::int32_t id = 1; id <= c.rows; ++id) {
        ASSERT_EQ(t.Insert(MakeRow(id, 0)), "") << id;
        expected[id] = MakeRow(id, 0);
      }
      for (std::int32_t id = 1; id <= c.rows; ++id) {
        const bool gone = c.deleteEvery > 0 ? id % c.deleteEvery == 0 : id <= c.deleteFirst;
        if (!gone) continue;
        ASSERT_EQ(t.Delete(id), "") << id;
        expected.erase(id);
      }
      recordSize = DLL_RecordSize(t.Handle());
      ASSERT_EQ(t.Close(), "");
    }
    TSVRecBase::SetCompactionGroupLimit(c.group);
    Contacts t(dir.Path(), false);
    const std::int32_t status = t.Open();
    TSVRecBase::SetCompactionGroupLimit(0);
    ASSERT_GT(status, 0) << t.KeptError();
    const auto live = static_cast<std::uintmax_t>(expected.size());
    EXPECT_EQ(std::filesystem::file_size(dir.Path() + "/contacts.svd"),
              (live + 10) * static_cast<std::uintmax_t>(recordSize));
    std::string error;
    EXPECT_EQ(Explain(t.ReadAll(error), expected, expected, {}), "");
    EXPECT_EQ(error, "");
    for (int index = 1; index < 3; ++index) {
      EXPECT_EQ(t.IdsAlong(index).size(), expected.size()) << "index " << index;
    }
    ASSERT_EQ(t.Close(), "");
    EXPECT_TRUE(CheckTable(t.Path()));
  }
}

}  // namespace
