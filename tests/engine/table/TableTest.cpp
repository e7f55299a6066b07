// The table object: open statuses, the table lock (also across processes), the checked
// loading of the free-record chain, compaction at open, read-only opens and close.
//
// Tables are made by the engine's own creation; where a test needs index contents that
// only inserts could make, an index set in memory stands in for the index files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/DLL_Comm.h"
#include "engine/FileOps.h"
#include "engine/Ind1.h"
#include "engine/Rebuild.h"
#include "engine/Sndvldb.h"
#include "engine/TableIndexSet.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

constexpr int kSize = 8;  // the record size of OneIntTable: presence byte, pad, integer

// What the in-memory index set holds; it outlives the sets the table object makes. The
// set keeps the table header and index 0's entries in memory, and opens the table's real
// (empty) index files behind them for what the table object navigates with.
struct IndexState {
  std::vector<std::int32_t> Entries;  // index 0: the record numbers it holds
  TTableHeaderWords Header;
  bool OpenedReadOnly = false;
  bool FailHeaderWrite = false;
  int Closes = 0;
};

class MemoryIndexSet final : public TTableIndexSet {
 public:
  MemoryIndexSet(IndexState& state, TSVSndvlDB& table) : s_(state), files_(table) {}
  int Open(const std::string& path, int count, int version, bool readOnly) override {
    s_.OpenedReadOnly = readOnly;
    return files_.Open(path, count, version, readOnly);
  }
  std::string OpenFailure() const override { return files_.OpenFailure(); }
  void Close() override {
    ++s_.Closes;
    files_.Close();
  }
  TTableHeaderWords ReadTableHeader() override { return s_.Header; }
  void WriteTableHeader(const TTableHeaderWords& h) override {
    if (s_.FailHeaderWrite) RaiseProcessError("Error on index1 file write.");
    s_.Header = h;
  }
  std::int64_t EntryCount(int) override { return static_cast<std::int64_t>(s_.Entries.size()); }
  bool ChangeRecordNumber(std::int32_t from, std::int32_t to, const std::uint8_t*) override {
    auto it = std::find(s_.Entries.begin(), s_.Entries.end(), from);
    if (it == s_.Entries.end()) return false;
    *it = to;
    return true;
  }
  void EmptyAll() override {
    s_.Entries.clear();
    s_.Header = {};
  }
  TSandrovelIndex& List() override { return files_.List(); }
  const TTableKeys& Keys() const override { return files_.Keys(); }

 private:
  IndexState& s_;
  TTableIndexes files_;
};

// Runs `action` in a child process and returns its exit code.
int InChild(const std::function<int()>& action) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(action());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A one-field table in a temporary folder; with `memoryIndex` its indexes live in `index`.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OneIntTable design;
    TMiscFileOps::CreateTable(Def(), design.Fields, design.Indexes);
  }
  void TearDown() override { SetIndexSetFactory({}); }

  void UseMemoryIndex() {
    SetIndexSetFactory(
        [this](TSVSndvlDB& table) { return std::make_unique<MemoryIndexSet>(index, table); });
  }
  // Writes the data file: `live` lists the live records (value = record number); every
  // other record of `count` is empty, chained in the order `chain` gives (its first
  // element is the head); the header stored for index 0 describes that chain.
  void WriteData(int count, const std::vector<std::int32_t>& live,
                 const std::vector<std::int32_t>& chain) {
    std::vector<std::uint8_t> bytes;
    for (int n = 0; n < count; ++n) {
      std::vector<std::uint8_t> r;
      if (std::count(live.begin(), live.end(), n) != 0) {
        r = Live(n);
      } else {
        const auto at = std::find(chain.begin(), chain.end(), n);
        r = Empty(at == chain.end() || at + 1 == chain.end() ? -1 : *(at + 1));
      }
      bytes.insert(bytes.end(), r.begin(), r.end());
    }
    WriteBytes(dir / "t.svd", bytes);
    index.Entries = live;
    index.Header = {static_cast<std::int32_t>(chain.size()), chain.empty() ? -1 : chain.front(), 0};
  }
  std::vector<std::uint8_t> Record(int n) {
    const auto all = ReadBytes(dir / "t.svd");
    return {all.begin() + n * kSize, all.begin() + (n + 1) * kSize};
  }
  std::size_t DataRecords() { return ReadBytes(dir / "t.svd").size() / kSize; }
  std::string Def() const { return dir / "t.svi"; }

  TempDir dir;
  IndexState index;
};

// --- Open statuses ---

TEST_F(TableTest, OpenStatusNamesTheFirstFileThatIsMissingOrBad) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> damage;
    int status;
  } cases[] = {
      {"no definition file", [](const TempDir& d) { std::filesystem::remove(d / "t.svi"); }, -1},
      {"definition is a folder",
       [](const TempDir& d) {
         std::filesystem::remove(d / "t.svi");
         std::filesystem::create_directory(d / "t.svi");
       },
       -1},
      {"too many fields",
       [](const TempDir& d) {
         auto b = ReadBytes(d / "t.svi");
         Put32(b, 320, 77);
         WriteBytes(d / "t.svi", b);
       },
       -2},
      {"no data file", [](const TempDir& d) { std::filesystem::remove(d / "t.svd"); }, -3},
      {"no page file", [](const TempDir& d) { std::filesystem::remove(d / "t.ma1"); }, -4},
      {"no second-level file", [](const TempDir& d) { std::filesystem::remove(d / "t.ma2"); },
       -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    OneIntTable design;
    TMiscFileOps::CreateTable(d / "t.svi", design.Fields, design.Indexes);
    c.damage(d);
    TSVSndvlDB table;
    EXPECT_EQ(table.Open(S(d / "t.svi"), 34), c.status);
    EXPECT_FALSE(table.IsOpen());
    EXPECT_EQ(table.Close(), -1);  // nothing to close
    // A failed open holds nothing: the table can be taken for writing right after.
    if (c.status != -1) {
      auto lock = OpenTableExclusive(d / "t.svi");
      EXPECT_NE(lock, nullptr);
    }
  }
}

TEST_F(TableTest, BadDefinitionKeepsItsText) {
  auto bytes = ReadBytes(Def());
  Put32(bytes, 324, 14);
  WriteBytes(Def(), bytes);
  TSVSndvlDB table;
  EXPECT_EQ(table.Open(S(Def()), 34), -2);
  EXPECT_EQ(table.LastError.Str(), kTooManyIndexesText);

  Put32(bytes, 324, 1);
  Put32(bytes, 520 + 324, 0);  // field offset inside the presence bytes
  WriteBytes(Def(), bytes);
  EXPECT_EQ(table.Open(S(Def()), 34), -2);
  EXPECT_EQ(table.LastError.Str(), kInvalidDefinitionText);
}

TEST_F(TableTest, FreshTableOpensWithItsDefinition) {
  TSVSndvlDB table;
  EXPECT_GT(table.Open(S(Def()), 34), 0);
  EXPECT_TRUE(table.IsOpen());
  EXPECT_EQ(table.RecordSize(), kSize);
  EXPECT_EQ(table.Descriptors().FieldCount(), 1);
  EXPECT_EQ(table.Descriptors().FieldDef(0).Name.Str(), "Id");
  EXPECT_EQ(int{table.Descriptors().FieldDef(0).Offset}, 4);  // a packed member: read by value
  EXPECT_EQ(table.Descriptors().IndexCount(), 1);
  EXPECT_EQ(table.Descriptors().VersionTimesTen(), 40);
  EXPECT_EQ(table.TotalRecords(), 0);
  EXPECT_EQ(table.Open(S(Def()), 34), 0);  // already open: nothing happens
  EXPECT_EQ(table.Close(), 0);
  EXPECT_FALSE(table.IsOpen());
}

TEST_F(TableTest, DataFileIsFoundWhateverTheCaseOfItsExtension) {
  std::filesystem::rename(dir / "t.svd", dir / "t.SVD");
  TSVSndvlDB table;
  EXPECT_GT(table.Open(S(dir / "T.SVI"), 64), 0);  // no "T.SVI": "t.svi" is taken
  table.Close();
}

// A member of the set that is a FIFO is refused with the status of that member, read-only
// and read-write alike, instead of waiting for a writer that never comes. Each open runs
// in a child process that an alarm ends, so a blocking open fails the test (-1 from
// InChild) instead of hanging it.
TEST_F(TableTest, AMemberThatIsAFifoIsRefusedWithoutWaiting) {
  const struct {
    const char* file;
    int status;
  } cases[] = {{"t.svi", -1}, {"t.svd", -3}, {"t.ma1", -4}, {"t.ma2", -4}};
  for (const auto& c : cases) {
    for (const int mode : {64, 34}) {
      SCOPED_TRACE(std::string(c.file) + " in mode " + std::to_string(mode));
      TempDir d;
      OneIntTable design;
      TMiscFileOps::CreateTable(d / "t.svi", design.Fields, design.Indexes);
      std::filesystem::remove(d / c.file);
      ASSERT_EQ(::mkfifo((d / c.file).c_str(), 0600), 0);
      const int status = InChild([&] {
        ::alarm(10);
        TSVSndvlDB table;
        return -table.Open(S(d / "t.svi"), mode);
      });
      EXPECT_EQ(status, -c.status);
    }
  }
}

// --- The table lock ---

TEST_F(TableTest, LockAllowsOneWriterBesideAnyNumberOfReaders) {
  const struct {
    int first, second;
    bool secondOpens;
  } cases[] = {
      {34, 34, false}, {34, 64, true}, {34, 0, true}, {64, 34, true},
      {64, 64, true},  {0, 34, true},  {16, 34, true},  // low 4 bits 0: read-only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    TSVSndvlDB a, b;
    ASSERT_GT(a.Open(S(Def()), c.first), 0);
    const int status = b.Open(S(Def()), c.second);
    EXPECT_EQ(status > 0, c.secondOpens) << status;
    EXPECT_EQ(OpenTableExclusive(Def()), nullptr);  // held: no exclusive user
    if (status > 0) b.Close();
    a.Close();
  }
  EXPECT_NE(OpenTableExclusive(Def()), nullptr);  // every close released its lock
}

TEST_F(TableTest, LockHoldsAcrossProcesses) {
  const struct {
    int parentMode, childMode;
    bool childOpens;
  } cases[] = {{34, 34, false}, {34, 64, true}, {64, 34, true}, {0, 0, true}};
  const std::string def = Def();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.parentMode) + " in parent, " + std::to_string(c.childMode) +
                 " in child");
    TSVSndvlDB parent;
    ASSERT_GT(parent.Open(S(def), c.parentMode), 0);
    const int opened = InChild([&] {
      TSVSndvlDB child;
      return child.Open(S(def), c.childMode) > 0 ? 1 : 0;
    });
    EXPECT_EQ(opened, c.childOpens ? 1 : 0);
    // Deleting needs the table to itself, also when the holder only reads.
    EXPECT_EQ(InChild([&] { return TMiscFileOps::TableUtils(def, "", 1) == 1 ? 1 : 0; }), 0);
    parent.Close();
  }
  EXPECT_TRUE(Exists(def));

  // A child that holds the table for writing keeps the parent's writer out until it ends.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    TSVSndvlDB child;
    const char ok = child.Open(S(def), 34) > 0 ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char wait;
    (void)!::read(done[0], &wait, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  TSVSndvlDB parent;
  EXPECT_EQ(parent.Open(S(def), 34), -1);
  EXPECT_GT(parent.Open(S(def), 64), 0);
  parent.Close();
  (void)!::write(done[1], "x", 1);
  ::waitpid(pid, nullptr, 0);
  EXPECT_GT(parent.Open(S(def), 34), 0);
  parent.Close();
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// --- The free-record chain at open ---

TEST_F(TableTest, ChainIsCheckedAndNeverHandsOutALiveRecord) {
  UseMemoryIndex();
  const struct {
    const char* name;
    std::vector<std::int32_t> live;
    std::vector<std::int32_t> chain;   // as written in the records
    TTableHeaderWords header;          // as stored; {} means: describes `chain`
    std::int64_t indexEntries;         // -1: the live records
    int status;
    std::vector<std::int32_t> freeList;
  } cases[] = {
      {"good chain", {0, 2}, {3, 1, 4}, {}, -1, 1, {3, 1, 4}},
      {"no empty record", {0, 1}, {}, {}, -1, 1, {}},
      {"head on a live record, index agrees", {0, 2}, {1, 3, 4}, {2, 0, 0}, -1, 1, {1, 3, 4}},
      {"head on a live record, index disagrees", {0, 2}, {1, 3, 4}, {2, 0, 0}, 3, -5, {}},
      {"count beyond the chain, index agrees", {0, 2}, {1, 3, 4}, {4, 1, 0}, -1, 1, {1, 3, 4}},
      {"count short of the chain, index agrees", {0, 2}, {1, 3, 4}, {2, 1, 0}, -1, 1, {1, 3, 4}},
      {"head outside the file, index disagrees", {0, 2}, {1, 3, 4}, {3, 9, 0}, 1, -5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteData(5 - (c.chain.empty() ? 3 : 0), c.live, c.chain);
    if (c.header.FreeCount != 0 || c.header.FirstFree != -1) index.Header = c.header;
    if (c.indexEntries >= 0) index.Entries.assign(static_cast<std::size_t>(c.indexEntries), 0);
    TSVSndvlDB table;
    const int status = table.Open(S(Def()), 64);
    EXPECT_EQ(status > 0 ? 1 : status, c.status);
    if (status > 0) {
      EXPECT_EQ(table.FreeList(), c.freeList);
      for (std::int32_t n : table.FreeList())
        EXPECT_EQ(std::count(c.live.begin(), c.live.end(), n), 0) << n;
      table.Close();
    } else {
      EXPECT_FALSE(table.IsOpen());
    }
  }
}

TEST_F(TableTest, CloseWritesTheHeaderAndTheChainInAscendingOrder) {
  UseMemoryIndex();
  WriteData(6, {0, 3}, {5, 1, 4, 2});
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(Def()), 34), 0);
  index.Header = {};
  table.Close();
  EXPECT_EQ(index.Header.FreeCount, 4);
  EXPECT_EQ(index.Header.FirstFree, 1);
  EXPECT_EQ(Record(1), Empty(2));
  EXPECT_EQ(Record(2), Empty(4));
  EXPECT_EQ(Record(4), Empty(5));
  EXPECT_EQ(Record(5), Empty(-1));
  EXPECT_EQ(Record(3), Live(3));
}

TEST_F(TableTest, CloseRunsEveryStepAndReportsTheFirstFailure) {
  UseMemoryIndex();
  WriteData(4, {0}, {3, 2, 1});
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(Def()), 34), 0);
  index.FailHeaderWrite = true;
  EXPECT_THROW(table.Close(), ESndvlDBError);
  EXPECT_FALSE(table.IsOpen());
  EXPECT_EQ(index.Closes, 1);
  EXPECT_EQ(Record(1), Empty(2));  // the chain was still written, in order
  EXPECT_EQ(Record(3), Empty(-1));
  EXPECT_NE(OpenTableExclusive(Def()), nullptr);  // and the lock released
  TakeProcessLastError();
}

// --- Read-only opens ---

TEST_F(TableTest, ReadOnlyOpenRefusesWritesAndWritesNothingAtClose) {
  UseMemoryIndex();
  WriteData(4, {0}, {3, 2, 1});
  const auto before = ReadBytes(dir / "t.svd");
  for (int mode : {0, 64}) {
    SCOPED_TRACE(mode);
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(Def()), mode), 0);
    EXPECT_TRUE(table.IsReadOnly());
    EXPECT_TRUE(index.OpenedReadOnly);
    index.Header = {7, 7, 7};
    try {
      table.EmptyTable();
      ADD_FAILURE() << "emptied";
    } catch (const ESndvlDBError& e) {
      EXPECT_EQ(e.Message(), "Table is read-only");
    }
    EXPECT_EQ(table.LastError.Str(), "Table is read-only");
    table.Close();
    EXPECT_EQ(ReadBytes(dir / "t.svd"), before);
    EXPECT_EQ(index.Header.FreeCount, 7);  // not written back
    index.Header = {3, 3, 0};
  }
}

// --- Compaction at open ---

TEST_F(TableTest, OpenForWritingCompactsTwentyFiveEmptyRecordsToTen) {
  UseMemoryIndex();
  // 30 records: live at 0, 7, 20, 28 and 29; the other 25 empty, chained descending.
  const std::vector<std::int32_t> live = {0, 7, 20, 28, 29};
  std::vector<std::int32_t> chain;
  for (int n = 29; n >= 0; --n)
    if (std::count(live.begin(), live.end(), n) == 0) chain.push_back(n);
  WriteData(30, live, chain);
  const auto before = ReadBytes(dir / "t.svd");

  {
    TSVSndvlDB reader;
    ASSERT_GT(reader.Open(S(Def()), 64), 0);
    EXPECT_EQ(reader.FreeList().size(), 25u);
    EXPECT_EQ(reader.TotalRecords(), 5);
    reader.Close();
    EXPECT_EQ(ReadBytes(dir / "t.svd"), before);
  }

  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(Def()), 34), 0);
  EXPECT_EQ(table.FreeList().size(), 10u);
  EXPECT_EQ(table.TotalRecords(), 5);
  table.Close();

  // live + 10 = 15 records; 20, 28 and 29 moved into the lowest empties 1, 2 and 3.
  ASSERT_EQ(DataRecords(), 15u);
  EXPECT_EQ(Record(0), Live(0));
  EXPECT_EQ(Record(1), Live(20));
  EXPECT_EQ(Record(2), Live(28));
  EXPECT_EQ(Record(3), Live(29));
  EXPECT_EQ(Record(7), Live(7));
  std::vector<std::int32_t> expectedEntries = {0, 7, 1, 2, 3};
  EXPECT_EQ(index.Entries, expectedEntries);
  const std::vector<std::int32_t> empties = {4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
  for (std::size_t i = 0; i < empties.size(); ++i)
    EXPECT_EQ(Record(empties[i]), Empty(i + 1 < empties.size() ? empties[i + 1] : -1));
  EXPECT_EQ(index.Header.FreeCount, 10);
  EXPECT_EQ(index.Header.FirstFree, 4);
}

TEST_F(TableTest, CompactionMovesTheEntriesOfTheRealIndexFiles) {
  // Live records 0, 7, 20, 28 and 29 hold their own numbers as Id; the rest is empty.
  // Ids 0 to 29 go into records 0 to 29, then all but the live ones are deleted, and
  // close stores the 25 empty records as the chain.
  const std::vector<std::int32_t> live = {0, 7, 20, 28, 29};
  {
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(Def()), 34), 0);
    for (std::int32_t n = 0; n < 30; ++n) {
      std::memcpy(table.CurrentRecordBuffer(), Live(n).data(), kSize);
      table.PostNewRecord();
    }
    for (std::int32_t n = 0; n < 30; ++n) {
      if (std::count(live.begin(), live.end(), n) != 0) continue;
      const ShortString255 key = S(std::to_string(n));
      table.ChangeIndex(0);
      ASSERT_TRUE(table.FindKey(&key, 0)) << n;
      table.DeleteRecord();
    }
    table.Close();
  }
  ASSERT_EQ(DataRecords(), 30u);
  for (std::int32_t n : live) EXPECT_EQ(Record(n), Live(n)) << n;
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(Def()), 34), 0);
  EXPECT_EQ(table.FreeList().size(), 10u);
  table.Close();
  ASSERT_EQ(DataRecords(), 15u);

  // Index 0 in key order (Id 0, 7, 20, 28, 29) now leads to records 0, 7, 1, 2 and 3.
  ASSERT_GT(table.Open(S(Def()), 64), 0);
  TIndex& index0 = dynamic_cast<TTableIndexes&>(table.Indexes()).List().Get(0);
  std::vector<std::int32_t> order;
  for (std::int32_t r = index0.First(); r >= 0 && order.size() < 10; r = index0.Next())
    order.push_back(r);
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 7, 1, 2, 3}));
  for (std::int32_t r : order) {
    std::uint8_t image[kSize];
    table.ReadRecordInto(r, image);
    EXPECT_EQ(image[0], 1) << r;
  }
  table.Close();
}

TEST_F(TableTest, CompactionThatCannotRunFailsTheOpenAndChangesNothing) {
  UseMemoryIndex();
  std::vector<std::int32_t> chain;
  for (int n = 0; n < 24; ++n) chain.push_back(n);
  WriteData(25, {24}, chain);
  // The chain of 24 is consistent and index 0 holds one entry, but not for the live
  // record that compaction would move.
  index.Entries = {5};
  const auto before = ReadBytes(dir / "t.svd");
  TSVSndvlDB table;
  EXPECT_EQ(table.Open(S(Def()), 34), -6);
  EXPECT_FALSE(table.IsOpen());
  EXPECT_EQ(ReadBytes(dir / "t.svd"), before);
}

// A table closed whole has its index pages past the first checked when first read: a
// compaction at open reads them all in its walk over the entries. A damaged one found
// there fails the open before any record or entry moved.
TEST_F(TableTest, ADamagedPageFoundByTheCompactionsWalkFailsTheOpenAndMovesNothing) {
  constexpr std::int32_t kRows = 3000;
  {
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(Def()), 34), 0);
    for (std::int32_t n = 0; n < kRows; ++n) {
      std::memcpy(table.CurrentRecordBuffer(), Live(n).data(), kSize);
      table.PostNewRecord();
    }
    for (std::int32_t n = 0; n < kRows; n += 10) {
      const ShortString255 key = S(std::to_string(n));
      table.ChangeIndex(0);
      ASSERT_TRUE(table.FindKey(&key, 0)) << n;
      table.DeleteRecord();
    }
    table.Close();
  }
  // The last data page in index order: the open checks only the first.
  std::int32_t page = 0, first = 0;
  {
    TSVSndvlDB reader;
    ASSERT_GT(reader.Open(S(Def()), 64), 0);
    TIndex& index0 = dynamic_cast<TTableIndexes&>(reader.Indexes()).List().Get(0);
    ASSERT_GT(index0.DataPages(), 4);
    index0.SecondLevel().Get(index0.DataPages() - 1, page, first);
    reader.Close();
  }
  auto pages = ReadBytes(dir / "t.ma1");
  Put32(pages, static_cast<std::size_t>(page) * TInd1FOps::kPageSize, TInd1FOps::kCapacity + 1);
  WriteBytes(dir / "t.ma1", pages);
  const auto before = ReadBytes(dir / "t.svd");

  TSVSndvlDB table;
  EXPECT_LT(table.Open(S(Def()), 34), 0);
  EXPECT_FALSE(table.IsOpen());
  EXPECT_NE(table.LastError.Str().find("t.ma1"), std::string::npos) << table.LastError.Str();
  EXPECT_EQ(ReadBytes(dir / "t.svd"), before);
}

// --- Emptying ---

// An emptying that fails on the way keeps the records in the data file: its failure
// asks for a rebuild, the table is refused until then, and the rebuild brings every
// record back. Each truncate in turn fails: index 0's page file, its second-level file,
// the data file.
TEST_F(TableTest, AnEmptyingThatFailsKeepsEveryRecordForARebuild) {
  using sv_test::FaultyFileSystem;
  for (const int k : {0, 1, 2}) {
    SCOPED_TRACE("truncate " + std::to_string(k));
    TempDir d;
    OneIntTable design;
    TMiscFileOps::CreateTable(d / "t.svi", design.Fields, design.Indexes);
    FaultyFileSystem faulty;
    TSVSndvlDB table;
    {
      sv_test::ScopedFileSystem installed(faulty);
      ASSERT_GT(table.Open(S(d / "t.svi"), 34), 0);
      for (std::int32_t id = 1; id <= 3; ++id) {
        std::memcpy(table.CurrentRecordBuffer(), Live(id).data(), kSize);
        table.PostNewRecord();
      }
      faulty.Arm(FaultyFileSystem::Op::Truncate, k, FaultyFileSystem::Fault::Eio);
      try {
        table.EmptyTable();
        ADD_FAILURE() << "the emptying reported success";
      } catch (const ESndvlDBError& e) {
        EXPECT_NE(e.Message().find("may be corrupted - suggest rebuild."), std::string::npos)
            << e.Message();
      }
      EXPECT_TRUE(faulty.Fired());
      table.Close();
    }
    ASSERT_LT(table.Open(S(d / "t.svi"), 34), 0);

    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(d.Path());
    std::int32_t good = 0, bad = 0;
    EXPECT_GT(TTableRebuild::Run(table, d / "t.svi", true, good, bad), 0);
    std::filesystem::current_path(previous);
    EXPECT_EQ(good, 3);
    ASSERT_GT(table.Open(S(d / "t.svi"), 34), 0);
    EXPECT_EQ(table.TotalRecords(), 3);
    table.Close();
  }
}

TEST_F(TableTest, EmptyTableCutsTheDataFileAndEmptiesTheIndexes) {
  UseMemoryIndex();
  WriteData(4, {0, 2}, {1, 3});
  index.Header.NextAutoInc = 9;
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(Def()), 34), 0);
  table.EmptyTable();
  EXPECT_EQ(DataRecords(), 0u);
  EXPECT_TRUE(index.Entries.empty());
  EXPECT_TRUE(table.FreeList().empty());
  EXPECT_EQ(table.TotalRecords(), 0);
  EXPECT_EQ(table.NextAutoInc(), 0);
  table.Close();
  EXPECT_EQ(index.Header.FreeCount, 0);
  EXPECT_EQ(index.Header.FirstFree, -1);
}

}  // namespace
