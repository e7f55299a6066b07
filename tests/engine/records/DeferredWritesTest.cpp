// A table opened with deferred writes: while open its files stay as the open found them
// and the table reads as it would with every write made; its close leaves exactly the
// files an ordinary open's same changes leave; a close whose writes fail raises the
// failure and still closes; a read-only open ignores the mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/Sndvldb.h"
#include "tests/engine/records/RecordsTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ScopedFileSystem.h"

using namespace records_test;
using table_test::ReadBytes;
using sv_test::Text;

namespace {

constexpr int kDeferred = 34 | TSVSndvlDB::kDeferredWritesMode;

std::map<std::string, std::vector<std::uint8_t>> Files(const TempDir& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  return files;
}

// Enough rows to split index pages many times over; names and ages in another order
// than the ids, so that every index inserts all over its pages.
std::vector<Row> ManyRows() {
  std::vector<Row> rows;
  for (int i = 0; i < 1200; ++i) {
    const int k = (i * 7919) % 1200;
    rows.push_back({i, std::string("n").append(std::to_string(k)), k % 50});
  }
  return rows;
}

// Inserts, edits and deletes: the changes both tables get.
void Change(PeopleTable& table, const std::vector<Row>& rows) {
  for (const Row& row : rows) ASSERT_EQ(table.Insert(row), "") << row;
  DLL_First(table.Handle());
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(table.Delete(), "");
  }
  DLL_Last(table.Handle());
  ASSERT_EQ(table.Edit({9999, "last", 1}), "");
}

TEST(DeferredWrites, TheCloseLeavesTheFilesAnOrdinaryOpenLeaves) {
  const std::vector<Row> rows = ManyRows();
  TempDir ordinaryDir;
  TempDir deferredDir;
  {
    PeopleTable ordinary(ordinaryDir);
    Change(ordinary, rows);
    ordinary.Close();
  }
  PeopleTable deferred(deferredDir);
  deferred.Close();
  const auto created = Files(deferredDir);
  sv_shortstr path = Text(deferred.DefinitionPath());
  ASSERT_GT(DLL_OpenTable(deferred.Handle(), &path, kDeferred), 0);
  Change(deferred, rows);
  // Nothing has reached the files; the table reads as changed.
  EXPECT_EQ(Files(deferredDir), created);
  EXPECT_EQ(DLL_TotalRecords(deferred.Handle()), 900);
  const std::vector<std::vector<std::int32_t>> whileOpen = {deferred.IndexIds(0), deferred.IndexIds(1),
                                                            deferred.IndexIds(2)};
  DLL_CloseTable(deferred.Handle());
  ASSERT_FALSE(sv_last_call_failed()) << LastCallError();
  EXPECT_EQ(Differences(Files(deferredDir), Files(ordinaryDir)), "");
  // Opened again the ordinary way, it holds every record in every index.
  deferred.Open();
  EXPECT_EQ(DLL_TotalRecords(deferred.Handle()), 900);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(deferred.IndexIds(i), whileOpen[static_cast<std::size_t>(i)]) << i;
}

// The flush at the close fails: the close raises the write failure, the table is closed
// all the same (its lock released), and its files are as the open found them or partly
// written, never taken for a table closed whole.
TEST(DeferredWrites, AFailedFlushAtTheCloseIsRaised) {
  TempDir dir;
  sv_test::FailingWrites failing;
  const sv_test::ScopedFileSystem installed(failing);
  PeopleTable table(dir);
  table.Close();
  sv_shortstr path = Text(table.DefinitionPath());
  ASSERT_GT(DLL_OpenTable(table.Handle(), &path, kDeferred), 0);
  for (const Row& row : ManyRows()) ASSERT_EQ(table.Insert(row), "");
  failing.ArmFrom({".svd"}, 0);
  DLL_CloseTable(table.Handle());
  ASSERT_TRUE(sv_last_call_failed());
  EXPECT_NE(LastCallError().find(sv_test::FailingWrites::kMessage), std::string::npos) << LastCallError();
  EXPECT_FALSE(DLL_CheckOpen(table.Handle()));
  failing.Disarm();
  // No index page, header or witness went out before the data file: the table opens as
  // it was made, empty.
  table.Open();
  EXPECT_EQ(DLL_TotalRecords(table.Handle()), 0);
}

TEST(DeferredWrites, AReadOnlyOpenIgnoresTheMode) {
  TempDir dir;
  PeopleTable table(dir);
  ASSERT_EQ(table.Insert({1, "a", 2}), "");
  table.Close();
  sv_shortstr path = Text(table.DefinitionPath());
  ASSERT_GT(DLL_OpenTable(table.Handle(), &path, 64 | TSVSndvlDB::kDeferredWritesMode), 0);
  EXPECT_TRUE(table.Engine().IsReadOnly());
  EXPECT_NE(table.Insert({2, "b", 3}), "");
}

}  // namespace
