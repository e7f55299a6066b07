// The record base: data file access and its failure texts, the record cache, the
// free-record chain (growth, checked loading) and compaction, checked on the bytes of
// the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/DLL_Comm.h"
#include "engine/SVRecBase.h"
#include "engine/Sndvldb.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

constexpr int kSize = 8;

std::vector<std::uint8_t> Join(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> all;
  for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

// An index set in memory: each index is a list of record numbers.
class FakeIndexSet : public TTableIndexSet {
 public:
  std::vector<std::vector<std::int32_t>> Entries;
  TTableHeaderWords Header;
  int Open(const std::string&, int, int, bool) override { return 1; }
  void Close() override {}
  TTableHeaderWords ReadTableHeader() override { return Header; }
  void WriteTableHeader(const TTableHeaderWords& h) override { Header = h; }
  std::int64_t EntryCount(int index) override {
    return static_cast<std::int64_t>(Entries.at(static_cast<std::size_t>(index)).size());
  }
  bool ChangeRecordNumber(std::int32_t oldRecord, std::int32_t newRecord,
                          const std::uint8_t*) override {
    for (auto& list : Entries) {
      auto it = std::find(list.begin(), list.end(), oldRecord);
      if (it == list.end()) return false;
      *it = newRecord;
    }
    return true;
  }
  void EmptyAll() override {
    for (auto& list : Entries) list.clear();
  }
  // The record base never navigates.
  std::string OpenFailure() const override { return ""; }
  TSandrovelIndex& List() override { throw Exception("no index list in memory"); }
  const TTableKeys& Keys() const override { throw Exception("no key code in memory"); }
};

class RecBaseTest : public ::testing::Test {
 protected:
  void Open(const std::vector<std::uint8_t>& bytes, bool readOnly = false) {
    WriteBytes(Path(), bytes);
    base.OpenDataFile(Path(), kSize, readOnly);
  }
  std::string Path() const { return dir / "t.svd"; }
  std::vector<std::uint8_t> Record(std::int32_t n) {
    const auto all = ReadBytes(Path());
    return {all.begin() + n * kSize, all.begin() + (n + 1) * kSize};
  }
  std::string FailureText(const std::function<void()>& action) {
    try {
      action();
    } catch (const ESndvlDBError& e) {
      return e.Message();
    }
    return "(no failure)";
  }

  TempDir dir;
  TSVRecBase base;
};

TEST_F(RecBaseTest, CacheSlotsShrinkWithLargeRecords) {
  const struct {
    int recordSize;
    int slots;
  } cases[] = {{8, 32}, {2040, 32}, {2041, 16}, {10000, 4}, {32767, 1}};
  for (const auto& c : cases) {
    TSVRecBase b;
    WriteBytes(Path(), {});
    b.OpenDataFile(Path(), c.recordSize, true);
    EXPECT_EQ(b.CacheSlotCount(), c.slots) << c.recordSize;
  }
}

TEST_F(RecBaseTest, ReadFailuresNameTheRecord) {
  Open(Join({Live(1), Empty(-1), Live(3)}));
  std::uint8_t buf[kSize];
  EXPECT_EQ(FailureText([&] { base.ReadRecordInto(3, buf); }),
            "Error on data file read1. Sandrovel may be corrupted - suggest rebuild (3/3)");
  EXPECT_EQ(FailureText([&] { base.ReadRecordInto(-1, buf); }),
            "Error on data file read1. Sandrovel may be corrupted - suggest rebuild (-1/3)");
  EXPECT_EQ(FailureText([&] { base.ReadRecordInto(1, buf); }),
            "Error on data file read. Read of empty record at1");
  EXPECT_EQ(TakeProcessLastError().Str(), "Error on data file read. Read of empty record at1");
  base.ReadRecordInto(2, buf);
  EXPECT_EQ(Get32(std::vector<std::uint8_t>(buf, buf + kSize), 4), 3);
}

TEST_F(RecBaseTest, CacheRefusesCollisionsWithLockedSlots) {
  std::vector<std::vector<std::uint8_t>> records;
  for (int i = 0; i < 40; ++i) records.push_back(Live(i));
  Open(Join(records));
  base.GetRecord(1);  // stays locked
  EXPECT_EQ(FailureText([&] { base.GetRecord(33); }), "Cache collision at 33");
  EXPECT_EQ(FailureText([&] { base.PutRecord(33, Live(99).data()); }),
            "Cache write collision at 33");
  EXPECT_EQ(FailureText([&] { base.ReleaseRecord(33); }), "Cache release error");
  EXPECT_EQ(FailureText([&] { base.PurgeRecord(1); }),
            "Sandrovel base error in cache purge 1/1/1");
  base.ReleaseRecord(1);
  base.PurgeRecord(1);
  base.PutRecord(33, Live(99).data());
  EXPECT_EQ(Record(33), Live(99));  // write-through
}

TEST_F(RecBaseTest, ReadOnlyRefusesWritesUpFront) {
  Open(Join({Live(1)}), true);
  EXPECT_EQ(FailureText([&] { base.PutRecord(0, Live(2).data()); }), "Table is read-only");
  EXPECT_EQ(FailureText([&] { base.ExtendFreeList(); }), "Table is read-only");
  EXPECT_EQ(Record(0), Live(1));
}

TEST_F(RecBaseTest, GrowthAddsTenChainedEmptyRecords) {
  Open(Join({Live(0), Live(1)}));
  base.ExtendFreeList();
  EXPECT_EQ(base.RecordCount(), 12);
  ASSERT_EQ(ReadBytes(Path()).size(), 12u * kSize);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Record(2 + i), Empty(i < 9 ? 3 + i : -1)) << i;
  EXPECT_EQ(base.FreeList().size(), 10u);

  // A second growth links the former last empty record to the new ones.
  base.ExtendFreeList();
  EXPECT_EQ(Record(11), Empty(12));
  EXPECT_EQ(Record(21), Empty(-1));
  EXPECT_EQ(base.FreeList().size(), 20u);
  EXPECT_EQ(base.SizeCheck(), 22);
}

TEST_F(RecBaseTest, GrowthNeverOverwritesAPartialTrailingRecord) {
  auto bytes = Join({Live(0)});
  bytes.push_back(1);
  bytes.push_back(2);
  Open(bytes);
  EXPECT_EQ(base.RecordCount(), 1);
  EXPECT_EQ(FailureText([&] { base.ExtendFreeList(); }), "SndvlDB error");
  EXPECT_EQ(ReadBytes(Path()), bytes);
}

TEST_F(RecBaseTest, GrowthStopsAtTheLastRecordNumber) {
  // One-byte records, so a sparse file of about 2 GiB reaches the limit.
  const std::int64_t records = std::int64_t{2147483647} - 5;
  WriteBytes(Path(), {});
  std::filesystem::resize_file(Path(), static_cast<std::uintmax_t>(records));
  base.OpenDataFile(Path(), 1, false);
  EXPECT_EQ(base.RecordCount(), records);
  EXPECT_EQ(FailureText([&] { base.ExtendFreeList(); }),
            "Data file cannot grow beyond 2147483647 records");
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(Path())), records);
  EXPECT_TRUE(base.FreeList().empty());
}

TEST_F(RecBaseTest, ChainLoadingChecksEveryMember) {
  // Records: 0 live, 1 empty -> 3, 2 live, 3 empty -> -1, 4 empty -> 0 (bad link).
  Open(Join({Live(0), Empty(3), Live(2), Empty(-1), Empty(0)}));
  const struct {
    const char* name;
    std::int32_t count, head;
    bool ok;
  } cases[] = {
      {"good chain", 2, 1, true},
      {"no chain", 0, -1, true},
      {"chain reaching a live record", 2, 4, false},
      {"head on a live record", 1, 2, false},
      {"head outside the file", 1, 9, false},
      {"count larger than the chain", 3, 1, false},
      {"count smaller than the chain", 1, 1, false},
      {"negative count", -1, 1, false},
      {"count but no head", 1, -1, false},
  };
  // Member by member, and walked over one read of the whole file (as an open that
  // compacts next loads it): the same verdicts.
  for (const bool scanWholeFile : {false, true}) {
    for (const auto& c : cases) {
      EXPECT_EQ(base.LoadFreeList(c.count, c.head, scanWholeFile), c.ok) << c.name << ", scan " << scanWholeFile;
      if (!c.ok) {
        EXPECT_TRUE(base.FreeList().empty()) << c.name << ", scan " << scanWholeFile;
      }
    }
  }
  base.RescanFreeList();
  EXPECT_EQ(base.FreeList(), (std::vector<std::int32_t>{1, 3, 4}));
}

// The rescan takes what the chain's whole-file read found only while nothing was written
// since: every kind of write makes it read the file again.
TEST_F(RecBaseTest, ARescanAfterAWriteSeesTheWrite) {
  const struct {
    const char* name;
    std::function<void(TSVRecBase&)> write;
    std::vector<std::int32_t> empties;
  } cases[] = {
      {"a record emptied", [](TSVRecBase& b) { b.WriteEmptyRecord(0); }, {0, 1, 3}},
      {"an empty record filled", [](TSVRecBase& b) { b.PutRecord(1, Live(1).data()); }, {3}},
      {"the file grown", [](TSVRecBase& b) { b.ExtendFreeList(); }, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"the file cut", [](TSVRecBase& b) { b.TruncateRecords(1); }, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base.CloseDataFile();
    Open(Join({Live(0), Empty(3), Live(2), Empty(-1)}));
    ASSERT_TRUE(base.LoadFreeList(2, 1, true));
    c.write(base);
    base.RescanFreeList();
    EXPECT_EQ(base.FreeList(), c.empties);
  }
}

// A chain of many members is read a piece of the file at a time where it runs upwards,
// and member by member elsewhere; either way each member is checked.
TEST_F(RecBaseTest, LongChainsAreCheckedMemberByMember) {
  // 100000 records, the odd ones empty: 50000 members, far more than one piece holds.
  constexpr std::int32_t kRecords = 100000;
  std::vector<std::int32_t> members;
  for (std::int32_t n = 1; n < kRecords; n += 2) members.push_back(n);
  const struct {
    const char* name;
    bool descending;        // the chain runs from the last member down to the first
    std::int32_t liveAt;    // a member made live (-1: none)
    std::int32_t jumpFrom;  // a member whose link skips far ahead past the next piece (-1: none)
    bool ok;
  } cases[] = {
      {"upwards", false, -1, -1, true},
      {"downwards", true, -1, -1, true},
      {"upwards, a live member late in the chain", false, 90001, -1, false},
      {"downwards, a live member late in the chain", true, 9, -1, false},
      {"upwards, a link skipping to a member past the next piece", false, -1, 20001, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    base.CloseDataFile();
    std::vector<std::int32_t> order = members;
    if (c.descending) std::reverse(order.begin(), order.end());
    std::vector<std::vector<std::uint8_t>> records(kRecords);
    for (std::int32_t n = 0; n < kRecords; n += 2) records[static_cast<std::size_t>(n)] = Live(n);
    for (std::size_t k = 0; k < order.size(); ++k) {
      std::int32_t link = k + 1 < order.size() ? order[k + 1] : -1;
      // Skipping ahead leaves members out: the count then reaches past the chain's end.
      if (order[k] == c.jumpFrom) link = order[k + 20000];
      records[static_cast<std::size_t>(order[k])] = Empty(link);
    }
    if (c.liveAt >= 0) records[static_cast<std::size_t>(c.liveAt)] = Live(c.liveAt);
    Open(Join(records));
    for (const bool scanWholeFile : {false, true}) {
      SCOPED_TRACE(scanWholeFile ? "over one read of the file" : "member by member");
      EXPECT_EQ(base.LoadFreeList(static_cast<std::int32_t>(order.size()), order.front(), scanWholeFile), c.ok);
      if (c.ok) {
        std::vector<std::int32_t> loaded = base.FreeList();
        EXPECT_EQ(loaded, order);
      } else {
        EXPECT_TRUE(base.FreeList().empty());
      }
    }
  }
}

TEST_F(RecBaseTest, CloseWritesTheChainInAscendingOrder) {
  Open(Join({Empty(-1), Live(1), Empty(-1), Empty(-1)}));
  base.RescanFreeList();
  base.WriteBackFreeList();
  EXPECT_EQ(Record(0), Empty(2));
  EXPECT_EQ(Record(2), Empty(3));
  EXPECT_EQ(Record(3), Empty(-1));
}

TEST_F(RecBaseTest, CompactionLeavesTenEmptyRecordsAndMovesTheLiveOnes) {
  // 30 records: live at 0, 3, 27 and 29; the other 26 empty.
  std::vector<std::vector<std::uint8_t>> records;
  const std::vector<std::int32_t> live = {0, 3, 27, 29};
  for (int i = 0; i < 30; ++i)
    records.push_back(std::count(live.begin(), live.end(), i) ? Live(100 + i) : Empty(-1));
  Open(Join(records));
  FakeIndexSet indexes;
  indexes.Entries = {{29, 0, 27, 3}, {3, 27, 29, 0}};
  EXPECT_EQ(base.Compact(indexes), 1);

  // target = 4 live + 10 = 14 records; 27 and 29 moved to the lowest empties 1 and 2.
  ASSERT_EQ(ReadBytes(Path()).size(), 14u * kSize);
  EXPECT_EQ(Record(1), Live(127));
  EXPECT_EQ(Record(2), Live(129));
  EXPECT_EQ(Record(0), Live(100));
  EXPECT_EQ(Record(3), Live(103));
  EXPECT_EQ(base.FreeList(), (std::vector<std::int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(indexes.Entries[0], (std::vector<std::int32_t>{2, 0, 1, 3}));
  EXPECT_EQ(indexes.Entries[1], (std::vector<std::int32_t>{3, 1, 2, 0}));
  base.WriteBackFreeList();
  for (int i = 4; i < 14; ++i) EXPECT_EQ(Record(i), Empty(i < 13 ? i + 1 : -1));
}

TEST_F(RecBaseTest, CompactionDoesNothingWhenIndexZeroDisagrees) {
  std::vector<std::vector<std::uint8_t>> records(25, Empty(-1));
  records.push_back(Live(1));
  Open(Join(records));
  const auto before = ReadBytes(Path());
  FakeIndexSet indexes;
  indexes.Entries = {{}};  // index 0 lacks the live record
  EXPECT_EQ(base.Compact(indexes), -1);
  EXPECT_EQ(ReadBytes(Path()), before);

  indexes.Entries = {{25}};
  EXPECT_EQ(base.Compact(indexes), 1);
  EXPECT_EQ(ReadBytes(Path()).size(), 11u * kSize);
  EXPECT_EQ(Record(0), Live(1));
}

// Records move in groups; a record an index lacks stops the compaction there. Every
// record before it is moved whole (its copy below, an empty record in its old place, its
// entries renumbered); it and the records after it stay where they were, and the file
// keeps its length.
TEST_F(RecBaseTest, CompactionStoppedEarlyKeepsEveryRecordMovedBefore) {
  // 30 records: live at 0, 3 and 24 .. 29. target = 8 live + 10 = 18, so 24 .. 29 move
  // to the lowest empty records 1, 2, 4, 5, 6, 7, in groups of two.
  const std::vector<std::int32_t> tail = {24, 25, 26, 27, 28, 29};
  const std::vector<std::int32_t> places = {1, 2, 4, 5, 6, 7};
  struct Case {
    const char* name;
    std::int32_t lacking;  // the record index 0 holds no entry for (-1: none)
    std::size_t moved;     // the tail records moved
  };
  const Case cases[] = {
      {"all entries there", -1, 6},
      {"first record of a group lacking", 26, 2},
      {"second record of a group lacking", 27, 3},
      {"first record lacking", 24, 0},
  };
  TSVRecBase::SetCompactionGroupLimit(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base.CloseDataFile();
    std::vector<std::vector<std::uint8_t>> records;
    for (int i = 0; i < 30; ++i) {
      const bool live = i == 0 || i == 3 || i >= 24;
      records.push_back(live ? Live(100 + i) : Empty(-1));
    }
    Open(Join(records));
    FakeIndexSet indexes;
    indexes.Entries = {{0, 3, 24, 25, 26, 27, 28, 29}, {29, 28, 27, 26, 25, 24, 3, 0}};
    if (c.lacking >= 0) std::replace(indexes.Entries[0].begin(), indexes.Entries[0].end(), c.lacking, 99);
    EXPECT_EQ(base.Compact(indexes), c.moved == tail.size() ? 1 : -1);
    EXPECT_EQ(ReadBytes(Path()).size(), (c.moved == tail.size() ? 18u : 30u) * kSize);
    for (std::size_t k = 0; k < tail.size(); ++k) {
      const std::int32_t r = tail[k];
      if (k < c.moved) {
        EXPECT_EQ(Record(places[k]), Live(100 + r)) << r;
        if (c.moved < tail.size()) {
          EXPECT_EQ(Record(r), Empty(-1)) << r;
        }
        EXPECT_EQ(std::count(indexes.Entries[1].begin(), indexes.Entries[1].end(), places[k]), 1) << r;
      } else {
        EXPECT_EQ(Record(r), Live(100 + r)) << r;
        EXPECT_EQ(Record(places[k]), Empty(-1)) << r;
        EXPECT_EQ(std::count(indexes.Entries[1].begin(), indexes.Entries[1].end(), r), 1) << r;
      }
    }
    // The empty records that took records left the free list; the others stay in it.
    for (std::size_t k = 0; k < places.size(); ++k) {
      const bool listed = std::count(base.FreeList().begin(), base.FreeList().end(), places[k]) != 0;
      EXPECT_EQ(listed, k >= c.moved) << places[k];
    }
  }
  TSVRecBase::SetCompactionGroupLimit(0);
}

TEST_F(RecBaseTest, TruncateCutsWholeRecords) {
  Open(Join({Live(0), Live(1), Live(2)}));
  base.TruncateRecords(1);
  EXPECT_EQ(base.RecordCount(), 2);
  base.TruncateRecords(-1);
  EXPECT_EQ(base.RecordCount(), 0);
  EXPECT_EQ(ReadBytes(Path()).size(), 0u);
}

}  // namespace
