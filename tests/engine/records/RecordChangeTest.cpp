// Insert, edit and delete through the exports: growth of the data file, AutoInc values,
// key violations, the caller's image checks, where the current record goes in and out of
// a range, deletes that find their entries by the stored record, and changes that fail
// half-way leaving every file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <functional>
#include <map>
#include <set>

#include "engine/DLL_Comm.h"
#include "tests/engine/records/RecordsTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace records_test;
using table_test::ReadBytes;

namespace {

const char kKeyViolation[] = "Insertion Error. Key violation in Sandrovel.";

// Entry slots past a data page's count may hold anything: they are cleared to zero.
void ClearUnusedEntrySlots(std::vector<std::uint8_t>& pageFile) {
  constexpr std::size_t kPage = 4096, kKeys = 1024, kKey = 12, kCapacity = 250;
  for (std::size_t page = 2; (page + 1) * kPage <= pageFile.size(); ++page) {
    std::uint8_t* p = pageFile.data() + page * kPage;
    const std::int32_t count = table_test::Get32(pageFile, page * kPage);
    if (count < 1 || count > static_cast<std::int32_t>(kCapacity)) continue;
    const auto used = static_cast<std::size_t>(count);
    std::fill(p + 4 + 4 * used, p + 4 + 4 * kCapacity, 0);
    std::fill(p + kKeys + kKey * used, p + kKeys + kKey * kCapacity, 0);
  }
}

// The bytes of every file of the table set (the page files without their unused entry
// slots), and of the data file's first `records` records only.
std::map<std::string, std::vector<std::uint8_t>> Snapshot(const TempDir& dir, int recordSize,
                                                          int records) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    std::vector<std::uint8_t> bytes = ReadBytes(entry.path().string());
    if (name == "people.svd") bytes.resize(static_cast<std::size_t>(recordSize * records));
    if (name.size() == 10 && name.compare(6, 2, ".m") == 0 && name.back() == '1') {
      ClearUnusedEntrySlots(bytes);
    }
    files[name] = bytes;
  }
  return files;
}

std::size_t DataRecords(const TempDir& dir, const PeopleTable& table) {
  return ReadBytes(dir / "people.svd").size() / static_cast<std::size_t>(table.RecordSize());
}

class RecordChangeTest : public ::testing::Test {
 protected:
  std::int32_t h() const { return table.Handle(); }
  void InsertAll(const std::vector<Row>& rows) {
    for (const Row& row : rows) ASSERT_EQ(table.Insert(row), "") << row;
  }
  std::vector<std::vector<std::int32_t>> AllIndexes() {
    return {table.IndexIds(0), table.IndexIds(1), table.IndexIds(2)};
  }

  TempDir dir;
  PeopleTable table{dir};
};

TEST_F(RecordChangeTest, FirstInsertGrowsTheDataFileByTenAndTakesRecordZero) {
  ASSERT_EQ(table.Insert({7, "Ann", 30}), "");
  EXPECT_EQ(DataRecords(dir, table), 10u);
  EXPECT_EQ(DLL_TotalRecords(h()), 1);
  EXPECT_EQ(table.Current(), (Row{7, "Ann", 30}));
  sv_shortstr line{};
  DLL_InternalStatus(&line, h(), 0);
  EXPECT_EQ(Str(line), "CR 0:FS 10:CP 0INo0BOF 0:0EOF 0:0 Filt=0");
  for (int id = 8; id < 17; ++id) ASSERT_EQ(table.Insert({id, "B", 1}), "");
  EXPECT_EQ(DataRecords(dir, table), 10u);
  ASSERT_EQ(table.Insert({17, "C", 1}), "");
  EXPECT_EQ(DataRecords(dir, table), 20u);
}

TEST(RecordAutoInc, NumbersTheFirstInsertsFromZeroAcrossCloseAndOpen) {
  TempDir dir;
  PeopleTable table(dir, true);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(table.Insert({99, "x", i}), "");
  table.Close();
  table.Open();
  ASSERT_EQ(table.Insert({99, "y", 3}), "");
  EXPECT_EQ(table.IndexIds(0), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(table.Current().Id, 3);
  EXPECT_EQ(table.Current().Age, 3);
}

TEST(RecordAutoInc, TheLargestValueRefusesTheInsertInsteadOfOverflowing) {
  TempDir dir;
  {
    PeopleTable table(dir, true);
  }
  // The next AutoInc value is the third word of page 1 of index 0's page file.
  auto header = ReadBytes(dir / "people.ma1");
  table_test::Put32(header, 4096 + 8, std::numeric_limits<std::int32_t>::max());
  table_test::WriteBytes(dir / "people.ma1", header);
  PeopleTable table(dir, true, false);
  EXPECT_EQ(table.Insert({0, "x", 1}),
            "Insertion Error. The AutoInc field has reached 2147483647; no further record can "
            "be numbered.");
  EXPECT_EQ(DLL_TotalRecords(table.Handle()), 0);
  EXPECT_EQ(table.IndexIds(0), std::vector<std::int32_t>{});
}

TEST_F(RecordChangeTest, KeyViolationLeavesRecordsAndIndexesAsTheyWere) {
  // Ten records fill the first growth, so the refused insert grows the file first.
  for (int id = 1; id <= 10; ++id) ASSERT_EQ(table.Insert({id, "N" + std::to_string(id), id}), "");
  DLL_ChangeIndex(h(), 1);
  DLL_MoveTo(h(), 4);
  const Row current = table.Current();
  const auto before = Snapshot(dir, table.RecordSize(), 10);
  EXPECT_EQ(table.Insert({5, "Other", 1}), kKeyViolation);
  EXPECT_EQ(Differences(Snapshot(dir, table.RecordSize(), 10), before), "");
  EXPECT_EQ(DataRecords(dir, table), 20u);
  EXPECT_EQ(DLL_TotalRecords(h()), 10);
  EXPECT_EQ(table.Current(), current);
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 4);
  sv_shortstr kept{};
  DLL_InternalStatus(&kept, h(), 1);
  EXPECT_EQ(Str(kept), kKeyViolation);
  // The grown records are used by the next insert.
  ASSERT_EQ(table.Insert({11, "N11", 11}), "");
  EXPECT_EQ(DataRecords(dir, table), 20u);
}

// Without a current record the cursor of the current index still rests on an entry (a
// filter switched off makes that record current); an insert that index 0 refuses, which
// searched that index for the key, leaves the cursor there.
TEST_F(RecordChangeTest, ARefusedInsertWithoutACurrentRecordLeavesTheCursorWhereItWas) {
  for (int id = 1; id <= 10; ++id) ASSERT_EQ(table.Insert({id, "N" + std::to_string(id), id}), "");
  const KeyArray start{"100"}, end{"200"};
  DLL_ApplyRange(h(), start.Data(), start.High(), end.Data(), end.High());
  ASSERT_EQ(DLL_RangeEmpty(h()), 1);
  TIndex& index = table.Engine().Indexes().List().Get(0);
  const std::int32_t under = index.RecordAtCursor();
  EXPECT_EQ(table.Insert({5, "Other", 1}), kKeyViolation);
  EXPECT_EQ(index.RecordAtCursor(), under);
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
}

TEST_F(RecordChangeTest, TheCallersImageIsCheckedBeforeAnythingChanges) {
  InsertAll({{1, "Ann", 30}});
  const auto before = Snapshot(dir, table.RecordSize(), 10);
  const struct {
    const char* name;
    int byte;
    std::uint8_t value;
  } cases[] = {
      {"presence byte 2", 1, 2},
      {"empty-record mark in byte 0", 0, 255},
      {"presence byte 7", 2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image = table.Image({2, "Bob", 40});
    image[static_cast<std::size_t>(c.byte)] = c.value;
    EXPECT_EQ(table.Post(image, true), "Invalid record image");
    EXPECT_EQ(table.Post(image, false), "Invalid record image");
    EXPECT_EQ(Differences(Snapshot(dir, table.RecordSize(), 10), before), "");
  }
}

TEST_F(RecordChangeTest, TextsAreStoredWithTheirClosingZero) {
  std::vector<std::uint8_t> image = table.Image({1, std::nullopt, 5});
  image[1] = 1;
  std::memset(image.data() + table.Offset(1), 'z', PeopleTable::kNameLength + 1);
  ASSERT_EQ(table.Post(image, true), "");
  EXPECT_EQ(table.Current().Name, std::string(PeopleTable::kNameLength, 'z'));
  const auto data = ReadBytes(dir / "people.svd");
  EXPECT_EQ(data.at(static_cast<std::size_t>(table.Offset(1) + PeopleTable::kNameLength)), 0);
}

TEST_F(RecordChangeTest, ReadOnlyTablesRefuseChanges) {
  InsertAll({{1, "Ann", 30}});
  const sv_shortstr path = Text(table.DefinitionPath());
  const std::int32_t reader = DLL_Connect(2);
  ASSERT_GT(DLL_OpenTable(reader, &path, 64), 0);
  const std::vector<std::uint8_t> image = table.Image({2, "Bob", 1});
  DLL_MoveToDB(reader, image.data());
  for (auto change : {DLL_PostNewRecord, DLL_DeleteRecord}) {
    change(reader);
    EXPECT_EQ(LastCallError(), "Table is read-only");
  }
  DLL_PostEditedRecord(reader);
  EXPECT_EQ(LastCallError(), "Table is read-only");
  DLL_Disconnect(reader);
  EXPECT_EQ(DLL_TotalRecords(h()), 1);
}

TEST_F(RecordChangeTest, InsertIntoARangeKeepsTheCurrentRecordInsideIt) {
  InsertAll({{1, "Cole", 40}, {2, "Adams", 30}, {3, "Baker", 30}, {4, "Baker", 25}});
  DLL_ChangeIndex(h(), 1);
  const KeyArray from{"B"}, to{"C"};
  DLL_ApplyRange(h(), from.Data(), 0, to.Data(), 0);  // 3, 4
  DLL_Last(h());
  const struct {
    Row row;
    std::int32_t current, position, count;
  } cases[] = {
      {{7, "Aaron", 1}, 3, 1, 2},  // before the range: its first record
      {{8, "Zed", 1}, 4, 2, 2},    // after the range: its last record
      {{9, "Bell", 1}, 9, 3, 3},   // inside: the new record
      {{10, "B", 1}, 10, 1, 4},    // inside, before every other: the new first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.Id);
    ASSERT_EQ(table.Insert(c.row), "");
    EXPECT_EQ(table.CurrentId(), c.current);
    EXPECT_EQ(DLL_CurrentRecordPosition(h()), c.position);
    EXPECT_EQ(DLL_RangeCount(h()), c.count);
    EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 0);
  }
  EXPECT_EQ(table.RangeIds(), (std::vector<std::int32_t>{10, 3, 4, 9}));
}

// With the whole index as the range, an insert moves the range's ends only to the new
// record; its position and the count follow, whatever record was current before.
TEST_F(RecordChangeTest, InsertIntoTheWholeIndexMovesItsEndsToTheNewRecordOnly) {
  DLL_ChangeIndex(h(), 1);  // ByName
  const struct {
    Row row;
    std::int32_t position, count, first, last;
  } cases[] = {
      {{1, "Kim", 1}, 1, 1, 1, 1},  // into the empty index
      {{2, "Lee", 1}, 2, 2, 1, 2},  // after the last
      {{3, "Abe", 1}, 1, 3, 3, 2},  // before the first
      {{4, "Joe", 1}, 2, 4, 3, 2},  // between
      {{5, "Kim", 1}, 4, 5, 3, 2},  // equal name: index 0 orders it after record 1
      {{0, "Kim", 1}, 3, 6, 3, 2},  // equal name: before record 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.Id);
    ASSERT_EQ(table.Insert(c.row), "");
    EXPECT_EQ(table.CurrentId(), c.row.Id);
    EXPECT_EQ(DLL_CurrentRecordPosition(h()), c.position);
    EXPECT_EQ(DLL_RangeCount(h()), c.count);
    EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 0);
    DLL_Last(h());
    EXPECT_EQ(table.CurrentId(), c.last);
    DLL_First(h());
    EXPECT_EQ(table.CurrentId(), c.first);
  }
  EXPECT_EQ(table.RangeIds(), (std::vector<std::int32_t>{3, 4, 0, 1, 5, 2}));
}

// Records added in key order (and against it) over many index pages: every index keeps
// its order and the range its ends and count.
TEST_F(RecordChangeTest, InsertsInAndAgainstKeyOrderOverManyPagesKeepEveryIndexInOrder) {
  DLL_ChangeIndex(h(), 0);
  std::vector<std::int32_t> byId;
  std::vector<std::pair<std::string, std::int32_t>> byName;
  auto add = [&](std::int32_t id) {
    const std::string digits = std::to_string(100000 - id);  // names run against the ids
    const std::string name = "N" + std::string(5 - std::min<std::size_t>(5, digits.size()), '0') + digits;
    ASSERT_EQ(table.Insert({id, name, id % 7}), "") << id;
    byId.push_back(id);
    byName.emplace_back(name, id);
    EXPECT_EQ(table.CurrentId(), id);
    EXPECT_EQ(DLL_RangeCount(h()), static_cast<std::int32_t>(byId.size()));
  };
  for (std::int32_t id = 1000; id < 1600; ++id) add(id);  // ascending: every one the last
  for (std::int32_t id = 999; id > 400; --id) add(id);    // descending: every one the first
  for (std::int32_t id = 1600; id < 1900; id += 2) add(id);
  for (std::int32_t id = 1601; id < 1900; id += 2) add(id);  // into the gaps
  std::sort(byId.begin(), byId.end());
  std::sort(byName.begin(), byName.end());
  std::vector<std::int32_t> nameOrder;
  for (const auto& entry : byName) nameOrder.push_back(entry.second);
  EXPECT_EQ(table.RangeIds(), byId);
  EXPECT_EQ(table.IndexIds(0), byId);
  EXPECT_EQ(table.IndexIds(1), nameOrder);
  DLL_ChangeIndex(h(), 1);
  EXPECT_EQ(table.RangeIds(), nameOrder);
}

TEST_F(RecordChangeTest, InsertIntoAnEmptyRangeMakesTheRecordCurrentOnlyWhenItIsInside) {
  DLL_ChangeIndex(h(), 0);
  const KeyArray from{"10"}, to{"20"};
  DLL_ApplyRange(h(), from.Data(), 0, to.Data(), 0);
  ASSERT_EQ(table.Insert({5, "Out", 1}), "");
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 2);
  // A refused insert without a current record leaves the current buffer empty.
  EXPECT_EQ(table.Insert({5, "Again", 1}), kKeyViolation);
  EXPECT_EQ(table.Current(), Row{});
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
  ASSERT_EQ(table.Insert({15, "In", 1}), "");
  EXPECT_EQ(table.CurrentId(), 15);
  EXPECT_EQ(DLL_RangeCount(h()), 1);
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 1);
}

TEST_F(RecordChangeTest, EditMovesTheEntriesOfTheIndexesWhoseKeyChangedOnly) {
  InsertAll({{1, "Cole", 40}, {2, "Adams", 30}, {3, "Baker", 30}, {4, "Baker", 25}});
  DLL_ChangeIndex(h(), 0);
  DLL_MoveTo(h(), 2);
  DLL_Next(h());  // 3, neither flag
  ASSERT_EQ(table.Edit({3, "Baker", 50}), "");
  EXPECT_EQ(table.IndexIds(0), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(table.IndexIds(1), (std::vector<std::int32_t>{2, 3, 4, 1}));
  EXPECT_EQ(table.IndexIds(2), (std::vector<std::int32_t>{4, 2, 1, 3}));
  EXPECT_EQ(table.Current(), (Row{3, "Baker", 50}));
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 3);
  EXPECT_EQ(DLL_TotalRecords(h()), 4);
}

TEST_F(RecordChangeTest, EditFollowsTheRecordOnTheCurrentIndexAndOutOfTheRange) {
  InsertAll({{1, "Cole", 40}, {2, "Adams", 30}, {3, "Baker", 30}, {4, "Baker", 25}});
  DLL_ChangeIndex(h(), 1);
  ASSERT_TRUE(DLL_FindKeyRecord(h(), KeyArray{"Adams"}.Data(), 0));
  ASSERT_EQ(table.Edit({2, "Dunn", 30}), "");
  EXPECT_EQ(table.CurrentId(), 2);
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 4);
  DLL_Prior(h());
  EXPECT_EQ(table.CurrentId(), 1);

  const KeyArray from{"B"}, to{"C"};
  DLL_ApplyRange(h(), from.Data(), 0, to.Data(), 0);  // 3, 4
  ASSERT_EQ(table.Edit({3, "Zorn", 30}), "");  // leaves the range after its end
  EXPECT_EQ(table.CurrentId(), 4);
  EXPECT_EQ(DLL_RangeCount(h()), 1);
  ASSERT_EQ(table.Edit({4, "Able", 25}), "");  // leaves the range before its start
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 2);
  EXPECT_EQ(DLL_RangeCount(h()), 0);
}

TEST_F(RecordChangeTest, EditRefusalsChangeNothing) {
  InsertAll({{1, "Cole", 40}, {2, "Adams", 30}});
  const auto before = Snapshot(dir, table.RecordSize(), 10);
  EXPECT_EQ(table.Edit({1, "Cole", 1}),
            "Error. Edit changes will create a key violation in Sandrovel.");
  EXPECT_EQ(Differences(Snapshot(dir, table.RecordSize(), 10), before), "");
  EXPECT_EQ(table.Current(), (Row{2, "Adams", 30}));
  const KeyArray from{"5"}, to{"6"};
  DLL_ApplyRange(h(), from.Data(), 0, to.Data(), 0);
  EXPECT_EQ(table.Edit({1, "Cole", 1}), "Edit error. Sandrovel range is empty.");
  EXPECT_EQ(Differences(Snapshot(dir, table.RecordSize(), 10), before), "");
}

TEST_F(RecordChangeTest, EditOfTheOnlyRecordRebuildsItsEntries) {
  InsertAll({{1, "Cole", 40}});
  ASSERT_EQ(table.Edit({9, "Ames", 20}), "");
  EXPECT_EQ(AllIndexes(), (std::vector<std::vector<std::int32_t>>{{9}, {9}, {9}}));
  EXPECT_EQ(table.Current(), (Row{9, "Ames", 20}));
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 0);
  EXPECT_EQ(DLL_TotalRecords(h()), 1);
}

TEST_F(RecordChangeTest, DeleteMakesTheNextRecordCurrentOrThePriorAtTheEnd) {
  InsertAll({{1, "A", 1}, {2, "B", 2}, {3, "C", 3}, {4, "D", 4}});
  DLL_ChangeIndex(h(), 0);
  DLL_MoveTo(h(), 2);
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(table.CurrentId(), 3);
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 2);
  DLL_Last(h());
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(table.CurrentId(), 3);
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 2);
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 0);
  DLL_First(h());
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(table.CurrentId(), 3);
  EXPECT_EQ(DLL_CurrentRecordPosition(h()), 1);
  EXPECT_EQ(AllIndexes(), (std::vector<std::vector<std::int32_t>>{{3}, {3}, {3}}));
  EXPECT_EQ(DLL_TotalRecords(h()), 1);
}

TEST_F(RecordChangeTest, DeletingTheOnlyRecordOfARangeLeavesItEmpty) {
  InsertAll({{1, "A", 1}, {2, "B", 2}, {3, "C", 3}});
  const KeyArray from{"2"}, to{"2"};
  DLL_ApplyRange(h(), from.Data(), 0, to.Data(), 0);
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 2);
  EXPECT_EQ(table.Delete(), "Unable to delete. Range is empty.");
  DLL_CancelRange(h());
  EXPECT_EQ(table.RangeIds(), (std::vector<std::int32_t>{1, 3}));
}

TEST_F(RecordChangeTest, DeletingTheLastRecordLeavesAnEmptyTable) {
  InsertAll({{1, "A", 1}});
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(DataRecords(dir, table), 0u);
  EXPECT_EQ(AllIndexes(), (std::vector<std::vector<std::int32_t>>{{}, {}, {}}));
  EXPECT_EQ(DLL_TotalRecords(h()), 0);
  EXPECT_EQ(DLL_RangeEmpty(h()), 1);
  EXPECT_EQ(DLL_BOF(h()) + DLL_EOF(h()), 2);
  table.Close();
  table.Open();
  EXPECT_EQ(DLL_TotalRecords(h()), 0);
  ASSERT_EQ(table.Insert({2, "B", 2}), "");
  EXPECT_EQ(table.RangeIds(), std::vector<std::int32_t>{2});
}

TEST_F(RecordChangeTest, DeleteFindsTheEntriesByTheStoredRecordNotTheCallersBuffer) {
  InsertAll({{1, "A", 1}, {2, "B", 2}, {3, "C", 3}});
  DLL_MoveTo(h(), 2);
  // The caller's buffer names another record's keys, or none at all.
  const std::vector<std::uint8_t> other = table.Image({3, "C", 3});
  DLL_MoveToDB(h(), other.data());
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(AllIndexes(), (std::vector<std::vector<std::int32_t>>{{1, 3}, {1, 3}, {1, 3}}));
  DLL_SetFieldToNull(h(), 0);
  DLL_SetFieldToNull(h(), 1);
  ASSERT_EQ(table.Delete(), "");
  EXPECT_EQ(AllIndexes(), (std::vector<std::vector<std::int32_t>>{{1}, {1}, {1}}));
}

TEST(RecordDelete, AnEqualEntryOfAnotherRecordIsNeverDeleted) {
  TempDir dir;
  std::vector<std::uint8_t> before;
  {
    PeopleTable table(dir);
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(table.Insert({id, "Same", id}), "");
    table.Close();
    // Damage: record 1 now claims record 0's Id, so on the name index (whose keys tie)
    // the search for record 0 meets record 1's entry first.
    auto data = ReadBytes(dir / "people.svd");
    table_test::Put32(data, static_cast<std::size_t>(table.RecordSize() + table.Offset(0)), 1);
    table_test::WriteBytes(dir / "people.svd", data);
  }
  PeopleTable table(dir, false, false);
  before = ReadBytes(dir / "people.mb1");
  DLL_First(table.Handle());
  EXPECT_EQ(table.Delete(),
            "Error on record deletion (1). Sandrovel may be corrupted - suggest rebuild.");
  EXPECT_EQ(table.IndexIds(0).size(), 3u);
  EXPECT_EQ(table.IndexIds(1).size(), 3u);
  EXPECT_EQ(ReadBytes(dir / "people.mb1"), before);
  EXPECT_EQ(DLL_TotalRecords(table.Handle()), 3);
}

TEST_F(RecordChangeTest, ADeletedRecordIsReusedByTheNextInsert) {
  InsertAll({{1, "A", 1}, {2, "B", 2}});
  ASSERT_EQ(table.Delete(), "");
  for (int id = 3; id < 12; ++id) ASSERT_EQ(table.Insert({id, "N", id}), "");
  EXPECT_EQ(DataRecords(dir, table), 10u);
  EXPECT_EQ(DLL_TotalRecords(h()), 10);
}

// --- Changes that fail half-way ---

using sv_test::FailingWrites;

TEST(RecordChangeFailure, AChangeThatFailsHalfWayLeavesEveryFileAsItWas) {
  const struct {
    const char* name;
    const char* file;  // its first write fails
    const char* text;
    std::function<std::string(PeopleTable&)> change;
  } cases[] = {
      {"insert, last index", ".mc1",
       "Insertion Error. The record was not inserted: a table file could not be written.",
       [](PeopleTable& t) { return t.Insert({5, "Eve", 50}); }},
      {"insert, data file", ".svd",
       "Insertion Error. The record was not inserted: a table file could not be written.",
       [](PeopleTable& t) { return t.Insert({5, "Eve", 50}); }},
      // The new entry goes to the front of the page, where the second level names it.
      {"insert at the front of a page, middle index", ".mb1",
       "Insertion Error. The record was not inserted: a table file could not be written.",
       [](PeopleTable& t) { return t.Insert({5, "Abe", 50}); }},
      {"edit, last index", ".mc1",
       "Edit error. The changes were not written: a table file could not be written.",
       [](PeopleTable& t) { return t.Edit({2, "Zed", 99}); }},
      {"edit, data file", ".svd",
       "Edit error. The changes were not written: a table file could not be written.",
       [](PeopleTable& t) { return t.Edit({2, "Zed", 99}); }},
      {"delete, last index", ".mc1",
       "Unable to delete. The record was not deleted: a table file could not be written.",
       [](PeopleTable& t) { return t.Delete(); }},
      {"delete, data file", ".svd",
       "Unable to delete. The record was not deleted: a table file could not be written.",
       [](PeopleTable& t) { return t.Delete(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingWrites fs;
    SetFileSystem(&fs);
    {
      TempDir dir;
      PeopleTable table(dir);
      for (int id = 1; id <= 4; ++id) ASSERT_EQ(table.Insert({id, "N" + std::to_string(id), id}), "");
      DLL_MoveTo(table.Handle(), 2);
      const Row current = table.Current();
      const auto before = Snapshot(dir, table.RecordSize(), 10);
      fs.Arm({c.file}, {0});
      EXPECT_EQ(c.change(table), c.text);
      fs.Disarm();
      EXPECT_EQ(Differences(Snapshot(dir, table.RecordSize(), 10), before), "");
      EXPECT_EQ(table.Current(), current);
      EXPECT_EQ(DLL_TotalRecords(table.Handle()), 4);
      EXPECT_EQ(ProcessLastError().View(), "");  // no rebuild text is left behind
      // The table goes on working.
      ASSERT_EQ(table.Insert({6, "F", 6}), "");
      EXPECT_EQ(table.IndexIds(2), (std::vector<std::int32_t>{1, 2, 3, 4, 6}));
    }
    SetFileSystem(nullptr);
  }
}

TEST(RecordChangeFailure, AnUndoThatFailsTooSuggestsARebuild) {
  FailingWrites fs;
  SetFileSystem(&fs);
  {
    TempDir dir;
    PeopleTable table(dir);
    for (int id = 1; id <= 4; ++id) ASSERT_EQ(table.Insert({id, "N", id}), "");
    // Index 0's page file takes the new entry (write 0), the data file refuses the record
    // (write 1), and index 0 refuses to give the entry up again (write 2).
    fs.Arm({".ma1", ".svd"}, {1, 2});
    EXPECT_EQ(table.Insert({5, "Eve", 50}),
              "Insertion Error. The insertion could not be undone. Sandrovel may be corrupted "
              "- suggest rebuild.");
    fs.Disarm();
  }
  SetFileSystem(nullptr);
}

// A growth of the data file that fails, in its own write or in the link of the former
// last empty record to it, leaves the record count, the free list with its marks and the
// data file as they were, and the next growth succeeds. Ten rows leave no empty record,
// so the next insert grows the file; with four rows the growth is asked for directly,
// behind six empty records.
TEST(RecordChangeFailure, AGrowthThatFailsLeavesCountsFreeListAndFileAsTheyWere) {
  const struct {
    const char* name;
    int rows;
    std::set<int> failOn;  // data-file writes from the growth on
    bool halfWritten;
  } cases[] = {
      {"insert, growth refused", 10, {0}, false},
      {"insert, growth half written", 10, {0}, true},
      {"behind empty records, growth refused", 4, {0}, false},
      {"behind empty records, growth half written", 4, {0}, true},
      {"behind empty records, link refused", 4, {1}, false},
      {"behind empty records, link half written", 4, {1}, true},
  };
  const auto freeList = [](TSVSndvlDB& e) {
    return std::vector<std::int32_t>(e.FreeList().begin(), e.FreeList().end());
  };
  const auto marks = [](TSVSndvlDB& e) {
    std::vector<bool> free;
    for (std::int32_t n = -1; n < 40; ++n) free.push_back(e.IsFree(n));
    return free;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingWrites fs;
    SetFileSystem(&fs);
    {
      TempDir dir;
      PeopleTable table(dir);
      for (int id = 1; id <= c.rows; ++id) ASSERT_EQ(table.Insert({id, "N", id}), "");
      TSVSndvlDB& engine = table.Engine();
      const std::vector<std::int32_t> listBefore = freeList(engine);
      const std::vector<bool> marksBefore = marks(engine);
      const auto before = Snapshot(dir, table.RecordSize(), 10);
      fs.Arm({".svd"}, c.failOn, c.halfWritten);
      if (c.rows == 10) {
        EXPECT_NE(table.Insert({99, "X", 99}), "");
      } else {
        EXPECT_THROW(engine.ExtendFreeList(), ESndvlDBError);
      }
      fs.Disarm();
      EXPECT_EQ(engine.RecordCount(), 10);
      EXPECT_EQ(freeList(engine), listBefore);
      EXPECT_EQ(marks(engine), marksBefore);
      EXPECT_EQ(DataRecords(dir, table), 10u);
      EXPECT_EQ(Differences(Snapshot(dir, table.RecordSize(), 10), before), "");
      EXPECT_EQ(DLL_TotalRecords(table.Handle()), c.rows);
      // The table goes on working and grows when it needs to.
      for (int id = 20; id < 27; ++id) ASSERT_EQ(table.Insert({id, "M", id}), "") << id;
      EXPECT_EQ(DataRecords(dir, table), 20u);
      EXPECT_EQ(engine.SizeCheck(), 20);
      EXPECT_EQ(table.IndexIds(0).size(), static_cast<std::size_t>(c.rows + 7));
    }
    SetFileSystem(nullptr);
  }
}

}  // namespace

// --- A writer killed during an insert ---

namespace {

// A file system that ends the process, as a kill would, when the engine is about to make
// write number `killAt` (counted from 0 over every file); the writes before it are on disk.
class KillingWrites final : public sv_test::ForwardingFileSystem {
 public:
  explicit KillingWrites(int killAt) : killAt_(killAt) {}
  static constexpr int kKilled = 41;

  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }

 private:
  class File final : public sv_test::ForwardingFile {
   public:
    File(KillingWrites& fs, std::unique_ptr<IFile> real)
        : ForwardingFile(std::move(real)), fs_(fs) {}
    void WriteAt(std::int64_t o, const void* b, std::size_t n) override {
      if (fs_.count_++ == fs_.killAt_) ::_exit(kKilled);
      Real().WriteAt(o, b, n);
    }

   private:
    KillingWrites& fs_;
  };

  int killAt_;
  int count_ = 0;
};

// Runs one insert into the AutoInc people table in a child killed at write `killAt`.
// True when the kill came before the insert ended.
bool InsertKilledAt(const std::string& definition, int killAt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The files are opened through the double; opening writes nothing.
    KillingWrites fs(killAt);
    SetFileSystem(&fs);
    const sv_shortstr path = Text(definition);
    const std::int32_t h = DLL_Connect(1);
    if (DLL_OpenTable(h, &path, 34) <= 0) ::_exit(2);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(DLL_RecordSize(h)), 0);
    DLL_MoveToDB(h, image.data());
    DLL_PostNewRecord(h);
    ::_exit(sv_last_call_failed() ? 3 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  EXPECT_TRUE(code == 0 || code == KillingWrites::kKilled) << "child ended with " << code;
  return code == KillingWrites::kKilled;
}

}  // namespace

// Whatever write of an insert a kill comes at, the table that is left (rebuilt when it
// no longer opens) gives the next insert a number no stored record has, and a rebuild
// keeps every record, each with a number of its own.
TEST(RecordAutoInc, AKillAtAnyWriteOfAnInsertNeverLetsANumberRepeat) {
  bool killedEveryWay = true;
  for (int killAt = 0; killedEveryWay && killAt < 100; ++killAt) {
    SCOPED_TRACE("killed at write " + std::to_string(killAt));
    TempDir dir;
    std::string definition;
    {
      PeopleTable table(dir, true);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(table.Insert({0, "N", i}), "");
      definition = table.DefinitionPath();
    }
    killedEveryWay = InsertKilledAt(definition, killAt);

    const sv_shortstr path = Text(definition);
    const std::int32_t h = DLL_Connect(1);
    if (DLL_OpenTable(h, &path, 34) <= 0) {
      std::int32_t good = 0, bad = 0;
      sv_test::ScopedCurrentDir rebuildHere(dir.Path());
      ASSERT_GT(DLL_RebuildTable(h, &path, 1, &good, &bad), 0) << LastCallError();
      EXPECT_EQ(bad, 0);
      EXPECT_GE(good, 5);
      ASSERT_GT(DLL_OpenTable(h, &path, 34), 0) << LastCallError();
    }
    DLL_Disconnect(h);
    PeopleTable table(dir, true, false);
    const std::vector<std::int32_t> stored = table.IndexIds(0);
    EXPECT_GE(stored.size(), 5u);
    EXPECT_EQ(std::set<std::int32_t>(stored.begin(), stored.end()).size(), stored.size());
    EXPECT_EQ(table.Insert({0, "New", 99}), "");
    const std::int32_t taken = table.Current().Id;
    EXPECT_TRUE(std::find(stored.begin(), stored.end(), taken) == stored.end()) << taken;
  }
  EXPECT_FALSE(killedEveryWay) << "the insert never ended within the writes counted";
}
