// The in-memory free-record list on its own: random runs of every operation against a
// plain vector, compared after each step (order, membership marks, lowest entry).
//
// The record base's own runs (FreeListTest.cpp) never drop or keep a leading part of an
// unsorted list, nor do so after entries were taken from the front; compaction only does
// it on a sorted one. These runs do, so a lowest entry or a mark that the incremental
// bookkeeping gets wrong shows here first.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/FreeRecordList.h"

namespace {

constexpr std::int32_t kRecords = 300;

class FreeRecordListRun {
 public:
  explicit FreeRecordListRun(unsigned seed) : rng_(seed) {}

  void Step() {
    const int pick = Pick(0, 99);
    if (pick < 30) {
      const std::int32_t n = Absent();
      if (n < 0) return;
      Note("push back " + std::to_string(n));
      list_.PushBack(n);
      model_.push_back(n);
    } else if (pick < 40) {
      const std::int32_t n = Absent();
      if (n < 0) return;
      Note("push front " + std::to_string(n));
      list_.PushFront(n);
      model_.insert(model_.begin(), n);
    } else if (pick < 65 && !model_.empty()) {
      // Mostly the first entry, as inserts take it; sometimes one from inside.
      const std::size_t at = Pick(0, 3) == 0 ? static_cast<std::size_t>(Pick(0, Size() - 1)) : 0;
      const std::int32_t n = model_[at];
      Note("remove " + std::to_string(n));
      list_.Remove(n);
      model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (pick < 70) {
      const std::int32_t n = Absent();
      if (n < 0) return;
      Note("remove absent " + std::to_string(n));
      list_.Remove(n);
    } else if (pick < 80 && !model_.empty()) {
      const auto count = static_cast<std::size_t>(Pick(0, Size()));
      Note("drop first " + std::to_string(count));
      list_.DropFirst(count);
      model_.erase(model_.begin(), model_.begin() + static_cast<std::ptrdiff_t>(count));
    } else if (pick < 85 && !model_.empty()) {
      const auto count = static_cast<std::size_t>(Pick(0, Size()));
      Note("keep first " + std::to_string(count));
      list_.KeepFirst(count);
      model_.resize(count);
    } else if (pick < 90) {
      Note("sort");
      list_.Sort();
      std::sort(model_.begin(), model_.end());
    } else if (pick < 91) {
      Note("clear");
      list_.Clear();
      model_.clear();
    }
  }

  void Check() const {
    const std::vector<std::int32_t> records = list_.Records();
    ASSERT_EQ(records, model_) << trace_;
    ASSERT_EQ(list_.Size(), model_.size()) << trace_;
    ASSERT_EQ(list_.Empty(), model_.empty()) << trace_;
    const std::int32_t lowest =
        model_.empty() ? -1 : *std::min_element(model_.begin(), model_.end());
    ASSERT_EQ(list_.Lowest(), lowest) << trace_;
    for (std::int32_t n = -1; n <= kRecords; ++n) {
      const bool in = std::find(model_.begin(), model_.end(), n) != model_.end();
      ASSERT_EQ(list_.Contains(n), in) << "record " << n << trace_;
    }
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  int Size() const { return static_cast<int>(model_.size()); }
  // A record number not in the list, -1 when every one is.
  std::int32_t Absent() {
    for (int tries = 0; tries < 20; ++tries) {
      const std::int32_t n = Pick(0, kRecords - 1);
      if (std::find(model_.begin(), model_.end(), n) == model_.end()) return n;
    }
    return -1;
  }
  void Note(const std::string& what) {
    trace_ += "\n  " + what;
    if (trace_.size() > 4000) trace_.erase(0, trace_.size() - 4000);
  }

  std::mt19937 rng_;
  TFreeRecordList list_;
  std::vector<std::int32_t> model_;
  std::string trace_;
};

TEST(FreeRecordList, RandomRunsAgreeWithAPlainListAfterEveryStep) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FreeRecordListRun run(seed);
    for (int step = 0; step < 600; ++step) {
      run.Step();
      run.Check();
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A leading part dropped after entries were taken from the front: the list's own store
// still holds the taken entries then, and the lowest entry may lie in either part.
TEST(FreeRecordList, DropFirstAfterTakesKeepsTheLowestOfTheRest) {
  struct TCase {
    std::vector<std::int32_t> pushed;
    int taken;          // entries taken from the front before the drop
    std::size_t drop;   // then dropped
    std::vector<std::int32_t> rest;
    std::int32_t lowest;
  };
  const TCase cases[] = {
      {{5, 1, 9, 3, 7}, 0, 2, {9, 3, 7}, 3},
      {{5, 1, 9, 3, 7}, 1, 1, {9, 3, 7}, 3},
      {{5, 1, 9, 3, 7}, 2, 2, {7}, 7},
      {{2, 4, 6, 8}, 1, 0, {4, 6, 8}, 4},
      {{8, 6, 4, 2}, 0, 3, {2}, 2},
      {{8, 6, 4, 2}, 1, 3, {}, -1},
  };
  for (const TCase& c : cases) {
    TFreeRecordList list;
    for (std::int32_t n : c.pushed) list.PushBack(n);
    for (int i = 0; i < c.taken; ++i) list.Remove(list.Records().front());
    list.DropFirst(c.drop);
    EXPECT_EQ(std::vector<std::int32_t>(list.Records()), c.rest) << "taken " << c.taken << ", dropped " << c.drop;
    EXPECT_EQ(list.Lowest(), c.lowest) << "taken " << c.taken << ", dropped " << c.drop;
    for (std::int32_t n : c.pushed) {
      const bool in = std::find(c.rest.begin(), c.rest.end(), n) != c.rest.end();
      EXPECT_EQ(list.Contains(n), in) << n;
    }
  }
}

}  // namespace
