// The blob glue of a table on its own: a data file held by a record base and the blob
// file of an Id/Memo/Pic table. An insert's blobs go to fresh blocks that a failed
// change gives back, an edit frees the blob it replaced only once asked to, a delete
// lists the record's own blobs, and bad operations and handles are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/FileOps.h"
#include "engine/Sndvldb.h"
#include "engine/TableBlobs.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

using sv_test::Bytes;

constexpr std::int32_t kMemo = 1;

class TableBlobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoPicTable design;
    TMiscFileOps::CreateTable(dir_ / "t.svi", design.Fields, design.Indexes);
    auto definition = FileSystem().Open(dir_ / "t.svi", FileOpenMode::ReadOnly);
    std::string error;
    const TTableDefinition def = ReadDefinition(*definition, error);
    ASSERT_EQ(error, "");
    for (const TDefField& f : def.Fields) {
      TSVFieldDef field{};
      field.FieldType = f.Letter;
      field.Offset = static_cast<std::int16_t>(f.Offset);
      fields_.push_back(field);
    }
    size_ = def.Header.RecordSize;
    records_.OpenDataFile(dir_ / "t.svd", size_, false);
    records_.ExtendFreeList();  // records 0 .. 9, all free
    blobs_.Open(dir_ / "t.svi", fields_, true, false);
  }
  void TearDown() override {
    blobs_.Close();
    records_.CloseDataFile();
  }

  // Writes `data` into the memo of `image` through the access export of record `record`.
  void WriteMemo(std::vector<std::uint8_t>& image, std::int32_t record, const Bytes& data) {
    const std::int32_t handle = blobs_.Access(0, kMemo, record, 0, 0, image.data());
    ASSERT_NE(handle, 0);
    blobs_.Access(3, kMemo, 0, 0, handle, nullptr);
    blobs_.Access(2, kMemo, 0, static_cast<std::int32_t>(data.size()), handle,
                  const_cast<std::uint8_t*>(data.data()));
  }
  // Inserts record 0 with a memo of `length` bytes.
  std::vector<std::uint8_t> InsertWithMemo(std::size_t length) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size_), 0);
    image[0] = 1;
    WriteMemo(image, -1, Bytes(length, 7));
    EXPECT_EQ(blobs_.StoreChanged(0, image.data()), 1);
    records_.PutRecord(0, image.data());
    records_.RemoveFree(0);
    blobs_.FreeEmptied();
    return image;
  }
  std::int32_t MemoReference(const std::vector<std::uint8_t>& image) const {
    return Get32(image, static_cast<std::size_t>(fields_[kMemo].Offset));
  }

  TempDir dir_;
  std::vector<TSVFieldDef> fields_;
  std::int32_t size_ = 0;
  TSVRecBase records_;
  TTableBlobs blobs_{records_};
};

TEST_F(TableBlobsTest, AnInsertThatFailsAfterStoringGivesItsFreshBlocksBack) {
  const std::vector<std::int32_t> freeBefore = blobs_.File()->FreeBlocks();
  const std::int32_t blocksBefore = blobs_.File()->BlockCount();
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size_), 0);
  image[0] = 1;
  Put32(image, static_cast<std::size_t>(fields_[kMemo].Offset), 4096);  // a caller's stray reference
  WriteMemo(image, -1, Bytes(2000, 3));
  ASSERT_EQ(blobs_.StoreChanged(0, image.data()), 1);
  EXPECT_NE(MemoReference(image), 4096) << "the reference is the engine's own";
  EXPECT_TRUE(blobs_.TakeBack());
  // Every block is free again: the ones free before and any the file grew by.
  const std::vector<std::int32_t> freeAfter = blobs_.File()->FreeBlocks();
  EXPECT_EQ(freeAfter.size(),
            freeBefore.size() + static_cast<std::size_t>(blobs_.File()->BlockCount() - blocksBefore));
  for (const std::int32_t block : freeBefore) {
    EXPECT_EQ(std::count(freeAfter.begin(), freeAfter.end(), block), 1) << block;
  }
}

TEST_F(TableBlobsTest, AnEditFreesTheReplacedBlobOnlyAfterTheRecordIsWritten) {
  const std::vector<std::uint8_t> stored = InsertWithMemo(700);
  const std::int32_t old = MemoReference(stored);
  std::vector<std::uint8_t> edited = stored;
  WriteMemo(edited, 0, Bytes(30, 9));
  ASSERT_EQ(blobs_.StoreChanged(0, edited.data()), 1);
  const std::int32_t fresh = MemoReference(edited);
  EXPECT_NE(fresh, old);
  const auto isFree = [this](std::int32_t block) {
    const std::vector<std::int32_t> free = blobs_.File()->FreeBlocks();
    return std::count(free.begin(), free.end(), block) != 0;
  };
  EXPECT_FALSE(isFree(old)) << "the stored record still names it";
  records_.PutRecord(0, edited.data());
  blobs_.FreeEmptied();
  EXPECT_TRUE(isFree(old));
  EXPECT_FALSE(isFree(fresh));

  // A delete lists the record's own blob, to be freed once the record is gone.
  blobs_.ListOwnBlobs(0, edited.data());
  records_.WriteEmptyRecord(0);
  blobs_.FreeEmptied();
  EXPECT_TRUE(isFree(fresh));
}

TEST_F(TableBlobsTest, BadOperationsAndHandlesAreRefused) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size_), 0);
  EXPECT_EQ(blobs_.Access(0, 0, -1, 0, 0, image.data()), 0) << "Id is no blob field";
  const std::int32_t handle = blobs_.Access(0, kMemo, -1, 0, 0, image.data());
  const struct {
    std::int32_t operation, handle;
    std::string text;
  } cases[] = {
      {9, handle, "Invalid blob operation 9"},
      {-1, handle, "Invalid blob operation -1"},
      {4, handle + 1000, EngineText::kInvalidBlobHandle},
      {1, 0, EngineText::kInvalidBlobHandle},
  };
  for (const auto& c : cases) {
    try {
      blobs_.Access(c.operation, kMemo, 0, 0, c.handle, image.data());
      ADD_FAILURE() << c.text;
    } catch (const ESndvlDBError& e) {
      EXPECT_EQ(e.Message(), c.text);
    }
  }
}

TEST_F(TableBlobsTest, BlobFieldsWithoutABlobFileAreRefusedAtOpen) {
  TTableBlobs other(records_);
  try {
    other.Open(dir_ / "t.svi", fields_, false, true);
    ADD_FAILURE() << "opened";
  } catch (const ESndvlDBError& e) {
    EXPECT_EQ(e.Message(), EngineText::kBlobFlagMissing);
  }
  EXPECT_EQ(other.File(), nullptr);
}

}  // namespace
