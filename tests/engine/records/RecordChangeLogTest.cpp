// The undo log of a record change, on a real people table: the steps it logs are taken
// back newest first, also a step whose write failed half-way, and a removal of an entry
// the index does not hold changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RecordChangeLog.h"
#include "tests/engine/records/RecordsTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ScopedFileSystem.h"

using namespace records_test;

namespace {

constexpr int kByName = 1;

class RecordChangeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Row& row : {Row{1, "Ann", 30}, Row{2, "Bob", 40}, Row{3, "Cy", 50}}) {
      ASSERT_EQ(table_->Insert(row), "");
    }
    Reopen();
  }
  // Opens the table again, so that its files go through the file system installed now.
  void Reopen() {
    table_->Close();
    table_->Open();
  }
  // The record number and stored image of the record with `id`.
  std::int32_t RecordOf(std::int32_t id, std::vector<std::uint8_t>& stored) {
    const KeyArray key{std::to_string(id)};
    EXPECT_TRUE(DLL_FindKeyRecord(table_->Handle(), key.Data(), key.High()));
    const std::int32_t record = DLL_GetCurrentBookMarkData(table_->Handle());
    stored.assign(static_cast<std::size_t>(table_->RecordSize()), 0);
    table_->Engine().ReadRecordInto(record, stored.data());
    return record;
  }
  std::vector<std::uint8_t> Stored(std::int32_t record) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(table_->RecordSize()));
    table_->Engine().ReadRecordInto(record, image.data());
    return image;
  }
  TRecordChangeLog Log() {
    TTableIndexSet& set = table_->Engine().Indexes();
    return TRecordChangeLog(set.List(), set.Keys(), table_->Engine());
  }

  TempDir dir_;
  std::unique_ptr<PeopleTable> table_ = std::make_unique<PeopleTable>(dir_);
};

TEST_F(RecordChangeLogTest, AnEditOfAKeyIsTakenBackNewestFirst) {
  std::vector<std::uint8_t> stored;
  const std::int32_t record = RecordOf(1, stored);
  const std::vector<std::uint8_t> edited = table_->Image({1, "Zed", 30});
  TRecordChangeLog log = Log();
  ASSERT_TRUE(log.RemoveEntry(kByName, record, stored));
  log.WriteRecord(record, edited, stored, false);
  log.AddEntry(kByName, record, edited);
  EXPECT_EQ(table_->IndexIds(kByName), (std::vector<std::int32_t>{2, 3, 1}));
  EXPECT_EQ(Stored(record), edited);

  EXPECT_TRUE(log.Undo());
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(table_->IndexIds(kByName), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(Stored(record), stored);
}

TEST_F(RecordChangeLogTest, RemovingAnEntryTheIndexDoesNotHoldChangesNothing) {
  std::vector<std::uint8_t> stored;
  const std::int32_t record = RecordOf(2, stored);
  TRecordChangeLog log = Log();
  EXPECT_FALSE(log.RemoveEntry(kByName, record, table_->Image({2, "Nobody", 40})));
  EXPECT_FALSE(log.RemoveEntry(kByName, record + 1, stored));
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(table_->IndexIds(kByName), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(RecordChangeLogTest, AnEntryWhosePageWriteFailedHalfWayIsTakenOutOnlyIfItGotIn) {
  for (const bool halfWritten : {false, true}) {
    SCOPED_TRACE(halfWritten ? "half written" : "not written");
    {
      sv_test::FailingWrites fs;
      sv_test::ScopedFileSystem installed(fs);
      Reopen();
      std::vector<std::uint8_t> stored;
      const std::int32_t record = RecordOf(3, stored);
      const std::vector<std::uint8_t> edited = table_->Image({3, "Abe", 50});
      TRecordChangeLog log = Log();
      ASSERT_TRUE(log.RemoveEntry(kByName, record, stored));
      log.WriteRecord(record, edited, stored, false);
      fs.Arm({".mb1"}, {0}, halfWritten);
      EXPECT_ANY_THROW(log.AddEntry(kByName, record, edited));
      fs.Disarm();
      EXPECT_TRUE(log.Undo());
      EXPECT_EQ(table_->IndexIds(kByName), (std::vector<std::int32_t>{1, 2, 3}));
      EXPECT_EQ(Stored(record), stored);
      table_->Close();
    }
    // The files are as they were: the table opens again and holds the same order.
    table_->Open();
    EXPECT_EQ(table_->IndexIds(kByName), (std::vector<std::int32_t>{1, 2, 3}));
  }
}

}  // namespace
