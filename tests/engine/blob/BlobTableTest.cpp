// Blob fields of a real table, used through the exports as the dataset component uses
// them: contents written with the blob access export and stored by insert and edit,
// freed by delete and emptying, carried along by compaction and by the trim at close,
// the engine's hold on presence bytes and references, the checks on blob handles, and
// damaged blob files. The blob file's bytes are checked independently of the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/dll_src.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/blob/BlobTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/engine/support/RecordLayout.h"

using namespace blob_test;
using table_test::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kMemo = 1;  // field numbers of the blob fields
constexpr std::int32_t kPic = 2;

using sv_test::Text;

using sv_test::CallError;

// A table of Id (I, the primary key), Memo (M) and Pic (L), created in its own folder
// and opened read-write on its own handle.
class MemoTable {
 public:
  explicit MemoTable(const TempDir& dir, bool create = true) : path_(Text(dir / "memo.svi")) {
    blobPath_ = dir / "memo.blb";
    h_ = DLL_Connect(1);
    if (create) {
      table_test::MemoPicTable design;
      DLL_SVIFileOps(h_, 0, &path_, &design.Fields, &design.Indexes);
      EXPECT_EQ(CallError(), "");
    }
  }
  ~MemoTable() { DLL_Disconnect(h_); }
  MemoTable(const MemoTable&) = delete;
  MemoTable& operator=(const MemoTable&) = delete;

  std::int32_t Open(std::int32_t mode = 34) {
    const std::int32_t status = DLL_OpenTable(h_, &path_, mode);
    if (status > 0) size_ = engine_support::ReadRecordLayout(h_, offset_);
    return status;
  }
  void Close() { DLL_CloseTable(h_); }
  std::int32_t Handle() const { return h_; }
  const std::string& BlobPath() const { return blobPath_; }
  TSVSndvlDB& Engine() { return *HandleList().Check(h_).Engine; }
  std::int32_t Record() { return Engine().Position().Record; }

  // A new record `id`; each blob given is written through the blob access export.
  std::string Insert(std::int32_t id, const std::optional<Bytes>& memo = {},
                     const std::optional<Bytes>& pic = {}) {
    Bytes image(static_cast<std::size_t>(size_), 0xAB);
    DLL_InitNewRecord(h_, image.data());
    image[0] = 1;
    std::memcpy(image.data() + offset_[0], &id, 4);
    DLL_MoveToDB(h_, image.data());
    if (memo) Write(kMemo, -1, image, *memo);
    if (pic) Write(kPic, -1, image, *pic);
    DLL_PostNewRecord(h_);
    return CallError();
  }
  // The record `id` becomes current.
  void Go(std::int32_t id) {
    const sv_shortstr key = Text(std::to_string(id));
    ASSERT_TRUE(DLL_FindKeyRecord(h_, &key, 0)) << id;
  }
  // Replaces the blob of `field` of the current record (empty contents clear it).
  std::string Edit(std::int32_t field, const Bytes& data) {
    DLL_EditRecord(h_);
    Bytes image = CurrentImage();
    const std::int32_t blob = DLL_AccessBlob(h_, 0, field, Record(), 0, 0, image.data());
    DLL_AccessBlob(h_, 3, field, 0, 0, blob, nullptr);
    if (!data.empty()) Write(field, Record(), image, data);
    DLL_PostEditedRecord(h_);
    return CallError();
  }
  // The blob of `field` of the current record, read through the export.
  Bytes Blob(std::int32_t field) {
    Bytes image = CurrentImage();
    const std::int32_t blob = DLL_AccessBlob(h_, 0, field, Record(), 0, 0, image.data());
    EXPECT_EQ(CallError(), "");
    const std::int32_t size = DLL_AccessBlob(h_, 4, field, 0, 0, blob, nullptr);
    Bytes data(static_cast<std::size_t>(size));
    if (size > 0) {
      EXPECT_EQ(DLL_AccessBlob(h_, 1, field, 0, size, blob, data.data()), size);
    }
    return data;
  }
  Bytes CurrentImage() {
    Bytes image(static_cast<std::size_t>(size_));
    DLL_MoveFromDB(h_, image.data());
    return image;
  }
  // The presence byte and reference of `field` as stored in record `record`.
  std::pair<int, std::int32_t> Stored(std::int32_t record, std::int32_t field) {
    Bytes image(static_cast<std::size_t>(size_));
    Engine().ReadRecordInto(record, image.data());
    return {image[static_cast<std::size_t>(field)], Get32(image, Offset(field))};
  }
  std::size_t Offset(std::int32_t field) const { return static_cast<std::size_t>(offset_[field]); }

 private:
  void Write(std::int32_t field, std::int32_t record, Bytes& image, const Bytes& data) {
    const std::int32_t blob = DLL_AccessBlob(h_, 0, field, record, 0, 0, image.data());
    ASSERT_NE(blob, 0) << CallError();
    ASSERT_EQ(DLL_AccessBlob(h_, 2, field, 0, static_cast<std::int32_t>(data.size()), blob,
                             const_cast<std::uint8_t*>(data.data())),
              static_cast<std::int32_t>(data.size()));
  }

  sv_shortstr path_;
  std::string blobPath_;
  std::int32_t h_ = 0;
  std::int32_t size_ = 0;
  std::int32_t offset_[3] = {};
};

// The blob file of `table` holds the memos of the records `memoById` names (its only
// live records) and their pictures, if any, and every other block is free.
testing::AssertionResult FileHolds(MemoTable& table, const std::map<std::int32_t, Bytes>& memoById) {
  std::vector<StoredBlob> expected;
  for (const auto& [id, data] : memoById) {
    table.Go(id);
    const auto [present, reference] = table.Stored(table.Record(), kMemo);
    if (data.empty()) {
      if (present != 0 || reference != 0)
        return testing::AssertionFailure() << "record " << id << " names a blob";
    } else if (present != 1) {
      return testing::AssertionFailure() << "record " << id << " has no blob";
    } else {
      expected.push_back({reference, table.Record(), kMemo, data});
    }
    const auto [picPresent, picReference] = table.Stored(table.Record(), kPic);
    if (picPresent == 1) {
      expected.push_back({picReference, table.Record(), kPic, table.Blob(kPic)});
    }
  }
  return Sound(table.BlobPath(), expected);
}

class BlobTableTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(table_.Open(), 0); }

  testing::AssertionResult FileHolds(const std::map<std::int32_t, Bytes>& memoById) {
    return ::FileHolds(table_, memoById);
  }

  TempDir dir_;
  MemoTable table_{dir_};
};

TEST_F(BlobTableTest, ContentsTakeWholeBlocksOf488BytesAndReadBack) {
  const struct {
    std::size_t size;
    std::size_t blocks;
  } cases[] = {{0, 0}, {1, 1}, {488, 1}, {489, 2}, {1500, 4}};
  std::map<std::int32_t, Bytes> memos;
  std::int32_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ++id;
    memos[id] = Pattern(c.size, id);
    ASSERT_EQ(table_.Insert(id, memos[id]), "");
    table_.Go(id);
    EXPECT_EQ(table_.Blob(kMemo), memos[id]);
    EXPECT_EQ(table_.Blob(kPic), Bytes{});  // not written: absent
    EXPECT_EQ(table_.Stored(table_.Record(), kPic), std::make_pair(0, 0));
    const auto [present, reference] = table_.Stored(table_.Record(), kMemo);
    EXPECT_EQ(present, c.blocks > 0 ? 1 : 0);
    if (c.blocks > 0) {
      EXPECT_EQ(BlobBytes(table_.BlobPath()).Chain(reference).size(), c.blocks);
    }
  }
  // 489 bytes: the second block holds 1 byte, the rest of it zeros (Sound checks tails).
  EXPECT_TRUE(FileHolds(memos));
  // The contents survive closing and opening again.
  table_.Close();
  ASSERT_GT(table_.Open(), 0);
  for (const auto& [key, data] : memos) {
    table_.Go(key);
    EXPECT_EQ(table_.Blob(kMemo), data) << key;
  }
}

TEST_F(BlobTableTest, EditsWriteFreshBlocksAndFreeTheOldOnes) {
  ASSERT_EQ(table_.Insert(1, Pattern(100, 1)), "");
  table_.Go(1);
  std::int32_t reference = table_.Stored(table_.Record(), kMemo).second;

  // Growing to two blocks and shrinking back: each edit names new blocks, and the old
  // blob's blocks are free again afterwards.
  for (const std::size_t size : {600, 50}) {
    SCOPED_TRACE(size);
    const std::vector<std::int32_t> oldBlocks = BlobBytes(table_.BlobPath()).Chain(reference);
    ASSERT_EQ(table_.Edit(kMemo, Pattern(size, 2)), "");
    const auto [present, now] = table_.Stored(table_.Record(), kMemo);
    EXPECT_EQ(present, 1);
    EXPECT_NE(now, reference);
    const std::vector<std::int32_t> freeBlocks = BlobBytes(table_.BlobPath()).FreeChain();
    for (const std::int32_t at : oldBlocks) {
      EXPECT_NE(std::find(freeBlocks.begin(), freeBlocks.end(), at), freeBlocks.end()) << at;
    }
    EXPECT_TRUE(FileHolds({{1, Pattern(size, 2)}}));
    reference = now;
  }

  // An edit of another field leaves the blob alone, even when the key changes.
  DLL_EditRecord(table_.Handle());
  Bytes image = table_.CurrentImage();
  const std::int32_t newId = 7;
  std::memcpy(image.data() + table_.Offset(0), &newId, 4);
  DLL_MoveToDB(table_.Handle(), image.data());
  DLL_PostEditedRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");
  table_.Go(7);
  EXPECT_EQ(table_.Blob(kMemo), Pattern(50, 2));

  // Clearing it frees its block and leaves presence 0 and reference 0.
  ASSERT_EQ(table_.Edit(kMemo, {}), "");
  EXPECT_EQ(table_.Stored(table_.Record(), kMemo), std::make_pair(0, 0));
  const std::vector<std::int32_t> freeAfterClear = BlobBytes(table_.BlobPath()).FreeChain();
  EXPECT_NE(std::find(freeAfterClear.begin(), freeAfterClear.end(), reference),
            freeAfterClear.end());
  EXPECT_TRUE(FileHolds({{7, {}}}));
  // Writing nothing into a field without a blob stores nothing.
  ASSERT_EQ(table_.Edit(kMemo, {}), "");
  EXPECT_EQ(table_.Stored(table_.Record(), kMemo), std::make_pair(0, 0));
}

TEST_F(BlobTableTest, PresenceAndReferencesBelongToTheEngineNotToTheCallersImage) {
  ASSERT_EQ(table_.Insert(1, Pattern(700, 1)), "");
  table_.Go(1);
  const std::int32_t first = table_.Record();
  const std::int32_t theirs = table_.Stored(first, kMemo).second;

  // A new record whose image names record 1's blob gets no blob.
  Bytes image(static_cast<std::size_t>(DLL_RecordSize(table_.Handle())), 0);
  const std::int32_t id = 2;
  image[0] = 1;
  std::memcpy(image.data() + table_.Offset(0), &id, 4);
  image[kMemo] = 1;
  Put32(image, table_.Offset(kMemo), theirs);
  DLL_MoveToDB(table_.Handle(), image.data());
  DLL_PostNewRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");
  table_.Go(2);
  const std::int32_t second = table_.Record();
  EXPECT_EQ(table_.Stored(second, kMemo), std::make_pair(0, 0));

  // An edit that writes the same forged reference keeps the stored (absent) blob ...
  DLL_EditRecord(table_.Handle());
  DLL_MoveToDB(table_.Handle(), image.data());
  DLL_PostEditedRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");
  EXPECT_EQ(table_.Stored(second, kMemo), std::make_pair(0, 0));
  // ... and deleting that record leaves record 1's blob alone.
  DLL_DeleteRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");

  // An edit of record 1 whose image drops the blob keeps it too.
  table_.Go(1);
  DLL_EditRecord(table_.Handle());
  Bytes dropped = table_.CurrentImage();
  dropped[kMemo] = 0;
  Put32(dropped, table_.Offset(kMemo), 0);
  DLL_MoveToDB(table_.Handle(), dropped.data());
  DLL_PostEditedRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");
  EXPECT_EQ(table_.Stored(first, kMemo), std::make_pair(1, theirs));
  EXPECT_EQ(table_.Blob(kMemo), Pattern(700, 1));
  EXPECT_TRUE(FileHolds({{1, Pattern(700, 1)}}));
}

TEST_F(BlobTableTest, DeletingAndEmptyingFreeTheBlocks) {
  std::map<std::int32_t, Bytes> memos;
  for (std::int32_t id = 1; id <= 3; ++id) {
    memos[id] = Pattern(300 * static_cast<std::size_t>(id), id);
    ASSERT_EQ(table_.Insert(id, memos[id], Pattern(10, id)), "");
  }
  table_.Go(2);
  DLL_DeleteRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");
  memos.erase(2);
  EXPECT_TRUE(FileHolds(memos)) << "record 2's memo and picture must be free again";

  // Deleting the last records empties the file down to its header block.
  for (const std::int32_t id : {1, 3}) {
    table_.Go(id);
    DLL_DeleteRecord(table_.Handle());
    ASSERT_EQ(CallError(), "");
  }
  EXPECT_EQ(BlobBytes(table_.BlobPath()).Blocks(), 1);

  // Emptying the table does the same, and the file grows again afterwards.
  ASSERT_EQ(table_.Insert(4, Pattern(1000, 4)), "");
  DLL_EmptyTable(table_.Handle());
  ASSERT_EQ(CallError(), "");
  EXPECT_EQ(BlobBytes(table_.BlobPath()).Blocks(), 1);
  ASSERT_EQ(table_.Insert(5, Pattern(20, 5)), "");
  table_.Go(5);
  EXPECT_EQ(table_.Blob(kMemo), Pattern(20, 5));
  EXPECT_TRUE(FileHolds({{5, Pattern(20, 5)}}));
}

TEST_F(BlobTableTest, BlobAccessAnswersOnlyForItsOwnFieldsAndHandles) {
  ASSERT_EQ(table_.Insert(1, Pattern(10, 1)), "");
  table_.Go(1);
  Bytes image = table_.CurrentImage();
  const std::int32_t h = table_.Handle();
  const std::int32_t blob = DLL_AccessBlob(h, 0, kMemo, table_.Record(), 0, 0, image.data());
  ASSERT_NE(blob, 0);
  // The same field loads the same handle; another blob field has its own.
  EXPECT_EQ(DLL_AccessBlob(h, 0, kMemo, table_.Record(), 0, 0, image.data()), blob);
  EXPECT_NE(DLL_AccessBlob(h, 0, kPic, table_.Record(), 0, 0, image.data()), blob);
  // Fields that are not blob fields answer 0 without failing, with or without a buffer.
  for (const std::int32_t field : {0, 3, -1}) {
    EXPECT_EQ(DLL_AccessBlob(h, 0, field, table_.Record(), 0, 0, image.data()), 0) << field;
    EXPECT_EQ(DLL_AccessBlob(h, 0, field, table_.Record(), 0, 0, nullptr), 0) << field;
    EXPECT_EQ(CallError(), "");
  }
  // Reading from a position, and past the end.
  std::uint8_t out[8] = {};
  const Bytes stored = Pattern(10, 1);
  EXPECT_EQ(DLL_AccessBlob(h, 1, kMemo, 7, 8, blob, out), 3);
  EXPECT_EQ(Bytes(out, out + 3), Bytes(stored.begin() + 7, stored.end()));
  EXPECT_EQ(DLL_AccessBlob(h, 1, kMemo, 10, 8, blob, out), 0);

  std::uint8_t byte = 1;
  const struct {
    const char* name;
    std::function<std::int32_t()> call;
    const char* text;
  } refusals[] = {
      {"made-up handle", [&] { return DLL_AccessBlob(h, 1, kMemo, 0, 1, blob + 1000, out); },
       "Invalid blob handle"},
      {"handle 0", [&] { return DLL_AccessBlob(h, 4, kMemo, 0, 0, 0, nullptr); },
       "Invalid blob handle"},
      {"unknown operation", [&] { return DLL_AccessBlob(h, 5, kMemo, 0, 0, blob, out); },
       "Invalid blob operation 5"},
      {"negative position", [&] { return DLL_AccessBlob(h, 2, kMemo, -1, 1, blob, &byte); },
       "Invalid blob position or count"},
      {"negative count", [&] { return DLL_AccessBlob(h, 1, kMemo, 0, -4, blob, out); },
       "Invalid blob position or count"},
      {"no buffer to read into", [&] { return DLL_AccessBlob(h, 1, kMemo, 0, 4, blob, nullptr); },
       "Missing argument: buffer"},
      {"no record image", [&] { return DLL_AccessBlob(h, 0, kMemo, 0, 0, 0, nullptr); },
       "Missing argument: buffer"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.call(), 0);
    EXPECT_EQ(CallError(), r.text);
  }
  // Nothing was changed by the refusals.
  EXPECT_EQ(table_.Blob(kMemo), Pattern(10, 1));

  // A handle kept from before the table was closed matches nothing after it opens again.
  table_.Close();
  EXPECT_EQ(DLL_AccessBlob(h, 4, kMemo, 0, 0, blob, nullptr), 0);
  EXPECT_EQ(CallError(), "Table is not open");
  ASSERT_GT(table_.Open(), 0);
  EXPECT_EQ(DLL_AccessBlob(h, 4, kMemo, 0, 0, blob, nullptr), 0);
  EXPECT_EQ(CallError(), "Invalid blob handle");
}

TEST(BlobTableWithoutBlobs, EveryBlobOperationAnswersZero) {
  TempDir dir;
  table_test::OneIntTable design;
  const sv_shortstr path = Text(dir / "plain.svi");
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &path, &design.Fields, &design.Indexes);
  ASSERT_GT(DLL_OpenTable(h, &path, 34), 0);
  EXPECT_FALSE(table_test::Exists(dir / "plain.blb"));
  for (std::int32_t operation = 0; operation <= 5; ++operation) {
    EXPECT_EQ(DLL_AccessBlob(h, operation, 0, 0, 4, 12345, nullptr), 0) << operation;
    EXPECT_EQ(CallError(), "") << operation;
  }
  Bytes image(static_cast<std::size_t>(DLL_RecordSize(h)), 0xFF);
  DLL_InitNewRecord(h, image.data());
  EXPECT_EQ(image, Bytes(image.size(), 0));
  DLL_Disconnect(h);
}

TEST_F(BlobTableTest, ANewRecordImageForgetsContentsThatWereNotPosted) {
  ASSERT_EQ(table_.Insert(1, Pattern(40, 1)), "");
  table_.Go(1);
  Bytes image = table_.CurrentImage();
  const std::int32_t h = table_.Handle();
  const std::int32_t blob = DLL_AccessBlob(h, 0, kMemo, table_.Record(), 0, 0, image.data());
  std::uint8_t junk[3] = {9, 9, 9};
  DLL_AccessBlob(h, 2, kMemo, 0, 3, blob, junk);
  // The caller gives up the edit and starts a new record instead.
  Bytes fresh(image.size(), 0xCD);
  DLL_InitNewRecord(h, fresh.data());
  EXPECT_EQ(fresh, Bytes(image.size(), 0));
  EXPECT_EQ(DLL_AccessBlob(h, 4, kMemo, 0, 0, blob, nullptr), 0);
  ASSERT_EQ(table_.Insert(2), "");
  table_.Go(2);
  EXPECT_EQ(table_.Stored(table_.Record(), kMemo), std::make_pair(0, 0));
  table_.Go(1);
  EXPECT_EQ(table_.Blob(kMemo), Pattern(40, 1));
}

// Records 1..n, each with a memo whose size depends on its id (one to three blocks).
std::map<std::int32_t, Bytes> InsertMany(MemoTable& table, std::int32_t n) {
  std::map<std::int32_t, Bytes> memos;
  for (std::int32_t id = 1; id <= n; ++id) {
    memos[id] = Pattern(static_cast<std::size_t>(200 + (id % 3) * 400), id);
    EXPECT_EQ(table.Insert(id, memos[id]), "");
  }
  return memos;
}

// Deletes records 1..last and drops them from `memos`.
void DeleteUpTo(MemoTable& table, std::int32_t last, std::map<std::int32_t, Bytes>& memos) {
  for (std::int32_t id = 1; id <= last; ++id) {
    table.Go(id);
    DLL_DeleteRecord(table.Handle());
    ASSERT_EQ(CallError(), "");
    memos.erase(id);
  }
}

TEST_F(BlobTableTest, CloseTrimsToFiveFreeBlocksAndEveryMovedBlobIsFollowed) {
  std::map<std::int32_t, Bytes> memos = InsertMany(table_, 24);
  // Deleting the early records frees blocks low in the file, below the live ones.
  ASSERT_NO_FATAL_FAILURE(DeleteUpTo(table_, 12, memos));
  const BlobBytes before(table_.BlobPath());
  ASSERT_GT(before.FreeChain().size(), 20u);
  std::map<std::int32_t, std::int32_t> referenceById;
  for (const auto& [id, data] : memos) {
    table_.Go(id);
    referenceById[id] = table_.Stored(table_.Record(), kMemo).second;
  }

  table_.Close();
  const BlobBytes after(table_.BlobPath());
  EXPECT_EQ(after.FreeChain().size(), 5u);
  EXPECT_LT(after.Blocks(), before.Blocks());
  ASSERT_GT(table_.Open(), 0);
  int moved = 0;
  for (const auto& [id, data] : memos) {
    table_.Go(id);
    EXPECT_EQ(table_.Blob(kMemo), data) << id;
    moved += table_.Stored(table_.Record(), kMemo).second != referenceById[id] ? 1 : 0;
  }
  EXPECT_GT(moved, 0);
  EXPECT_TRUE(FileHolds(memos));

  // A reader beside the writer finds many free blocks and leaves them as they are.
  ASSERT_EQ(table_.Insert(30, Pattern(5000, 30)), "");
  table_.Go(30);
  ASSERT_EQ(table_.Edit(kMemo, {}), "");  // 11 blocks free above the usual 5
  const Bytes untrimmed = ReadWhole(table_.BlobPath());
  ASSERT_GT(BlobBytes(table_.BlobPath()).FreeChain().size(), 10u);
  {
    MemoTable reader(dir_, false);
    ASSERT_GT(reader.Open(64), 0);
    reader.Go(21);
    EXPECT_EQ(reader.Blob(kMemo), memos[21]);
    reader.Close();
  }
  EXPECT_EQ(ReadWhole(table_.BlobPath()), untrimmed);
}

TEST_F(BlobTableTest, CompactionAtOpenTakesTheBlobsAlong) {
  std::map<std::int32_t, Bytes> memos = InsertMany(table_, 40);
  ASSERT_NO_FATAL_FAILURE(DeleteUpTo(table_, 25, memos));
  const std::int32_t recordsBefore = table_.Engine().RecordCount();
  table_.Close();
  ASSERT_GT(table_.Open(), 0);
  ASSERT_LT(table_.Engine().RecordCount(), recordsBefore) << "the open compacts the data file";
  for (const auto& [id, data] : memos) {
    table_.Go(id);
    EXPECT_EQ(table_.Blob(kMemo), data) << id;
  }
  EXPECT_TRUE(FileHolds(memos));
  // A blob moved along can still be changed and freed.
  table_.Go(40);
  ASSERT_EQ(table_.Edit(kMemo, Pattern(1200, 99)), "");
  EXPECT_EQ(table_.Blob(kMemo), Pattern(1200, 99));
  DLL_DeleteRecord(table_.Handle());
  ASSERT_EQ(CallError(), "");
  memos.erase(40);
  EXPECT_TRUE(FileHolds(memos));
}

// The table's last error, as DLL_InternalStatus delivers it.
std::string KeptError(std::int32_t h) {
  sv_shortstr text{};
  DLL_InternalStatus(&text, h, 1);
  return std::string(text.text, text.len);
}

TEST(BlobTableDamage, ADamagedBlobFileIsReportedAndNeverFollowed) {
  const struct {
    const char* name;
    std::function<void(Bytes&, std::int32_t reference)> damage;
    std::int32_t openStatus;  // > 0: opens, and loading record 1's memo fails
    const char* text;
  } cases[] = {
      {"block size 7", [](Bytes& b, std::int32_t) { Put32(b, 0, 7); }, -5,
       "Blob file corrupted"},
      {"free head inside a block", [](Bytes& b, std::int32_t) { Put32(b, 4, 700); }, -5,
       "Blob file corrupted"},
      {"free chain running into a blob", [](Bytes& b, std::int32_t r) { Put32(b, 4, r); }, -5,
       "Blob file corrupted"},
      {"file shorter than its header", [](Bytes& b, std::int32_t) { b.resize(100); }, -5,
       "Blob file corrupted"},
      {"chain looping back", [](Bytes& b, std::int32_t r) {
         const auto second = static_cast<std::size_t>(Get32(b, static_cast<std::size_t>(r)));
         Put32(b, second, r);  // second block's next := the first
       }, 1, "Blob file corrupted"},
      {"next outside the file", [](Bytes& b, std::int32_t r) {
         Put32(b, static_cast<std::size_t>(r), 1 << 24);
       }, 1, "Blob file corrupted"},
      {"first block of another record", [](Bytes& b, std::int32_t r) {
         Put32(b, static_cast<std::size_t>(r) + 12, 5);
       }, 1, "Blob access mismatch"},
      {"first block of a field that is no blob field", [](Bytes& b, std::int32_t r) {
         Put32(b, static_cast<std::size_t>(r) + 20, 0);
       }, 1, "Blob file corrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MemoTable table(dir);
    ASSERT_GT(table.Open(), 0);
    ASSERT_EQ(table.Insert(1, Pattern(1000, 1)), "");
    ASSERT_EQ(table.Insert(2, Pattern(30, 2)), "");
    table.Go(1);
    const std::int32_t reference = table.Stored(table.Record(), kMemo).second;
    table.Close();
    Bytes bytes = ReadWhole(table.BlobPath());
    c.damage(bytes, reference);
    table_test::WriteBytes(table.BlobPath(), bytes);

    const std::int32_t status = table.Open();
    if (c.openStatus < 0) {
      EXPECT_EQ(status, c.openStatus);
      EXPECT_EQ(KeptError(table.Handle()), c.text);
      EXPECT_FALSE(DLL_CheckOpen(table.Handle()));
      continue;
    }
    ASSERT_GT(status, 0);
    table.Go(1);
    Bytes image = table.CurrentImage();
    EXPECT_EQ(DLL_AccessBlob(table.Handle(), 0, kMemo, table.Record(), 0, 0, image.data()), 0);
    EXPECT_EQ(CallError(), c.text);
    // The other record is not affected, and the damaged record can still be deleted.
    table.Go(2);
    EXPECT_EQ(table.Blob(kMemo), Pattern(30, 2));
    table.Go(1);
    DLL_DeleteRecord(table.Handle());
    EXPECT_EQ(CallError(), "");
  }
}

TEST(BlobTableDamage, AMissingBlobFileFailsTheOpen) {
  TempDir dir;
  MemoTable table(dir);
  std::filesystem::remove(table.BlobPath());
  EXPECT_EQ(table.Open(), -5);
  EXPECT_FALSE(DLL_CheckOpen(table.Handle()));
}

using sv_test::FailingWrites;

// Opens `table` and gives it the two records the failure tests start from: record 1
// with a 900-byte memo, record 2 with a 100-byte one.
static void OpenWithTwoMemos(MemoTable& table) {
  ASSERT_GT(table.Open(), 0);
  ASSERT_EQ(table.Insert(1, Pattern(900, 1)), "");
  ASSERT_EQ(table.Insert(2, Pattern(100, 2)), "");
}

// Deletes record 1; the failure text or "".
static std::string DeleteFirst(MemoTable& table) {
  table.Go(1);
  DLL_DeleteRecord(table.Handle());
  return CallError();
}

TEST(BlobTableFailure, AChangeThatFailsTakesItsBlobsBackWithItsRecord) {
  const char* const kEditUndone =
      "Edit error. The changes were not written: a table file could not be written.";
  const char* const kInsertUndone =
      "Insertion Error. The record was not inserted: a table file could not be written.";
  const char* const kDeleteUndone =
      "Unable to delete. The record was not deleted: a table file could not be written.";
  const struct {
    const char* name;
    const char* file;
    std::set<int> failOn;  // watched writes, counted from the start of the change
    const char* text;
    std::function<std::string(MemoTable&)> change;
  } cases[] = {
      {"grown, the blob file fails half-way", ".blb", {1}, kEditUndone,
       [](MemoTable& t) { t.Go(1); return t.Edit(kMemo, Pattern(2000, 9)); }},
      {"shrunk, the blob file fails half-way", ".blb", {1}, kEditUndone,
       [](MemoTable& t) { t.Go(1); return t.Edit(kMemo, Pattern(10, 9)); }},
      {"replaced, the record write fails after", ".svd", {0}, kEditUndone,
       [](MemoTable& t) { t.Go(1); return t.Edit(kMemo, Pattern(1400, 9)); }},
      {"cleared, the record write fails", ".svd", {0}, kEditUndone,
       [](MemoTable& t) { t.Go(1); return t.Edit(kMemo, {}); }},
      {"a first blob for the field, the record write fails", ".svd", {0}, kEditUndone,
       [](MemoTable& t) { t.Go(2); return t.Edit(kPic, Pattern(700, 9)); }},
      {"a new record, the blob file fails half-way", ".blb", {2}, kInsertUndone,
       [](MemoTable& t) { return t.Insert(3, Pattern(1500, 9)); }},
      {"a new record, the record write fails", ".svd", {0}, kInsertUndone,
       [](MemoTable& t) { return t.Insert(3, Pattern(1500, 9), Pattern(3, 9)); }},
      {"a deleted record, the record write fails", ".svd", {0}, kDeleteUndone, DeleteFirst},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingWrites fs;
    SetFileSystem(&fs);
    {
      TempDir dir;
      MemoTable table(dir);
      ASSERT_NO_FATAL_FAILURE(OpenWithTwoMemos(table));
      const std::map<std::int32_t, Bytes> before{{1, Pattern(900, 1)}, {2, Pattern(100, 2)}};
      fs.Arm({c.file}, c.failOn);
      EXPECT_EQ(c.change(table), c.text);
      fs.Disarm();
      EXPECT_EQ(ProcessLastError().View(), "");  // no rebuild text is left behind
      for (const auto& [id, data] : before) {
        table.Go(id);
        EXPECT_EQ(table.Blob(kMemo), data) << id;
        EXPECT_EQ(table.Blob(kPic), Bytes{}) << id;
      }
      EXPECT_TRUE(FileHolds(table, before)) << "blocks taken by the change are free again";
      // The change goes through once the disk takes it.
      EXPECT_EQ(c.change(table), "");
    }
    SetFileSystem(nullptr);
  }
}

// The blobs a change releases are freed only after its record is written. When that
// freeing fails, the change has still happened: it reports success, the record holds
// what it should, and the close gives the blocks left behind back.
TEST(BlobTableFailure, ReleasedBlobsThatCannotBeFreedAreReclaimedAtClose) {
  const struct {
    const char* name;
    std::function<std::string(MemoTable&)> change;
    std::map<std::int32_t, Bytes> after;
  } cases[] = {
      {"a cleared memo", [](MemoTable& t) { t.Go(1); return t.Edit(kMemo, {}); },
       {{1, {}}, {2, Pattern(100, 2)}}},
      {"a deleted record", DeleteFirst, {{2, Pattern(100, 2)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingWrites fs;
    SetFileSystem(&fs);
    TempDir dir;
    {
      MemoTable table(dir);
      ASSERT_NO_FATAL_FAILURE(OpenWithTwoMemos(table));
      fs.Arm({".blb"}, {0});  // the change writes the blob file only to free
      EXPECT_EQ(c.change(table), "");
      fs.Disarm();
      EXPECT_TRUE(table.Engine().OpenBlobFile().MayHaveLostBlocks());
      table.Close();
    }
    SetFileSystem(nullptr);
    MemoTable table(dir, false);
    ASSERT_GT(table.Open(), 0);
    EXPECT_TRUE(FileHolds(table, c.after)) << "every block is free or in a blob again";
  }
}

TEST_F(BlobTableTest, AChainNoRecordReachesIsReclaimedNotGivenToTheRecordItNames) {
  ASSERT_EQ(table_.Insert(1, Pattern(300, 1)), "");
  // A chain owned by the record the next insert takes, which that record never names.
  const std::int32_t next = table_.Engine().FreeList().front();
  const Bytes orphan = Pattern(700, 2);
  table_.Engine().OpenBlobFile().WriteBlob(orphan.data(), 700, kMemo, next);
  ASSERT_EQ(table_.Insert(3, Pattern(100, 3)), "");
  table_.Go(3);
  ASSERT_EQ(table_.Record(), next);
  // Enough free blocks for the close to trim.
  ASSERT_EQ(table_.Insert(4, Pattern(6000, 4)), "");
  table_.Go(4);
  ASSERT_EQ(table_.Edit(kMemo, {}), "");
  table_.Close();

  ASSERT_GT(table_.Open(), 0);
  const std::map<std::int32_t, Bytes> memos{{1, Pattern(300, 1)}, {3, Pattern(100, 3)}, {4, {}}};
  for (const auto& [id, data] : memos) {
    table_.Go(id);
    EXPECT_EQ(table_.Blob(kMemo), data) << id;
  }
  EXPECT_TRUE(FileHolds(memos)) << "the orphan chain is free again";
  EXPECT_EQ(BlobBytes(table_.BlobPath()).FreeChain().size(), 5u);
}

}  // namespace
