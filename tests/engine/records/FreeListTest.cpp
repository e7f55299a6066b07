// The free-record list: random runs of the record base's list operations against a plain
// list in memory, and the order in which inserts through the exports take the records
// that deletes freed, with the table header words each AutoInc insert writes.
//
// The list keeps its taken entries for a while and the lowest entry on the side, so the
// runs take long stretches from the front, add at both ends, remove from the middle and
// sort, and compare the order, the marks, the lowest entry and the chain written to the
// data file after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "engine/DLL_Comm.h"
#include "engine/SVRecBase.h"
#include "tests/engine/records/RecordsTestSupport.h"

using namespace records_test;

namespace {

constexpr std::int32_t kSize = 8;

class FreeListRun {
 public:
  explicit FreeListRun(unsigned seed) : rng_(seed) {
    std::vector<std::uint8_t> live(static_cast<std::size_t>(kSize) * 20, 0);
    for (std::size_t r = 0; r < 20; ++r) live[r * kSize] = 1;
    table_test::WriteBytes(dir_ / "t.svd", live);
    base_.OpenDataFile(dir_ / "t.svd", kSize, false);
  }

  // One random step, made on the engine's list and on the plain one.
  void Step(int step) {
    const int pick = Pick(0, 99);
    if (pick < 6 && base_.RecordCount() < 400) {
      Note(step, "growth");
      base_.ExtendFreeList();
      if (!list_.empty()) emptyOnDisk_.insert(list_.back());  // linked to the new records
      for (std::int32_t i = 0; i < 10; ++i) {
        list_.push_back(base_.RecordCount() - 10 + i);
        emptyOnDisk_.insert(list_.back());
      }
    } else if (pick < 25) {
      FreeSome(step, Pick(1, 60));
    } else if (pick < 55) {
      TakeSome(step, Pick(1, 80));
    } else if (pick < 65 && !list_.empty()) {
      const std::int32_t n = list_[static_cast<std::size_t>(Pick(0, Size() - 1))];
      Note(step, "remove " + std::to_string(n) + " from inside");
      base_.RemoveFree(n);
      list_.erase(std::find(list_.begin(), list_.end(), n));
    } else if (pick < 75) {
      // A delete that is undone takes back the record it just added.
      const std::int32_t n = NotFree();
      if (n < 0) return;
      Note(step, "add and take back " + std::to_string(n));
      base_.AddFree(n);
      base_.RemoveFree(n);
    } else if (pick < 82 && !list_.empty()) {
      const std::int32_t n = list_[static_cast<std::size_t>(Pick(0, Size() - 1))];
      Note(step, "add " + std::to_string(n) + " twice");
      EXPECT_THROW(base_.AddFree(n), ESndvlDBError);
      EXPECT_THROW(base_.AddFree(n, true), ESndvlDBError);
    } else if (pick < 88) {
      const std::int32_t n = NotFree();
      Note(step, "remove absent " + std::to_string(n));
      base_.RemoveFree(n);
    } else if (pick < 94) {
      WriteBackAndReload(step);
    } else {
      Note(step, "rescan");
      base_.RescanFreeList();
      list_.assign(emptyOnDisk_.begin(), emptyOnDisk_.end());
    }
  }

  // The engine's list, marks and lowest entry against the plain list.
  void Compare() {
    ASSERT_EQ(base_.FreeList(), list_) << trace_;
    const std::int32_t lowest = list_.empty() ? -1 : *std::min_element(list_.begin(), list_.end());
    ASSERT_EQ(base_.LowestFree(), lowest) << trace_;
    for (std::int32_t n = -1; n < base_.RecordCount() + 12; ++n) {
      ASSERT_EQ(base_.IsFree(n), std::find(list_.begin(), list_.end(), n) != list_.end())
          << "record " << n << "; " << trace_;
    }
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  int Size() const { return static_cast<int>(list_.size()); }
  void Note(int step, const std::string& what) { trace_ = "step " + std::to_string(step) + ": " + what; }
  std::vector<std::int32_t> Sorted() const {
    std::vector<std::int32_t> sorted = list_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  // A record of the file not in the list, or -1.
  std::int32_t NotFree() {
    for (int tries = 0; tries < 50; ++tries) {
      const std::int32_t n = Pick(0, base_.RecordCount() - 1);
      if (std::find(list_.begin(), list_.end(), n) == list_.end()) return n;
    }
    return -1;
  }

  // Deletes: records added at the end, now and then one at the front (an insert undone).
  void FreeSome(int step, int count) {
    Note(step, "free " + std::to_string(count));
    for (int i = 0; i < count; ++i) {
      const std::int32_t n = NotFree();
      if (n < 0) return;
      const bool front = Pick(0, 9) == 0;
      base_.AddFree(n, front);
      list_.insert(front ? list_.begin() : list_.end(), n);
    }
  }

  // Inserts: the first entry taken, now and then given back at the front (an insert
  // that failed after taking it).
  void TakeSome(int step, int count) {
    Note(step, "take " + std::to_string(count));
    for (int i = 0; i < count && !list_.empty(); ++i) {
      const std::int32_t n = base_.FreeList().front();
      ASSERT_EQ(n, list_.front()) << trace_;
      base_.RemoveFree(n);
      if (Pick(0, 14) == 0) {
        base_.AddFree(n, true);
      } else {
        list_.erase(list_.begin());
      }
    }
  }

  // The chain written back to the data file loads as the sorted list.
  void WriteBackAndReload(int step) {
    Note(step, "write back and load the chain");
    base_.WriteBackFreeList();
    list_ = Sorted();
    emptyOnDisk_.insert(list_.begin(), list_.end());
    ASSERT_EQ(base_.FreeList(), list_) << trace_;
    ASSERT_TRUE(base_.LoadFreeList(Size(), list_.empty() ? -1 : list_.front())) << trace_;
  }

  table_test::TempDir dir_;
  TSVRecBase base_;
  std::vector<std::int32_t> list_;
  // Records whose bytes in the data file are an empty record: a growth wrote them (and
  // the list's last entry it linked to them), or a write-back; nothing here writes a
  // live record again.
  std::set<std::int32_t> emptyOnDisk_;
  std::mt19937 rng_;
  std::string trace_;
};

TEST(FreeList, RandomRunsAgreeWithAPlainListAfterEveryStep) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FreeListRun run(seed);
    for (int step = 0; step < 600; ++step) {
      ASSERT_NO_FATAL_FAILURE(run.Step(step));
      ASSERT_NO_FATAL_FAILURE(run.Compare());
    }
  }
}

// Inserts take the records deletes freed in the order they were freed, after the file
// grows the new records in file order; each AutoInc insert writes the free count and the
// lowest free record to the header page of index 0 (page 1: count, lowest, next AutoInc).
TEST(FreeList, InsertsTakeFreedRecordsInDeleteOrderAndWriteTheLowestToTheHeader) {
  TempDir dir;
  PeopleTable table(dir, true);
  const std::int32_t h = table.Handle();
  for (int i = 0; i < 40; ++i) ASSERT_EQ(table.Insert({0, "N", i}), "") << i;
  const std::vector<std::int32_t> deleted{23, 5, 31, 12, 0, 38, 7};
  for (const std::int32_t id : deleted) {
    DLL_ChangeIndex(h, 0);
    const sv_shortstr key = Text(std::to_string(id));
    ASSERT_NE(DLL_FindKeyRecord(h, &key, 0), 0) << id;
    ASSERT_EQ(table.Delete(), "") << id;
  }
  std::vector<std::int32_t> expected = deleted;
  for (std::int32_t r = 40; r < 50; ++r) expected.push_back(r);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("insert " + std::to_string(i));
    ASSERT_EQ(table.Insert({0, "M", 100}), "");
    EXPECT_EQ(DLL_GetCurrentBookMarkData(h), expected[i]);
    // Left free: the rest of the deleted records, or once the file grew, of the new ones.
    const std::size_t next = i + 1;
    const std::vector<std::int32_t> left =
        next <= deleted.size() ? std::vector<std::int32_t>(deleted.begin() + static_cast<std::ptrdiff_t>(next), deleted.end())
                               : std::vector<std::int32_t>(expected.begin() + static_cast<std::ptrdiff_t>(next), expected.end());
    const std::vector<std::uint8_t> header = table_test::ReadBytes(dir / "people.ma1");
    EXPECT_EQ(table_test::Get32(header, 4096), static_cast<std::int32_t>(left.size()));
    EXPECT_EQ(table_test::Get32(header, 4096 + 4),
              left.empty() ? -1 : *std::min_element(left.begin(), left.end()));
  }
}

}  // namespace
