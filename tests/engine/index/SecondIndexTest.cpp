// The current-format second-level index: its file layout, the moves of entries across
// 200-entry blocks with the in-memory copy of each block's first entry, the search
// step's use of that copy, range checks, renumbering, and a random model run.
#include <gtest/gtest.h>

#include <random>

#include "engine/Ind2.h"
#include "tests/engine/index/IndexTestSupport.h"

using namespace indextest;

namespace {

// The value fills bytes 0 to 3 and byte 11 is fixed, so even KeyOf(0) differs from the all-zero
// key of a new index's entry, and a comparison of whole keys also covers a byte beyond the number.
TKey KeyOf(std::int32_t v) {
  TKey k{};
  std::memcpy(k.data(), &v, 4);
  k[11] = 0x5A;
  return k;
}

class SecondIndexTest : public ::testing::Test {
 protected:
  // Each test starts from an empty-form file written by the helper, so Open is tested on a given
  // layout and not on one the index wrote itself.
  void SetUp() override {
    WriteFile(path, EmptySecondLevelForm());
    Reopen();
  }
  void Reopen(bool readOnly = false,
              std::int64_t imageBytes = TKeyBufSecondIndex::kImageBytes) {
    // The assignment destroys the former index before Open runs on the new one, so what the new
    // one reports was read from the file.
    index = std::make_unique<TKeyBufSecondIndex>(path, readOnly, imageBytes);
    index->Open();
  }
  // Entries (page, record) 100 + n / n for n = 0 .. count - 1, key KeyOf(n).
  void Fill(int count) {
    // An empty index already holds entry 0 for page 2, so Put overwrites it and leaves the page at
    // 2. The loop then inserts at position n, which equals the count at that moment, so each entry
    // is appended.
    index->Put(0, 2, KeyOf(-1).data(), 0);
    for (int n = 1; n < count; ++n) index->Insert(n, 100 + n, KeyOf(n).data(), n);
  }
  void ExpectEntry(std::int32_t pos, std::int32_t page, std::int32_t record) {
    std::int32_t p = 0, r = 0;
    index->Get(pos, p, r);
    EXPECT_EQ(p, page) << "position " << pos;
    EXPECT_EQ(r, record) << "position " << pos;
  }

  TempDir dir;
  std::string path = dir.File("t.ma2");
  std::unique_ptr<TKeyBufSecondIndex> index;
};

TEST_F(SecondIndexTest, NewIndexHasOneEntryForPageTwo) {
  EXPECT_EQ(index->Count(), 1);
  ExpectEntry(0, 2, -1);
  TKey key;
  index->GetKey(0, key);
  EXPECT_EQ(key, TKey{});
  // Clear writes the same state (and cuts the file after entry block 1).
  Fill(450);
  // 450 entries take three entry blocks after the header block; Clear has to bring these four
  // blocks down to two.
  index->Clear();
  EXPECT_EQ(index->Count(), 1);
  ExpectEntry(0, 2, -1);
  EXPECT_EQ(FileSize(path), 2 * 4096);
  Reopen();
  EXPECT_EQ(index->Count(), 1);
  ExpectEntry(0, 2, -1);
  EXPECT_EQ(ReadInt(path, 0), 1);
}

TEST_F(SecondIndexTest, TheTwoHundredFirstEntryOpensBlockTwo) {
  Fill(200);
  EXPECT_EQ(FileSize(path), 2 * 4096);
  // Inserting at position 0 is the widest move: it pushes the last entry of block 1 over the
  // boundary and also replaces block 1's first entry, so both header copies must change.
  index->Insert(0, 99, KeyOf(99).data(), 999);  // everything moves one slot back
  EXPECT_EQ(index->Count(), 201);
  EXPECT_EQ(FileSize(path), 3 * 4096);
  // The entry that was in slot 199 of block 1 is now slot 0 of block 2.
  EXPECT_EQ(ReadInt(path, 2 * 4096), 100 + 199);
  // A slot holds the page number first and the record number 4 bytes later.
  EXPECT_EQ(ReadInt(path, 2 * 4096 + 4), 199);
  ASSERT_EQ(index->Header().Size(), 2u);
  EXPECT_EQ(index->Header().At(1).Record, 199);
  EXPECT_EQ(index->Header().At(0).Record, 999);
  EXPECT_EQ(ReadInt(path, 0), 201);
}

TEST_F(SecondIndexTest, DeletingBackToTwoHundredCutsTheFile) {
  Fill(201);
  ASSERT_EQ(FileSize(path), 3 * 4096);
  // The entries behind position 5 move forward one slot: the former entry 6 (page 106) lands at 5,
  // and entry 200 returns from block 2 to slot 199, which leaves block 2 empty.
  index->Delete(5);
  EXPECT_EQ(index->Count(), 200);
  EXPECT_EQ(FileSize(path), 2 * 4096);
  ExpectEntry(5, 106, 6);
  ExpectEntry(199, 300, 200);
  Reopen();
  EXPECT_EQ(index->Count(), 200);
  ExpectEntry(199, 300, 200);
}

TEST_F(SecondIndexTest, SearchStepPrefersTheBlockBoundaryFromTheHeader) {
  Fill(450);
  std::int32_t middle = 0, record = 0;
  TKey key;
  bool hasKey = false;
  // The plain midpoint of 150 and 300 is 225, but position 200 starts block 2 and lies in the
  // range, so the step picks it. Between 10 and 20 there is no block start, and the midpoint 15 is
  // used.
  index->SearchStep(150, 300, middle, record, key, hasKey);
  EXPECT_EQ(middle, 200);
  EXPECT_EQ(record, 200);
  EXPECT_EQ(key, KeyOf(200));
  EXPECT_TRUE(hasKey);
  EXPECT_EQ(index->CurrentPosition(), 200);
  index->SearchStep(10, 20, middle, record, key, hasKey);
  EXPECT_EQ(middle, 15);
  EXPECT_EQ(record, 15);
  // A header copy that disagrees with its block is a plain failure. The block is
  // changed behind the open index, so it is opened without an image of the file: every
  // read then sees the file.
  WriteInt(path, 2 * 4096 + 4, 7777);
  Reopen(false, 0);
  WriteInt(path, 2 * 4096 + 4, 200);  // the header now holds 7777, the block 200
  try {
    index->SearchStep(150, 300, middle, record, key, hasKey);
    FAIL() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Index 2 Key search error 200");
  }
}

TEST_F(SecondIndexTest, OutOfRangeUseIsAPlainFailure) {
  Fill(3);
  struct Case {
    std::function<void()> call;
    std::string text;
  };
  std::int32_t p = 0, r = 0, m = 0;
  TKey key;
  bool hasKey = false;
  // With three entries the valid positions are 0 to 2. Insert also accepts 3, the append position
  // Fill relies on, so its case uses 5. Entry 1 holds page 101, hence the refusal of 555. A search
  // range reports its low bound even when the high one is at fault, as in 0 to 3.
  const Case cases[] = {
      {[&] { index->Get(3, p, r); }, "Index 2 Key index error 3"},
      {[&] { index->Get(-1, p, r); }, "Index 2 Key index error -1"},
      {[&] { index->Put(3, 103, nullptr, 0); }, "Index 2 Key index error 3"},
      {[&] { index->Put(1, 555, nullptr, 0); }, "Index 2 Key block No. error 555"},
      {[&] { index->Delete(7); }, "Index 2 Key index error 7"},
      {[&] { index->Insert(5, 1, nullptr, 0); }, "Index 2 Key index error 5"},
      {[&] { index->SearchStep(-1, 2, m, r, key, hasKey); }, "Index 2 Key index search error -1"},
      {[&] { index->SearchStep(0, 3, m, r, key, hasKey); }, "Index 2 Key index search error 0"},
  };
  for (const Case& c : cases) {
    // Handlers are tried in order, so RaisedFailure has to be caught ahead of the general
    // Exception to be told apart.
    try {
      c.call();
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const RaisedFailure&) {
      ADD_FAILURE() << "a plain failure must not set a last error: " << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
  EXPECT_EQ(index->Count(), 3);
}

TEST_F(SecondIndexTest, UpdateByPageAndRenumber) {
  Fill(420);
  // The entry is found by its page: 433 belongs to position 333, in block 2. Its record changes
  // and its page stays.
  index->UpdateByPage(100 + 333, -1, KeyOf(5).data(), 4242);
  ExpectEntry(333, 433, 4242);
  index->UpdateByPage(77777, 5, nullptr, 1);  // no such page: nothing happens
  // One page from each of the three entry blocks, so renumbering has to reach all of them.
  std::vector<std::int32_t> moved = {100 + 10, 100 + 250, 100 + 419};
  std::vector<std::int32_t> freePages = {3, 4, 5, 6};
  EXPECT_EQ(index->Renumber(moved, freePages), 3);
  EXPECT_EQ(moved, (std::vector<std::int32_t>{-1, -1, -1}));
  // Each free page used is replaced by the page it took over from, so 3 becomes 110; the fourth
  // was not needed and stays 6.
  EXPECT_EQ(freePages, (std::vector<std::int32_t>{110, 350, 519, 6}));
  Reopen();
  ExpectEntry(10, 3, 10);
  ExpectEntry(250, 4, 250);
  ExpectEntry(419, 5, 419);
  ExpectEntry(11, 111, 11);
}

struct DamageCase {
  // Becomes the test name's suffix, so it may hold only letters, digits and underscores.
  const char* name;
  std::int32_t count;
  std::int64_t fileBytes;
};

class SecondIndexDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SecondIndexDamageTest, DamagedFileIsRefusedAtOpen) {
  TempDir dir;
  const std::string path = dir.File("d.ma2");
  std::vector<std::uint8_t> bytes = EmptySecondLevelForm();
  bytes.resize(static_cast<std::size_t>(GetParam().fileBytes), 0);
  std::memcpy(bytes.data(), &GetParam().count, 4);
  WriteFile(path, bytes);
  TKeyBufSecondIndex index(path, true);
  EXPECT_ANY_THROW(index.Open());
  EXPECT_FALSE(index.IsOpen());
}

// A count of 201 needs a header block and two entry blocks, 12288 bytes, but the file has 8192.
// ShortFile has the header block but lacks entry block 1.
INSTANTIATE_TEST_SUITE_P(Files, SecondIndexDamageTest,
                         ::testing::Values(DamageCase{"NegativeCount", -1, 8192},
                                           DamageCase{"CountBeyondFile", 201, 8192},
                                           DamageCase{"HugeCount", 2000000000, 8192},
                                           DamageCase{"ShortFile", 1, 4096},
                                           DamageCase{"EmptyFile", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Random inserts and deletes against a vector, with reopens: entries, header copies
// and the file's count stay in step.
TEST_F(SecondIndexTest, RandomInsertsAndDeletesFollowTheModel) {
  struct E {
    std::int32_t page, record;
  };
  std::vector<E> model = {{2, -1}};
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Pages count up from 10, so they are unique and never meet the first entry's page 2, whose key
  // is not KeyOf of its page.
  std::int32_t next = 10;
  for (int round = 0; round < 6; ++round) {
    for (int op = 0; op < 400; ++op) {
      // The first two rounds only insert, reaching 801 entries in five blocks; later about one
      // operation in three deletes. The size test keeps at least one entry.
      const bool insert = model.size() < 2 || rng() % 3 != 0 || round < 2;
      if (insert) {
        const auto pos = static_cast<std::int32_t>(rng() % (model.size() + 1));
        index->Insert(pos, next, KeyOf(next).data(), next * 3);
        model.insert(model.begin() + pos, E{next, next * 3});
        ++next;
      } else {
        const auto pos = static_cast<std::int32_t>(rng() % model.size());
        index->Delete(pos);
        model.erase(model.begin() + pos);
      }
    }
    // Odd rounds are checked through a read-only index; the Reopen at the round's end makes it
    // writable again.
    Reopen(round % 2 == 1);
    ASSERT_EQ(index->Count(), static_cast<std::int32_t>(model.size()));
    for (std::int32_t i = 0; i < index->Count(); ++i) {
      std::int32_t p = 0, r = 0;
      index->Get(i, p, r);
      ASSERT_EQ(p, model[static_cast<std::size_t>(i)].page) << i;
      ASSERT_EQ(r, model[static_cast<std::size_t>(i)].record) << i;
      if (model[static_cast<std::size_t>(i)].page >= 10) {
        TKey key;
        index->GetKey(i, key);
        ASSERT_EQ(key, KeyOf(p));
      }
      if (i % 200 == 0) {
        ASSERT_EQ(index->Header().At(static_cast<std::size_t>(i / 200)).Record, r);
      }
    }
    // The count is rounded up to whole blocks, plus the header block: 801 entries give 1000 / 200
    // = 5, so 6 * 4096 bytes.
    EXPECT_EQ(FileSize(path), (1 + std::max<std::int64_t>(1, (index->Count() + 199) / 200)) * 4096);
    Reopen();
  }
}

}  // namespace
