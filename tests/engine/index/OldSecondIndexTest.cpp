// The old-format second-level index (8-byte records of page and first record, held in
// memory): random inserts, deletes and puts keep the file equal to the entries in
// memory, the access checks and their texts, the search step, the update by page and
// the renumbering after a page compaction, and the refusal of a file of broken size.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/Ind2V1.h"
#include "tests/engine/index/IndexTestSupport.h"

using namespace indextest;

namespace {

using Entries = std::vector<std::pair<std::int32_t, std::int32_t>>;  // (page, record)

class OldSecondIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write({{2, -1}});
    Reopen();
  }
  void Write(const Entries& entries) {
    std::vector<std::uint8_t> bytes;
    for (const auto& [page, record] : entries) {
      for (std::int32_t w : {page, record}) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&w);
        bytes.insert(bytes.end(), b, b + 4);
      }
    }
    WriteFile(path, bytes);
  }
  void Reopen(bool readOnly = false) {
    index = std::make_unique<TIndex2V1>(path, readOnly, failures);
    index->Open();
  }
  // The entries as the file holds them.
  Entries FileEntries() const {
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    EXPECT_EQ(bytes.size() % 8, 0u);
    Entries entries;
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      std::int32_t w[2];
      std::memcpy(w, bytes.data() + i, 8);
      entries.emplace_back(w[0], w[1]);
    }
    return entries;
  }
  // The entries as the object delivers them.
  Entries MemoryEntries() {
    Entries entries;
    for (std::int32_t q = 0; q < index->Count(); ++q) {
      std::int32_t page = 0, record = 0;
      index->Get(q, page, record);
      entries.emplace_back(page, record);
    }
    return entries;
  }

  TempDir dir;
  std::string path = dir.File("t.ma2");
  ThrowingFailures failures;
  std::unique_ptr<TIndex2V1> index;
};

TEST_F(OldSecondIndexTest, ChangesKeepTheFileEqualToTheEntries) {
  std::mt19937 rng(31);
  Entries model{{2, -1}};
  std::int32_t nextPage = 3;
  for (int op = 0; op < 400; ++op) {
    const auto count = static_cast<std::int32_t>(model.size());
    const int kind = static_cast<int>(rng() % 3);
    if (kind == 0 || count == 1) {
      const auto q = static_cast<std::int32_t>(rng() % static_cast<unsigned>(count + 1));
      index->Insert(q, nextPage, nullptr, op);
      model.insert(model.begin() + q, {nextPage++, op});
      EXPECT_EQ(index->CurrentPosition(), q);
    } else if (kind == 1) {
      const auto q = static_cast<std::int32_t>(rng() % static_cast<unsigned>(count));
      index->Delete(q);
      model.erase(model.begin() + q);
    } else {
      const auto q = static_cast<std::int32_t>(rng() % static_cast<unsigned>(count));
      index->Put(q, model[static_cast<std::size_t>(q)].first, nullptr, 1000 + op);
      model[static_cast<std::size_t>(q)].second = 1000 + op;
    }
    ASSERT_EQ(FileEntries(), model) << "after operation " << op;
  }
  ASSERT_EQ(MemoryEntries(), model);
  Reopen(/*readOnly=*/true);
  EXPECT_EQ(MemoryEntries(), model);
  TKey key;
  index->GetKey(0, key);
  EXPECT_EQ(key, TKey{});

  Reopen();
  index->Clear();
  EXPECT_EQ(FileEntries(), (Entries{{2, -1}}));
  EXPECT_EQ(index->Count(), 1);
  EXPECT_EQ(index->CurrentPosition(), 0);
}

TEST_F(OldSecondIndexTest, AccessOutsideTheEntriesFails) {
  Write({{2, 0}, {5, 7}, {3, 14}});
  Reopen();
  const std::string readText = "Invalid Second index file read access";
  const std::string writeText = "Invalid Second index file write access";
  std::int32_t page = 0, record = 0, middle = 0;
  TKey key;
  bool hasKey = false;
  const struct {
    const char* name;
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {"Get(-1)", [&] { index->Get(-1, page, record); }, readText},
      {"Get(count)", [&] { index->Get(3, page, record); }, readText},
      {"GetKey(count)", [&] { index->GetKey(3, key); }, readText},
      {"SearchStep beyond", [&] { index->SearchStep(1, 3, middle, record, key, hasKey); }, readText},
      {"SearchStep negative", [&] { index->SearchStep(-1, 1, middle, record, key, hasKey); }, readText},
      {"Put(count)", [&] { index->Put(3, 9, nullptr, 1); }, writeText},
      {"Delete(count)", [&] { index->Delete(3); }, writeText},
      {"Insert(count + 1)", [&] { index->Insert(4, 9, nullptr, 1); }, writeText},
      {"UpdateByPage(missing)", [&] { index->UpdateByPage(4, 9, nullptr, 1); },
       "Error in index file search. Sandrovel may be corrupted - suggest rebuild (4)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << " did not fail";
    } catch (const RaisedFailure& e) {
      EXPECT_EQ(e.kind, 'P') << c.name;
      EXPECT_EQ(e.Message(), c.text) << c.name;
    }
  }
  EXPECT_EQ(FileEntries(), (Entries{{2, 0}, {5, 7}, {3, 14}}));
}

TEST_F(OldSecondIndexTest, SearchStepTakesTheUpperMiddleWithoutAKey) {
  Write({{2, 0}, {5, 7}, {3, 14}, {4, 21}});
  Reopen();
  std::int32_t middle = 0, record = 0;
  TKey key;
  key.fill(0xAA);
  bool hasKey = true;
  index->SearchStep(0, 3, middle, record, key, hasKey);
  EXPECT_EQ(middle, 2);
  EXPECT_EQ(record, 14);
  EXPECT_FALSE(hasKey);
  EXPECT_EQ(key, TKey{});
  EXPECT_EQ(index->CurrentPosition(), 2);
  index->SearchStep(0, 1, middle, record, key, hasKey);
  EXPECT_EQ(middle, 1);
  EXPECT_EQ(record, 7);
}

TEST_F(OldSecondIndexTest, UpdateByPageAndRenumber) {
  Write({{2, 0}, {6, 7}, {3, 14}, {9, 21}});
  Reopen();
  index->UpdateByPage(6, -1, nullptr, 8);  // record only
  index->UpdateByPage(3, 4, nullptr, -1);  // page only
  EXPECT_EQ(index->CurrentPosition(), 2);
  EXPECT_EQ(FileEntries(), (Entries{{2, 0}, {6, 8}, {4, 14}, {9, 21}}));

  // Pages 9 and 6 were copied to free pages 5 and 7: the entries name the copies and
  // the free list gets the vacated pages.
  std::vector<std::int32_t> moved{6, 9};
  std::vector<std::int32_t> freePages{5, 7, 8};
  EXPECT_EQ(index->Renumber(moved, freePages), 2);
  EXPECT_EQ(freePages, (std::vector<std::int32_t>{6, 9, 8}));
  EXPECT_EQ(FileEntries(), (Entries{{2, 0}, {5, 8}, {4, 14}, {7, 21}}));
  Reopen();
  EXPECT_EQ(MemoryEntries(), (Entries{{2, 0}, {5, 8}, {4, 14}, {7, 21}}));
}

TEST_F(OldSecondIndexTest, AFileOfBrokenSizeIsRefused) {
  WriteFile(path, std::vector<std::uint8_t>(12, 0));
  EXPECT_THROW(Reopen(), Exception);
  // An empty file opens with no entries; the index above it refuses a second level
  // without data pages.
  WriteFile(path, {});
  Reopen();
  EXPECT_EQ(index->Count(), 0);
}

}  // namespace
