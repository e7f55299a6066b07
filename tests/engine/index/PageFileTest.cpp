// The index page file and one index over it: random inserts and deletes against an
// ordered model (order, page counts, second-level first entries, free pages, ordinal
// positions, reopening), the 125/126 split, the second-level updates when a page's first
// entry changes, freeing emptied pages, page compaction at open, the saved-cursor
// adjustment on delete, and the refusal of damaged files. The old format (32-byte pages
// of 7 entries without keys) runs the model, split, compaction, header and damage tests
// through the same fixture, and has its byte layout and record-reading search checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <tuple>

#include "engine/Ind1.h"
#include "tests/engine/index/IndexTestSupport.h"

using namespace indextest;

namespace {

// One index on one I field: plain integer keys, every key decisive except INT_MIN (its
// key word is the null word), which makes the search compare records.
class PageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Old()) {
      WriteOldIndexFiles(pages, second, OldIndexLayout{});
    } else {
      WriteFile(pages, EmptyPageFileForm());
      WriteFile(second, EmptySecondLevelForm());
    }
    Open();
  }

  // The definition version (times ten) the index is opened with.
  virtual int Version() const { return 40; }
  bool Old() const { return Version() < 30; }
  int Capacity() const { return Old() ? 7 : 250; }
  int PageBytes() const { return Old() ? 32 : 4096; }
  // Entries that stay in the first page when a full page splits.
  int Half() const { return (Capacity() + 1) / 2; }
  // The stored key of a record: none in the old format.
  TKey StoredKey(const Image& im) const { return Old() ? TKey{} : host.Keys().BuildKey(0, im.data()); }

  // `imageBytes` above -1 bounds the page-file image (0: every page is read from the file).
  void Open(bool readOnly = false, std::int64_t imageBytes = -1) {
    index = std::make_unique<TIndex>(host, 0);
    if (imageBytes >= 0) index->SetImageLimit(imageBytes);
    ASSERT_EQ(index->Open(pages, second, Version(), readOnly), 1);
    index->SetCurrent(true);
  }
  void Reopen(bool readOnly = false) {
    index->Close();
    Open(readOnly);
  }

  Image ImageOf(std::int32_t v) const {
    Image im = host.Def().EmptyImage();
    SetInt(host.Def(), im, 0, v);
    return im;
  }

  // Inserts value v as a new record; returns its record number.
  std::int32_t Insert(std::int32_t v) {
    const std::int32_t rec = nextRecord++;
    const Image im = ImageOf(v);
    host.records[rec] = im;
    std::int32_t at = 0;
    EXPECT_FALSE(index->Search(im.data(), at)) << v;
    index->InsertAtCursor(rec, host.Keys().BuildKey(0, im.data()));
    model[v] = rec;
    return rec;
  }

  void InsertRange(std::int32_t from, std::int32_t count) {
    for (std::int32_t v = from; v < from + count; ++v) Insert(v);
  }

  // Deletes the entry of value v (with the saved-cursor adjustment when asked).
  void Delete(std::int32_t v, bool adjust = false) {
    const Image im = ImageOf(v);
    std::int32_t at = 0;
    ASSERT_TRUE(index->Search(im.data(), at)) << v;
    ASSERT_EQ(at, model.at(v));
    index->DeleteAtCursor(adjust);
    host.records.erase(model.at(v));
    model.erase(v);
  }

  std::vector<std::int32_t> ModelRecords() const {
    std::vector<std::int32_t> recs;
    for (const auto& [v, rec] : model) recs.push_back(rec);
    return recs;
  }

  // The files and the in-memory lists agree with the model.
  void ExpectAgreesWithModel() {
    std::vector<std::int32_t> all;
    std::set<std::int32_t> dataPages;
    TSecondIndex& level2 = index->SecondLevel();
    ASSERT_EQ(level2.Count(), index->DataPages());
    for (std::int32_t q = 0; q < index->DataPages(); ++q) {
      const TInd1FOps::TPage page = index->ReadDataPage(q);
      std::int32_t p = 0, first = 0;
      level2.Get(q, p, first);
      dataPages.insert(p);
      ASSERT_EQ(page.Count, index->PageCountAt(q)) << "page " << q;
      if (index->DataPages() > 1) {
        ASSERT_GE(page.Count, 1) << "page " << q;
      }
      if (page.Count == 0) {
        ASSERT_EQ(first, -1);
        continue;
      }
      TKey key;
      level2.GetKey(q, key);
      ASSERT_EQ(first, page.Records[0]) << "page " << q;
      ASSERT_EQ(key, page.Keys[0]) << "page " << q;
      for (int i = 0; i < page.Count; ++i) {
        const std::int32_t rec = page.Records[static_cast<std::size_t>(i)];
        all.push_back(rec);
        ASSERT_EQ(page.Keys[static_cast<std::size_t>(i)], StoredKey(host.records.at(rec)));
      }
    }
    ASSERT_EQ(all, ModelRecords());
    ASSERT_EQ(index->TotalEntries(), static_cast<std::int64_t>(model.size()));
    // Every page of the file is page 0, page 1, a data page or a free page, once.
    for (std::int32_t f : index->FreePages()) ASSERT_TRUE(dataPages.insert(f).second) << f;
    ASSERT_EQ(static_cast<std::int64_t>(dataPages.size()) + 2, index->PagesInFile());
  }

  // Ordinal positions from searches and the cursor walk in both directions.
  void ExpectPositionsAndWalks(std::mt19937& rng) {
    const std::vector<std::int32_t> recs = ModelRecords();
    std::vector<std::int32_t> values;
    for (const auto& [v, rec] : model) values.push_back(v);
    for (int probe = 0; probe < 20 && !values.empty(); ++probe) {
      const std::size_t rank = rng() % values.size();
      std::int32_t at = 0;
      ASSERT_TRUE(index->Search(ImageOf(values[rank]).data(), at));
      ASSERT_EQ(index->OrdinalPosition(), static_cast<std::int64_t>(rank) + 1);
    }
    std::vector<std::int32_t> forward;
    for (std::int32_t r = index->First(); r != -1; r = index->Next()) forward.push_back(r);
    ASSERT_EQ(forward, recs);
    std::vector<std::int32_t> backward;
    for (std::int32_t r = index->Last(); r != -1; r = index->Prior()) backward.push_back(r);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, recs);
  }

  // Rounds of random inserts and deletes, each checked against the model and reopened.
  void RunRandomModel();
  // Index pages emptied until 8 are free: a read-only open keeps them, a read-write one
  // compacts the file down to 4.
  void RunCompactionAtOpen();
  // The table header words survive a reopen; Empty leaves pages 0 to 2 only.
  void RunTableHeaderAndEmpty();
  // An open that defers its page checks gives the positions, walks and changes of one
  // that checks every page, with the entry total assumed or found by checking.
  void RunDeferredChecks();
  // A full page of even values takes `newValue`: it splits into Half() and the rest.
  void RunSplit(std::int32_t newValue);
  // Random words written over the files are refused or reported, never a crash.
  void RunRandomDamage();

  TempDir dir;
  std::string pages = dir.File("t.ma1");
  std::string second = dir.File("t.ma2");
  FakeHost host{TableDef{{'I'}}, {{0}}};
  std::unique_ptr<TIndex> index;
  std::map<std::int32_t, std::int32_t> model;  // value -> record number
  std::int32_t nextRecord = 0;
};

// The same index in the old format (definition version 2.0).
class OldPageFileTest : public PageFileTest {
 protected:
  int Version() const override { return 20; }
};

void PageFileTest::RunRandomModel() {
  std::mt19937 rng(20261212);
  auto randomValue = [&rng]() -> std::int32_t {
    switch (rng() % 8) {
      case 0: return INT_MIN + static_cast<std::int32_t>(rng() % 3);
      case 1: return INT_MAX - static_cast<std::int32_t>(rng() % 3);
      default: return static_cast<std::int32_t>(rng() % 20000) - 10000;
    }
  };
  for (int round = 0; round < 8; ++round) {
    // Rounds alternate between growing and shrinking so pages fill, split and empty.
    const bool growing = round % 2 == 0;
    for (int op = 0; op < (growing ? 1500 : 700); ++op) {
      const std::int32_t v = randomValue();
      const bool insert = model.empty() || (growing ? rng() % 10 != 0 : rng() % 5 == 0);
      if (insert) {
        if (model.count(v) == 0) Insert(v);
      } else {
        auto it = model.lower_bound(v);
        if (it == model.end()) it = model.begin();
        Delete(it->first);
      }
      if (op % 200 == 0) {
        ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
      }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
    ASSERT_NO_FATAL_FAILURE(ExpectPositionsAndWalks(rng));
    Reopen(round % 3 == 1);
    ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
    ASSERT_NO_FATAL_FAILURE(ExpectPositionsAndWalks(rng));
    Reopen();
  }
  EXPECT_GT(index->DataPages(), 3);
}

void PageFileTest::RunSplit(std::int32_t newValue) {
  for (std::int32_t v = 0; v < Capacity(); ++v) Insert(2 * v);
  ASSERT_EQ(index->DataPages(), 1);
  ASSERT_EQ(index->PageCountAt(0), Capacity());
  const std::int32_t rec = Insert(newValue);
  ASSERT_EQ(index->DataPages(), 2);
  EXPECT_EQ(index->PageCountAt(0), Half());
  EXPECT_EQ(index->PageCountAt(1), Capacity() + 1 - Half());
  EXPECT_EQ(index->RecordAtCursor(), rec);
  const std::int32_t rank = static_cast<std::int32_t>(
      std::distance(model.begin(), model.find(newValue)));
  EXPECT_EQ(index->OrdinalPosition(), rank + 1);
  ExpectAgreesWithModel();
  Reopen();
  ExpectAgreesWithModel();
}

void PageFileTest::RunCompactionAtOpen() {
  // Twelve data pages of Half() entries, then pages near the front are emptied until 8
  // pages are free, so live pages at the end must move down.
  InsertRange(0, Half() * 12 + 1);
  std::int32_t v = Half();
  while (index->FreePages().size() < 8) Delete(v++);
  ASSERT_EQ(index->FreePages().size(), 8u);
  ExpectAgreesWithModel();
  index->Close();
  const std::int64_t before = FileSize(pages);

  Open(/*readOnly=*/true);
  EXPECT_EQ(index->FreePages().size(), 8u);
  ExpectAgreesWithModel();
  index->Close();
  EXPECT_EQ(FileSize(pages), before);

  Open();
  EXPECT_EQ(index->FreePages().size(), 4u);
  EXPECT_EQ(FileSize(pages), before - 4 * PageBytes());
  ExpectAgreesWithModel();
  InsertRange(100000, Capacity() + 50);
  Reopen();
  EXPECT_LT(index->FreePages().size(), 6u);
  ExpectAgreesWithModel();
}

void PageFileTest::RunTableHeaderAndEmpty() {
  index->WriteTableHeader({7, 42, 1001});
  InsertRange(0, 600);
  Reopen();
  const TIndexTableHeader header = index->ReadTableHeader();
  EXPECT_EQ(header.FreeCount, 7);
  EXPECT_EQ(header.FirstFree, 42);
  EXPECT_EQ(header.NextAutoInc, 1001);
  // The header lies at the start of page 1.
  EXPECT_EQ(ReadInt(pages, PageBytes() + 8), 1001);

  index->Empty();
  model.clear();
  EXPECT_EQ(FileSize(pages), 3 * PageBytes());
  EXPECT_EQ(FileSize(second), Old() ? 8 : 2 * 4096);
  EXPECT_EQ(index->FreePages().size(), 0u);
  const TIndexTableHeader emptied = index->ReadTableHeader();
  EXPECT_EQ(emptied.FreeCount, 0);
  EXPECT_EQ(emptied.FirstFree, -1);
  EXPECT_EQ(emptied.NextAutoInc, 1001);
  ExpectAgreesWithModel();
  Reopen();
  ExpectAgreesWithModel();
  InsertRange(0, 10);
  ExpectAgreesWithModel();
}

void PageFileTest::RunRandomDamage() {
  InsertRange(0, 800);
  index->Close();
  const std::vector<std::uint8_t> pageFile = ReadAll(pages);
  const std::vector<std::uint8_t> secondFile = ReadAll(second);
  std::mt19937 rng(4242);
  const std::int32_t nasty[] = {-1, 0, 1, 2, 3, 250, 251, 7, 8, 200, 201, INT_MAX, INT_MIN};
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    WriteFile(pages, pageFile);
    WriteFile(second, secondFile);
    for (int w = 0; w < 1 + static_cast<int>(rng() % 3); ++w) {
      const bool inPages = rng() % 2 == 0;
      const std::size_t size = inPages ? pageFile.size() : secondFile.size();
      // Mostly the words that matter: counts, first slots and second-level entries.
      std::int64_t offset;
      if (inPages) {
        offset = static_cast<std::int64_t>(rng() % (size / static_cast<std::size_t>(PageBytes()))) *
                     PageBytes() + 4 * (rng() % 3);
      } else if (Old()) {
        offset = static_cast<std::int64_t>(rng() % (size / 8)) * 8 + 4 * (rng() % 2);
      } else {
        offset = rng() % 2 == 0 ? 0 : 4096 + 20 * (rng() % 8) + 4 * (rng() % 2);
      }
      WriteInt(inPages ? pages : second, offset, nasty[rng() % std::size(nasty)]);
    }
    // The old second level's size is its entry count: cut it now and then.
    if (Old() && rng() % 8 == 0) {
      FileSystem().Open(second, FileOpenMode::ReadWrite)->Truncate(rng() % secondFile.size());
    }
    const bool readOnly = rng() % 2 == 0;
    TIndex damaged(host, 0);
    if (damaged.Open(pages, second, Version(), readOnly) != 1) {
      ++refused;
      continue;
    }
    try {
      int steps = 0;
      for (std::int32_t r = damaged.First(); r != -1 && steps < 5000; r = damaged.Next()) ++steps;
      ASSERT_LT(steps, 5000);
      std::int32_t at = 0;
      for (std::int32_t v : {-5, 0, 399, 799, 900}) damaged.Search(ImageOf(v).data(), at);
      if (!readOnly) {
        damaged.Search(ImageOf(1000 + round).data(), at);
        damaged.InsertAtCursor(5000 + round, host.Keys().BuildKey(0, ImageOf(1000 + round).data()));
        damaged.Search(ImageOf(400).data(), at);
        damaged.DeleteAtCursor(true);
      }
    } catch (const Exception&) {
      // a reported failure is the right outcome for a damaged file
    }
    damaged.Close();
  }
  EXPECT_GT(refused, 0);
}

// The page counts' sums after pages are added at the end (the tree grows a node at a
// time), in the middle (rebuilt), changed and taken out, against plain sums.
TEST(PageCountsTest, SumsFollowAddsAtTheEndAndInTheMiddle) {
  TPageCounts counts;
  std::vector<std::int32_t> model;
  std::mt19937 rng(51);
  auto check = [&](int step) {
    std::int64_t sum = 0;
    for (std::int32_t q = 0; q <= counts.Size(); ++q) {
      ASSERT_EQ(counts.PrefixBefore(q), sum) << "step " << step << ", position " << q;
      if (q < counts.Size()) sum += model[static_cast<std::size_t>(q)];
    }
    ASSERT_EQ(counts.Total(), sum) << "step " << step;
  };
  counts.Assign({0});
  model = {0};
  for (int step = 0; step < 600; ++step) {
    const auto size = static_cast<std::int32_t>(model.size());
    const int what = static_cast<int>(rng() % 10);
    const auto count = static_cast<std::int32_t>(rng() % 250);
    if (what < 6) {  // mostly at the end, as records added in key order split the last page
      counts.Insert(size, count);
      model.push_back(count);
    } else if (what < 8) {
      const auto q = static_cast<std::int32_t>(rng() % static_cast<unsigned>(size + 1));
      counts.Insert(q, count);
      model.insert(model.begin() + q, count);
    } else if (what < 9) {
      const auto q = static_cast<std::int32_t>(rng() % static_cast<unsigned>(size));
      counts.Set(q, count);
      model[static_cast<std::size_t>(q)] = count;
    } else if (size > 1) {
      const auto q = static_cast<std::int32_t>(rng() % static_cast<unsigned>(size));
      counts.Erase(q);
      model.erase(model.begin() + q);
    }
    check(step);
  }
}

TEST_F(PageFileTest, NewIndexIsOneEmptyDataPage) {
  EXPECT_EQ(index->DataPages(), 1);
  EXPECT_EQ(index->TotalEntries(), 0);
  EXPECT_EQ(index->First(), -1);
  EXPECT_EQ(index->Last(), -1);
  std::int32_t at = 0;
  EXPECT_FALSE(index->Search(ImageOf(5).data(), at));
  EXPECT_EQ(at, -1);
  ExpectAgreesWithModel();
}

TEST_F(PageFileTest, RandomInsertsAndDeletesFollowTheModel) { RunRandomModel(); }
TEST_F(OldPageFileTest, RandomInsertsAndDeletesFollowTheModel) { RunRandomModel(); }

// Where the entry that overfills a page goes decides on which side of the split it
// lands; the cursor follows it.
class SplitTest : public PageFileTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(SplitTest, TheTwoHundredFiftyFirstEntrySplitsIntoHalvesOf125And126) { RunSplit(GetParam()); }

INSTANTIATE_TEST_SUITE_P(NewValue, SplitTest,
                         ::testing::Values(-1, 1, 247, 249, 251, 499, 1000),
                         [](const auto& info) {
                           return info.param < 0 ? std::string("Front")
                                                 : "At" + std::to_string(info.param);
                         });

class OldSplitTest : public PageFileTest, public ::testing::WithParamInterface<std::int32_t> {
 protected:
  int Version() const override { return 20; }
};

TEST_P(OldSplitTest, TheEighthEntrySplitsIntoHalvesOfFour) { RunSplit(GetParam()); }

INSTANTIATE_TEST_SUITE_P(NewValue, OldSplitTest, ::testing::Values(-1, 1, 5, 7, 13),
                         [](const auto& info) {
                           return info.param < 0 ? std::string("Front")
                                                 : "At" + std::to_string(info.param);
                         });

TEST_F(PageFileTest, ChangingAPagesFirstEntryUpdatesTheSecondLevel) {
  InsertRange(0, 251);  // pages of 125 (0 .. 124) and 126 (125 .. 250)
  auto expectSecondLevelHead = [this](std::int32_t q, std::int32_t value) {
    std::int32_t page = 0, first = 0;
    index->SecondLevel().Get(q, page, first);
    EXPECT_EQ(first, model.at(value));
    TKey key;
    index->SecondLevel().GetKey(q, key);
    EXPECT_EQ(key, host.Keys().BuildKey(0, ImageOf(value).data()));
  };
  Delete(125);
  expectSecondLevelHead(1, 126);
  Delete(0);
  expectSecondLevelHead(0, 1);
  // An entry before the first of page 0 becomes page 0's first.
  Insert(-10);
  expectSecondLevelHead(0, -10);
  // Renumbering a first entry changes the record number in both places.
  std::int32_t at = 0;
  ASSERT_TRUE(index->Search(ImageOf(126).data(), at));
  index->UpdateAtCursor(9999);
  host.records[9999] = host.records.at(model.at(126));
  host.records.erase(model.at(126));
  model[126] = 9999;
  expectSecondLevelHead(1, 126);
  ExpectAgreesWithModel();
  Reopen();
  ExpectAgreesWithModel();
}

TEST_F(PageFileTest, AnEmptiedPageIsFreedAndReused) {
  InsertRange(0, 251);
  std::int32_t page = 0, first = 0;
  index->SecondLevel().Get(1, page, first);
  const std::int64_t fileSize = FileSize(pages);
  for (std::int32_t v = 125; v <= 250; ++v) Delete(v);
  EXPECT_EQ(index->DataPages(), 1);
  EXPECT_NE(std::find(index->FreePages().begin(), index->FreePages().end(), page),
            index->FreePages().end());
  ExpectAgreesWithModel();
  // The next split takes a free page; the file does not grow.
  InsertRange(1000, 126);
  EXPECT_EQ(index->DataPages(), 2);
  EXPECT_EQ(FileSize(pages), fileSize);
  ExpectAgreesWithModel();
  // Emptying the only data page keeps it as the empty data page.
  for (auto it = model.begin(); it != model.end();) Delete((it++)->first);
  EXPECT_EQ(index->DataPages(), 1);
  EXPECT_EQ(index->PageCountAt(0), 0);
  ExpectAgreesWithModel();
  Reopen();
  ExpectAgreesWithModel();
}

TEST_F(PageFileTest, FreePagesAreCompactedOnAReadWriteOpenOnly) { RunCompactionAtOpen(); }
TEST_F(OldPageFileTest, FreePagesAreCompactedOnAReadWriteOpenOnly) { RunCompactionAtOpen(); }

TEST_F(PageFileTest, AStaleFreeChainIsRescannedNotRefused) {
  InsertRange(0, 251);
  index->Close();  // the chain on disk lists the three pages left from the allocation
  Open();
  InsertRange(1000, 126);  // takes the first of them: the chain on disk is now stale
  index.reset();           // as if the process ended without closing
  Open();
  EXPECT_EQ(index->FreePages().size(), 2u);
  ExpectAgreesWithModel();
}

TEST_F(PageFileTest, TableHeaderAndEmpty) { RunTableHeaderAndEmpty(); }
TEST_F(OldPageFileTest, TableHeaderAndEmpty) { RunTableHeaderAndEmpty(); }

// The saved cursor sits on the entry being deleted and leaves it as navigation needs.
struct SavedCursorCase {
  const char* name;
  std::vector<std::int32_t> emptyFirst;  // values deleted before (shaping the pages)
  std::int32_t deleted;                  // the value deleted with the cursor saved on it
  std::int32_t expectedValue;            // the value under the restored cursor
};

class SavedCursorTest : public PageFileTest,
                        public ::testing::WithParamInterface<SavedCursorCase> {};

TEST_P(SavedCursorTest, DeleteMovesTheSavedCursorOffTheEntry) {
  const SavedCursorCase& c = GetParam();
  InsertRange(0, 251);  // pages 0 .. 124 and 125 .. 250
  for (std::int32_t v : c.emptyFirst) Delete(v);
  std::int32_t at = 0;
  ASSERT_TRUE(index->Search(ImageOf(c.deleted).data(), at));
  index->SaveCursor();
  Delete(c.deleted, /*adjust=*/true);
  EXPECT_EQ(index->RestoreCursor(), model.at(c.expectedValue));
  ExpectAgreesWithModel();
}

std::vector<std::int32_t> Values(std::int32_t from, std::int32_t to) {
  std::vector<std::int32_t> v;
  for (std::int32_t x = from; x <= to; ++x) v.push_back(x);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedCursorTest,
    ::testing::Values(SavedCursorCase{"InsideAPage", {}, 60, 61},
                      SavedCursorCase{"LastOfAPageGoesToTheNextPage", {}, 124, 125},
                      SavedCursorCase{"LastOfTheLastPageGoesBack", {}, 250, 249},
                      SavedCursorCase{"OnlyEntryOfTheFirstPage", Values(1, 124), 0, 125},
                      SavedCursorCase{"OnlyEntryOfTheLastPage", Values(126, 250), 125, 124}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFileTest, NearestStepsOffAPagesEnd) {
  InsertRange(0, 251);
  Delete(124);  // page 0 now ends at 123, page 1 starts at 125
  std::int32_t rec = 0;
  std::int32_t at = 0;
  ASSERT_FALSE(index->Search(ImageOf(124).data(), at));
  EXPECT_EQ(at, -1);  // past the end of page 0
  EXPECT_EQ(index->Nearest(rec), 0);
  EXPECT_EQ(rec, model.at(125));
  ASSERT_FALSE(index->Search(ImageOf(1000).data(), at));
  EXPECT_EQ(index->Nearest(rec), 1);
  EXPECT_EQ(rec, model.at(250));
  ASSERT_FALSE(index->Search(ImageOf(-5).data(), at));
  EXPECT_EQ(index->Nearest(rec), -1);
  EXPECT_EQ(rec, model.at(0));
}

// Damage done to the files of a two-page index; each must make Open fail.
struct DamageCase {
  const char* name;
  // (page file?, offset, value) writes
  std::vector<std::tuple<bool, std::int64_t, std::int32_t>> writes;
  std::int64_t truncatePagesTo = -1;  // bytes, -1 to keep
};

class DamagedIndexTest : public PageFileTest, public ::testing::WithParamInterface<DamageCase> {};

// After InsertRange(0, 251) and a close: data pages 2 and 3 (second level entries 0 and
// 1 at block 1 offsets 0 and 20), free pages 4, 5 and 6 chained from page 0.
TEST_P(DamagedIndexTest, DamagedFilesAreRefused) {
  InsertRange(0, 251);
  index->Close();
  ASSERT_EQ(ReadInt(second, 4096 + 20), 3);
  ASSERT_EQ(ReadInt(pages, 0), 3);
  ASSERT_EQ(ReadInt(pages, 4), 4);
  for (const auto& [pageFile, offset, value] : GetParam().writes) {
    WriteInt(pageFile ? pages : second, offset, value);
  }
  if (GetParam().truncatePagesTo >= 0) {
    FileSystem().Open(pages, FileOpenMode::ReadWrite)->Truncate(GetParam().truncatePagesTo);
  }
  for (bool readOnly : {false, true}) {
    TIndex damaged(host, 0);
    EXPECT_EQ(damaged.Open(pages, second, 40, readOnly), -1) << (readOnly ? "read-only" : "");
    EXPECT_FALSE(damaged.IsOpen());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedIndexTest,
    ::testing::Values(
        DamageCase{"PageCountAboveCapacity", {{true, 3 * 4096, 251}}},
        DamageCase{"NegativePageCount", {{true, 2 * 4096, -1}}},
        DamageCase{"FreeChainCycle", {{true, 5 * 4096 + 4, 4}}},
        DamageCase{"FreeChainSelfLoop", {{true, 4 * 4096 + 4, 4}}},
        DamageCase{"SecondLevelPageZero", {{false, 4096 + 20, 0}}},
        DamageCase{"SecondLevelPageOne", {{false, 4096, 1}}},
        DamageCase{"SecondLevelPageBeyondFile", {{false, 4096 + 20, 7}}},
        DamageCase{"SecondLevelPageTwice", {{false, 4096 + 20, 2}}},
        DamageCase{"SecondLevelCountBeyondItsBlocks", {{false, 0, 201}}},
        DamageCase{"SecondLevelCountZero", {{false, 0, 0}}},
        DamageCase{"SecondLevelCountNegative", {{false, 0, -7}}},
        DamageCase{"SecondLevelCountAbovePages", {{false, 0, 6}}},
        DamageCase{"FirstRecordDisagreesWithPage", {{false, 4096 + 24, 77}}},
        DamageCase{"DataPageCutOff", {}, 3 * 4096 + 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFileTest, DamageFoundAtRunTimeSuggestsARebuild) {
  // The page is damaged behind the open index: without an image of the file every page
  // read sees the file, as it does for the pages of a file larger than its image.
  index->Close();
  Open(false, 0);
  InsertRange(0, 251);
  index->First();  // page 2 in the buffer
  WriteInt(pages, 3 * 4096, 9999);
  std::int32_t at = 0;
  try {
    index->Search(ImageOf(200).data(), at);
    ADD_FAILURE() << "the damaged page was searched";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Search error in database");
  }
  index->First();
  for (int i = 1; i < 125; ++i) index->Next();
  try {
    index->Next();
    ADD_FAILURE() << "the damaged page was read";
  } catch (const RaisedFailure& e) {
    EXPECT_EQ(e.kind, 'P');
    EXPECT_EQ(e.Message(),
              "Error on index1 file read. Sandrovel may be corrupted - suggest rebuild.");
  }
}

// Random words written over the files: an open either refuses them or gives an index
// whose use fails with a text; nothing crashes, hangs or allocates without bound.
TEST_F(PageFileTest, RandomDamageIsRefusedOrReportedNeverACrash) { RunRandomDamage(); }
TEST_F(OldPageFileTest, RandomDamageIsRefusedOrReportedNeverACrash) { RunRandomDamage(); }

void PageFileTest::RunDeferredChecks() {
  std::mt19937 rng(31);
  InsertRange(0, 40 * Capacity());
  // Pages of uneven counts, and a page emptied (freed) at the front and the back.
  for (std::int32_t v = 0; v < 40 * Capacity(); ++v) {
    if (rng() % 3 == 0 || v < Half() + 2 || v >= 40 * Capacity() - Capacity()) Delete(v);
  }
  index->Close();
  for (const bool assume : {true, false}) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(assume ? "assumed" : "counted") + " round " + std::to_string(round));
      const auto size = static_cast<std::int64_t>(model.size());
      index = std::make_unique<TIndex>(host, 0);
      index->DeferPageChecks(true);
      ASSERT_EQ(index->Open(pages, second, Version(), false), 1);
      index->SetCurrent(true);
      if (assume) {
        ASSERT_FALSE(index->AssumeEntries(0)) << "the first page alone holds more";
        ASSERT_TRUE(index->AssumeEntries(size));
      }
      const std::vector<std::int32_t> recs = ModelRecords();
      // Each round starts somewhere else: positions from the front, the back or the
      // middle, ordinal jumps, a change.
      switch (round) {
        case 0:
          ASSERT_EQ(index->Last(), recs.back());
          ASSERT_EQ(index->OrdinalPosition(), size);
          break;
        case 1:
        case 2:
          for (int probe = 0; probe < 30; ++probe) {
            const auto n = static_cast<std::int64_t>(rng() % recs.size()) + 1;
            ASSERT_EQ(index->GoToOrdinal(n), recs[static_cast<std::size_t>(n - 1)]) << n;
            ASSERT_EQ(index->OrdinalPosition(), n);
          }
          break;
        case 3: {
          std::vector<std::int32_t> backward;
          for (std::int32_t r = index->Last(); r != -1; r = index->Prior()) backward.push_back(r);
          std::reverse(backward.begin(), backward.end());
          ASSERT_EQ(backward, recs);
          break;
        }
        case 4:
          Insert(40 * Capacity() + (assume ? 1 : 2));
          Delete(model.begin()->first, true);
          Delete(std::prev(model.end(), 2)->first, true);
          break;
        default:
          break;
      }
      ASSERT_EQ(index->TotalEntries(), static_cast<std::int64_t>(model.size()));
      ASSERT_NO_FATAL_FAILURE(ExpectPositionsAndWalks(rng));
      ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
      index->Close();
    }
  }
  Open();
}

TEST_F(PageFileTest, DeferredChecksGiveWhatAFullOpenGives) { RunDeferredChecks(); }
TEST_F(OldPageFileTest, DeferredChecksGiveWhatAFullOpenGives) { RunDeferredChecks(); }

TEST_F(PageFileTest, ReadOnlyOpenWritesNothing) {
  InsertRange(0, 600);
  index->Close();
  const std::vector<std::uint8_t> pageFile = ReadAll(pages);
  const std::vector<std::uint8_t> secondFile = ReadAll(second);
  Open(true);
  ExpectAgreesWithModel();
  index->Close();
  EXPECT_EQ(ReadAll(pages), pageFile);
  EXPECT_EQ(ReadAll(second), secondFile);
}

// The old format on disk: 32-byte pages holding a count and 7 record numbers, no keys;
// the second level one (page, first record) pair per data page; every search compares
// records.
TEST_F(OldPageFileTest, PagesAreThirtyTwoBytesWithoutKeys) {
  InsertRange(0, 8);  // records 0 .. 7; the eighth entry splits page 2, 4 and 4
  // Pages 0 to 2, then four pages appended at once for the split (3 taken, 4 to 6 free).
  EXPECT_EQ(FileSize(pages), 7 * 32);
  EXPECT_EQ(ReadAll(second), (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0,  //
                                                        3, 0, 0, 0, 4, 0, 0, 0}));
  for (std::int32_t p : {2, 3}) {
    EXPECT_EQ(ReadInt(pages, 32 * p), 4) << "page " << p;
    for (std::int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ReadInt(pages, 32 * p + 4 + 4 * i), 4 * (p - 2) + i) << "page " << p;
    }
  }
  index->Close();
  EXPECT_EQ(ReadInt(pages, 0), 3);  // free pages 4 -> 5 -> 6
  EXPECT_EQ(ReadInt(pages, 4), 4);
  EXPECT_EQ(ReadInt(pages, 4 * 32 + 4), 5);
  EXPECT_EQ(ReadInt(pages, 6 * 32 + 4), -1);

  Open();
  host.recordReads = 0;
  std::int32_t at = 0;
  EXPECT_FALSE(index->Search(ImageOf(-3).data(), at));
  EXPECT_EQ(at, model.at(0));
  EXPECT_GE(host.recordReads, 2);  // nothing decides without the records
}

// Files as a table of the old version holds them: data pages not full and not in file
// order, free pages chained, a table header. They open, walk, search, take inserts up to
// a split and keep the header.
TEST_F(OldPageFileTest, ReadsFilesInTheOldLayout) {
  std::vector<std::int32_t> records;
  for (std::int32_t rec = 0; rec < 23; ++rec) {
    const std::int32_t value = 10 * (23 - rec);  // falls as the record number rises
    host.records[rec] = ImageOf(value);
    model[value] = rec;
    records.insert(records.begin(), rec);
  }
  nextRecord = 23;
  OldIndexLayout layout = OldLayoutOf(records, 5);  // pages of 5, 5, 5, 5, 3
  layout.reversed = true;
  layout.freePages = 2;
  layout.header[0] = 4;
  layout.header[1] = 17;
  layout.header[2] = 99;
  index->Close();
  WriteOldIndexFiles(pages, second, layout);
  Open();
  EXPECT_EQ(index->DataPages(), 5);
  EXPECT_EQ(index->FreePages(), (std::vector<std::int32_t>{7, 8}));
  const TIndexTableHeader header = index->ReadTableHeader();
  EXPECT_EQ(header.FreeCount, 4);
  EXPECT_EQ(header.FirstFree, 17);
  EXPECT_EQ(header.NextAutoInc, 99);
  std::mt19937 rng(7);
  ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
  ASSERT_NO_FATAL_FAILURE(ExpectPositionsAndWalks(rng));
  for (std::int32_t v : {15, 16}) Insert(v);  // the first page (10, 20 .. 50) fills
  EXPECT_EQ(index->DataPages(), 5);
  Insert(17);  // its eighth entry splits it
  EXPECT_EQ(index->DataPages(), 6);
  EXPECT_EQ(index->FreePages(), (std::vector<std::int32_t>{8}));
  ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
  Reopen();
  ASSERT_NO_FATAL_FAILURE(ExpectAgreesWithModel());
  ASSERT_NO_FATAL_FAILURE(ExpectPositionsAndWalks(rng));
}

// Damage to old-format files of three data pages (2: records 0 .. 6, 3: 7 .. 13, 4: 14
// .. 16) and two free pages (5 -> 6); second-level entries at bytes 0, 8 and 16.
struct OldDamageCase {
  const char* name;
  std::vector<std::tuple<bool, std::int64_t, std::int32_t>> writes;  // (page file?, offset, value)
  std::int64_t truncatePagesTo = -1;
  std::int64_t truncateSecondTo = -1;
};

class OldDamagedIndexTest : public PageFileTest,
                            public ::testing::WithParamInterface<OldDamageCase> {
 protected:
  int Version() const override { return 20; }
};

TEST_P(OldDamagedIndexTest, DamagedFilesAreRefused) {
  index->Close();
  std::vector<std::int32_t> records(17);
  std::iota(records.begin(), records.end(), 0);
  OldIndexLayout layout = OldLayoutOf(records);
  layout.freePages = 2;
  WriteOldIndexFiles(pages, second, layout);
  {
    TIndex sound(host, 0);
    ASSERT_EQ(sound.Open(pages, second, 20, true), 1);
  }
  const OldDamageCase& c = GetParam();
  for (const auto& [pageFile, offset, value] : c.writes) {
    WriteInt(pageFile ? pages : second, offset, value);
  }
  if (c.truncatePagesTo >= 0) FileSystem().Open(pages, FileOpenMode::ReadWrite)->Truncate(c.truncatePagesTo);
  if (c.truncateSecondTo >= 0) FileSystem().Open(second, FileOpenMode::ReadWrite)->Truncate(c.truncateSecondTo);
  for (bool readOnly : {false, true}) {
    TIndex damaged(host, 0);
    EXPECT_EQ(damaged.Open(pages, second, 20, readOnly), -1) << (readOnly ? "read-only" : "");
    EXPECT_FALSE(damaged.IsOpen());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OldDamagedIndexTest,
    ::testing::Values(
        OldDamageCase{"PageCountAboveSeven", {{true, 3 * 32, 8}}},
        OldDamageCase{"NegativePageCount", {{true, 2 * 32, -1}}},
        OldDamageCase{"EmptyPageAmongDataPages", {{true, 3 * 32, 0}}},
        OldDamageCase{"FreeChainSelfLoop", {{true, 5 * 32 + 4, 5}}},
        OldDamageCase{"SecondLevelPageOne", {{false, 8, 1}}},
        OldDamageCase{"SecondLevelPageBeyondFile", {{false, 8, 7}}},
        OldDamageCase{"SecondLevelPageTwice", {{false, 16, 2}}},
        OldDamageCase{"FirstRecordDisagreesWithPage", {{false, 12, 77}}},
        OldDamageCase{"SecondLevelPartOfARecord", {}, -1, 20},
        OldDamageCase{"SecondLevelEmpty", {}, -1, 0},
        OldDamageCase{"DataPageCutOff", {}, 4 * 32 + 10}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
