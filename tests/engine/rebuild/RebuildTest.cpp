// Tests of the table rebuild through DLL_RebuildTable: the reload of every good record
// into dense, current-format files, the records left out, the repair of damaged and old
// tables, AutoInc values, and the refusals and failures that must not lose data.
//
// The rebuild works in the process's current directory, so every test moves into a
// fresh folder of its own (the tables live in another one).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/FileOps.h"
#include "engine/Sndvldb.h"
#include "engine/TableIndexSet.h"
#include "engine/dll_src.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/blob/BlobTestSupport.h"
#include "tests/engine/index/Version2Table.h"
#include "tests/engine/records/RecordsTestSupport.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/ForwardingFile.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/engine/support/RecordLayout.h"

namespace {

using records_test::KeyArray;
using records_test::PeopleTable;
using records_test::Row;
using records_test::Text;
using table_test::ReadBytes;
using table_test::TempDir;
using table_test::WriteBytes;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

struct Outcome {
  std::int32_t Status = 0;
  std::int32_t Good = 0;
  std::int32_t Bad = 0;
};

class Rebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(work_.Path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Rebuilds the table `definition` on `h`, or on a handle of its own when h is 0.
  static Outcome RebuildTable(const std::string& definition, bool deleteTemporaries = true,
                              std::int32_t h = 0) {
    const std::int32_t handle = h != 0 ? h : DLL_Connect(7);
    const sv_shortstr path = Text(definition);
    Outcome out;
    out.Status = DLL_RebuildTable(handle, &path, deleteTemporaries ? 1 : 0, &out.Good, &out.Bad);
    if (h == 0) DLL_Disconnect(handle);
    return out;
  }

  static std::string DataPath(const std::string& definition) {
    return ChangeFileExt(definition, ".svd");
  }

  // The data file of the people table made of `images`, in record-number order.
  static void WriteData(const PeopleTable& table,
                        const std::vector<std::vector<std::uint8_t>>& images) {
    std::vector<std::uint8_t> data;
    for (const auto& image : images) data.insert(data.end(), image.begin(), image.end());
    WriteBytes(DataPath(table.DefinitionPath()), data);
  }

  // An empty record of the data file linking to `next`.
  static std::vector<std::uint8_t> EmptyRecord(const PeopleTable& table, std::int32_t next) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(table.RecordSize()), 0);
    image[0] = 255;
    std::memcpy(image.data() + 4, &next, 4);
    return image;
  }

  // Every file of the table folder and of the working folder, with its bytes.
  Files Snapshot() const { return Contents({&tables_, &work_}); }

  // Every file of `dirs`, with its bytes.
  static Files Contents(std::initializer_list<const TempDir*> dirs) {
    Files files;
    for (const TempDir* dir : dirs) {
      for (const auto& entry : std::filesystem::directory_iterator(dir->Path())) {
        files[entry.path().string()] = ReadBytes(entry.path().string());
      }
    }
    return files;
  }

  static std::vector<std::string> TraceLines() {
    std::ifstream in("test.txt", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  TempDir tables_;
  TempDir work_;

 private:
  std::filesystem::path previous_;
};

std::string NameOf(int id) {
  char text[8];
  std::snprintf(text, sizeof text, "N%03d", id);
  return text;
}

// --- The main path ---

TEST_F(Rebuild, ReloadsEveryLiveRecordIntoADenseDataFileAndFreshIndexes) {
  std::string definition;
  std::vector<std::uint8_t> oldData;
  int recordSize = 0;
  std::vector<std::int32_t> expected;
  {
    PeopleTable table(tables_);
    table.Close();
    // 130 records: every record whose number leaves 1 when divided by 4, up to 117, is
    // empty (30 of them); ids fall as record numbers rise, so the new order differs.
    std::vector<std::vector<std::uint8_t>> images;
    for (int r = 0; r < 130; ++r) {
      if (r % 4 == 1 && r < 120) {
        images.push_back(EmptyRecord(table, r + 4 < 120 ? r + 4 : -1));
      } else {
        images.push_back(table.Image({500 - r, NameOf(r), r % 7}));
        expected.push_back(500 - r);
      }
    }
    WriteData(table, images);
    definition = table.DefinitionPath();
    oldData = ReadBytes(DataPath(definition));
    recordSize = table.RecordSize();
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(expected.size(), 100u);

  const Outcome out = RebuildTable(definition, /*deleteTemporaries=*/false);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 100);
  EXPECT_EQ(out.Bad, 0);
  // Ten growth steps of ten records, every one of them taken.
  EXPECT_EQ(ReadBytes(DataPath(definition)).size(), 100u * static_cast<std::size_t>(recordSize));
  EXPECT_EQ(ReadBytes("__temp.svd"), oldData);
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"1-", "1-", "1", "1", "new OK", "Open OK",
                                                    "Rec size=" + std::to_string(recordSize),
                                                    "rebuild OK"}));

  PeopleTable table(tables_, false, /*create=*/false);
  EXPECT_EQ(table.RangeIds(), expected);
  EXPECT_EQ(DLL_TotalRecords(table.Handle()), 100);
  // Index 1 orders by name: record r's name belongs to id 500 - r.
  std::vector<std::int32_t> byName;
  for (int r = 129; r >= 0; --r) {
    if (!(r % 4 == 1 && r < 120)) byName.push_back(500 - r);
  }
  std::reverse(byName.begin(), byName.end());
  EXPECT_EQ(table.IndexIds(1), byName);
}

TEST_F(Rebuild, TheNextRebuildClearsTemporariesLeftBehindAndTheFlagDeletesThem) {
  PeopleTable table(tables_);
  for (int id = 1; id <= 5; ++id) ASSERT_EQ(table.Insert({id, NameOf(id), id}), "");
  table.Close();
  const std::string definition = table.DefinitionPath();
  WriteBytes("__temp.svd", std::vector<std::uint8_t>(100, 7));  // a former rebuild's

  const std::vector<std::uint8_t> before = ReadBytes(DataPath(definition));
  Outcome out = RebuildTable(definition, /*deleteTemporaries=*/false);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(ReadBytes("__temp.svd"), before);

  out = RebuildTable(definition, /*deleteTemporaries=*/true);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 5);
  EXPECT_FALSE(std::filesystem::exists("__temp.svd"));
  table.Open();
  EXPECT_EQ(table.RangeIds(), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

// A rewrite of the trace that fails (as one cut short by a kill does) leaves the lines
// written before it, so the trace still shows that the files were moved aside.
TEST_F(Rebuild, ATraceRewriteThatFailsKeepsTheLinesBefore) {
  PeopleTable table(tables_);
  ASSERT_EQ(table.Insert({1, "A", 1}), "");
  table.Close();
  sv_test::FailingWrites failing;
  failing.ArmFrom({"test.txt"}, 4);  // from "new OK" on
  SetFileSystem(&failing);
  const Outcome out = RebuildTable(table.DefinitionPath());
  SetFileSystem(nullptr);
  EXPECT_GT(out.Status, 0);
  EXPECT_EQ(TraceLines(), (std::vector<std::string>{"1-", "1-", "1", "1"}));
}

TEST_F(Rebuild, ATraceFileThatCannotBeWrittenDoesNotStopTheRebuild) {
  PeopleTable table(tables_);
  ASSERT_EQ(table.Insert({1, "A", 1}), "");
  table.Close();
  std::filesystem::create_directory("test.txt");
  const Outcome out = RebuildTable(table.DefinitionPath());
  EXPECT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 1);
}

// Across file systems a move is a copy and a delete: a table on another file system
// than the working folder rebuilds all the same.
TEST_F(Rebuild, WorksWhenTheTemporariesLieOnAnotherFileSystem) {
  struct stat shm {}, work {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(work_.Path().c_str(), &work) != 0 ||
      shm.st_dev == work.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system to put the table on";
  }
  ::setenv("TMPDIR", "/dev/shm", 1);
  TempDir elsewhere;
  ::unsetenv("TMPDIR");
  PeopleTable table(elsewhere);
  for (int id = 1; id <= 12; ++id) ASSERT_EQ(table.Insert({id, NameOf(id), id}), "");
  table.Close();
  const std::vector<std::uint8_t> oldData = ReadBytes(DataPath(table.DefinitionPath()));

  const Outcome out = RebuildTable(table.DefinitionPath(), /*deleteTemporaries=*/false);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 12);
  EXPECT_EQ(ReadBytes("__temp.svd"), oldData);
  table.Open();
  EXPECT_EQ(table.RangeIds().size(), 12u);
}

// --- Records left out ---

TEST_F(Rebuild, RecordsThatCannotBeTakenAreCountedBadAndTheRestKept) {
  struct Case {
    const char* name;
    std::function<std::vector<std::vector<std::uint8_t>>(const PeopleTable&)> records;
    std::int32_t good;
    std::int32_t bad;
    std::vector<Row> kept;  // in Id order
  };
  const std::vector<Case> cases = {
      {"a repeated primary key: the later record is bad",
       [](const PeopleTable& t) {
         return std::vector{t.Image({1, "A", 1}), t.Image({2, "B", 2}), t.Image({1, "C", 3})};
       },
       2, 1, {{1, "A", 1}, {2, "B", 2}}},
      {"a repeated name is no repeated key",
       [](const PeopleTable& t) {
         return std::vector{t.Image({1, "A", 1}), t.Image({2, "A", 1})};
       },
       2, 0, {{1, "A", 1}, {2, "A", 1}}},
      {"a presence byte other than 0 and 1",
       [](const PeopleTable& t) {
         auto bad = t.Image({2, "B", 2});
         bad[2] = 2;
         return std::vector{t.Image({1, "A", 1}), bad};
       },
       1, 1, {{1, "A", 1}}},
      {"empty records are counted nowhere",
       [](const PeopleTable& t) {
         return std::vector{EmptyRecord(t, 2), t.Image({1, "A", 1}), EmptyRecord(t, -1)};
       },
       1, 0, {{1, "A", 1}}},
      {"a record cut off by the end of the file",
       [](const PeopleTable& t) {
         auto cut = t.Image({2, "B", 2});
         cut.resize(cut.size() / 2);
         return std::vector{t.Image({1, "A", 1}), cut};
       },
       1, 1, {{1, "A", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PeopleTable table(dir);
    table.Close();
    WriteData(table, c.records(table));
    const Outcome out = RebuildTable(table.DefinitionPath());
    ASSERT_GT(out.Status, 0);
    EXPECT_EQ(out.Good, c.good);
    EXPECT_EQ(out.Bad, c.bad);
    table.Open();
    std::vector<Row> rows;
    DLL_First(table.Handle());
    while (!DLL_RangeEmpty(table.Handle()) && !DLL_EOF(table.Handle())) {
      rows.push_back(table.Current());
      DLL_Next(table.Handle());
    }
    EXPECT_EQ(rows, c.kept);
  }
}

// Values that do not read as their type: a date outside the years 1 to 9999, numbers
// that are not finite.
TEST_F(Rebuild, ValuesThatDoNotReadAsTheirTypeMakeTheRecordBad) {
  TSVFieldList fields;
  TSVIndexList indexes;
  table_test::AddField(fields, "Id", 'I');
  table_test::AddField(fields, "When", 'D');
  table_test::AddField(fields, "Amount", 'F');
  table_test::AddField(fields, "Price", 'C');
  indexes.AddIndex(true, 0, "", {0});
  const std::string definition = tables_ / "mixed.svi";
  TMiscFileOps::CreateTable(definition, fields, indexes);
  TSVSndvlDB probe;
  ASSERT_GT(probe.Open(ShortString255::Cut(definition), 64), 0);
  const int size = probe.RecordSize();
  std::vector<int> offset;
  for (int f = 0; f < 4; ++f) offset.push_back(probe.Descriptors().FieldDef(f).Offset);
  probe.Close();

  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Value {
    int field;
    double value;
  };
  const std::vector<std::vector<Value>> records = {
      {{1, 36526.5}, {2, 1.5}, {3, 2.25}},  // good
      {{1, 1e9}},                            // past the year 9999
      {{1, nan}},
      {{2, inf}},
      {{3, -inf}},
      {{1, -693593.0}, {2, -0.0}},  // 0001-01-01: good
  };
  std::vector<std::uint8_t> data;
  for (std::size_t r = 0; r < records.size(); ++r) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size), 0);
    image[0] = 1;
    const auto id = static_cast<std::int32_t>(r);
    std::memcpy(image.data() + offset[0], &id, 4);
    for (const Value& v : records[r]) {
      image[static_cast<std::size_t>(v.field)] = 1;
      std::memcpy(image.data() + offset[static_cast<std::size_t>(v.field)], &v.value, 8);
    }
    data.insert(data.end(), image.begin(), image.end());
  }
  WriteBytes(DataPath(definition), data);

  const Outcome out = RebuildTable(definition);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 2);
  EXPECT_EQ(out.Bad, 4);
}

// --- Repairs ---

TEST_F(Rebuild, ADamagedTableOpensCleanlyAfterwardsWithEveryGoodRecord) {
  struct Case {
    const char* name;
    std::int32_t openStatus;  // of the damaged table
    std::function<void(const PeopleTable&)> damage;
    std::vector<std::int32_t> ids;
  };
  std::vector<std::int32_t> survivors;
  for (int id = 1; id <= 11; ++id) survivors.push_back(id);
  std::vector<std::int32_t> withOrphan = survivors;
  withOrphan.push_back(100);
  const std::vector<Case> cases = {
      {"an index file missing", TSVSndvlDB::kOpenNoIndexFiles,
       [](const PeopleTable& t) {
         std::filesystem::remove(ChangeFileExt(t.DefinitionPath(), ".mb1"));
       },
       survivors},
      // The chain leads into a live record, and a record no index knows follows the
      // file's end, so the empty records cannot be taken from the file either.
      {"a broken free chain", TSVSndvlDB::kOpenBadChain,
       [](const PeopleTable& t) {
         std::vector<std::uint8_t> data = ReadBytes(DataPath(t.DefinitionPath()));
         const std::int32_t live = 1;
         std::memcpy(data.data() + 4, &live, 4);  // record 0 is the deleted one
         const auto orphan = t.Image({100, "Orphan", 1});
         data.insert(data.end(), orphan.begin(), orphan.end());
         WriteBytes(DataPath(t.DefinitionPath()), data);
       },
       withOrphan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PeopleTable table(dir);
    for (int id = 0; id <= 11; ++id) ASSERT_EQ(table.Insert({id, NameOf(id), id}), "");
    DLL_First(table.Handle());
    ASSERT_EQ(table.Delete(), "");  // id 0, record 0
    table.Close();
    c.damage(table);
    const sv_shortstr path = Text(table.DefinitionPath());
    ASSERT_EQ(DLL_OpenTable(table.Handle(), &path, 34), c.openStatus);

    const Outcome out = RebuildTable(table.DefinitionPath());
    ASSERT_GT(out.Status, 0);
    EXPECT_EQ(out.Good, static_cast<std::int32_t>(c.ids.size()));
    EXPECT_EQ(out.Bad, 0);
    ASSERT_GT(DLL_OpenTable(table.Handle(), &path, 34), 0);
    EXPECT_EQ(table.RangeIds(), c.ids);
  }
}

TEST_F(Rebuild, AVersion2TableComesOutAtVersion4WithCurrentIndexFiles) {
  using namespace indextest;
  const std::string definition = tables_ / "old.svi";
  Version2Table old(definition, {{'I'}, {'S', 20}}, {{0}, {1}});
  const TableDef& def = old.Def();
  std::vector<Image> records;
  std::vector<std::int32_t> ids;
  // 20 records: every fourth empty, chained; names repeat.
  for (std::int32_t r = 0; r < 20; ++r) {
    if (r % 4 == 3) {
      records.push_back(old.EmptyRecord(r + 4 < 20 ? r + 4 : -1));
      continue;
    }
    Image im = old.EmptyImage();
    SetInt(def, im, 0, 100 - r);
    SetText(def, im, 1, std::string("name") + static_cast<char>('a' + r % 3));
    records.push_back(im);
    ids.push_back(100 - r);
  }
  old.Write(records, 5, 3, 0);
  std::sort(ids.begin(), ids.end());

  const Outcome out = RebuildTable(definition);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 15);
  EXPECT_EQ(out.Bad, 0);

  TDefRecord header{};
  const std::vector<std::uint8_t> svi = ReadBytes(definition);
  ASSERT_GE(svi.size(), header.size());
  std::copy_n(svi.begin(), header.size(), header.begin());
  EXPECT_EQ(DecodeHeader(header).Version, (std::array<std::uint8_t, 6>{0x83, 0, 0, 0, 0, 0}));

  TSVSndvlDB table;
  ASSERT_GT(table.Open(ShortString255::Cut(definition), 34), 0);
  EXPECT_EQ(table.Descriptors().VersionTimesTen(), 40);
  auto& indexes = dynamic_cast<TTableIndexes&>(table.Indexes());
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(indexes.List().Get(i).IsOldFormat()) << i;
  std::vector<std::int32_t> found;
  for (std::int32_t r = table.First(); !table.Position().Eof; r = table.Next()) {
    std::int32_t id = 0;
    std::memcpy(&id, table.CurrentRecordBuffer() + def.fields[0].Offset, 4);
    found.push_back(id);
    (void)r;
  }
  EXPECT_EQ(found, ids);
  table.Close();
}

// The blob file goes through the rebuild whatever the definition's version.
TEST_F(Rebuild, AVersion2TableKeepsItsBlobs) {
  using namespace indextest;
  const std::string definition = tables_ / "oldnotes.svi";
  Version2Table old(definition, {{'I'}, {'M'}}, {{0}});
  const TableDef& def = old.Def();
  std::map<std::int32_t, std::vector<std::uint8_t>> memos;
  std::vector<Image> records;
  {
    TBlobFile blobs(ChangeFileExt(definition, ".blb"), false, {1}, nullptr);
    for (std::int32_t r = 0; r < 5; ++r) {
      Image im = old.EmptyImage();
      SetInt(def, im, 0, 50 - r);
      memos[50 - r] = blob_test::Pattern(300 * static_cast<std::size_t>(r + 1), r);
      const std::int32_t reference =
          blobs.WriteBlob(memos[50 - r].data(), static_cast<std::int32_t>(memos[50 - r].size()),
                          1, r);
      im[1] = 1;
      std::memcpy(im.data() + def.fields[1].Offset, &reference, 4);
      records.push_back(im);
    }
    blobs.Close();
  }
  old.Write(records, 0, -1, 0);

  const Outcome out = RebuildTable(definition);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 5);
  EXPECT_EQ(out.Bad, 0);

  TSVSndvlDB table;
  ASSERT_GT(table.Open(ShortString255::Cut(definition), 34), 0);
  EXPECT_EQ(table.Descriptors().VersionTimesTen(), 40);
  std::map<std::int32_t, std::vector<std::uint8_t>> found;
  for (table.First(); !table.Position().Eof; table.Next()) {
    std::uint8_t* image = table.CurrentRecordBuffer();
    std::int32_t id = 0;
    std::memcpy(&id, image + def.fields[0].Offset, 4);
    const std::int32_t blob = table.AccessBlob(0, 1, table.Position().Record, 0, 0, image);
    const std::int32_t size = table.AccessBlob(4, 1, 0, 0, blob, nullptr);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    table.AccessBlob(1, 1, 0, size, blob, data.data());
    found[id] = data;
  }
  table.Close();
  EXPECT_EQ(found, memos);
}

// AutoInc values stay as stored; a missing or repeated one gets a value above the
// largest stored (the record is kept), and new records continue above them all.
TEST_F(Rebuild, AutoIncValuesSurviveAndMissingOrRepeatedOnesAreRenumbered) {
  PeopleTable table(tables_, /*autoInc=*/true);
  table.Close();
  auto missing = table.Image({0, "D", 4});
  missing[0] = 0;
  WriteData(table, {table.Image({5, "A", 1}), table.Image({9, "B", 2}),
                    table.Image({5, "C", 3}), missing, table.Image({7, "E", 5})});

  const Outcome out = RebuildTable(table.DefinitionPath());
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 5);
  EXPECT_EQ(out.Bad, 0);

  table.Open();
  EXPECT_EQ(table.Engine().NextAutoInc(), 12);
  ASSERT_EQ(table.Insert({0, "F", 6}), "");
  std::vector<Row> rows;
  DLL_First(table.Handle());
  while (!DLL_RangeEmpty(table.Handle()) && !DLL_EOF(table.Handle())) {
    rows.push_back(table.Current());
    DLL_Next(table.Handle());
  }
  EXPECT_EQ(rows, (std::vector<Row>{{5, "A", 1}, {7, "E", 5}, {9, "B", 2}, {10, "C", 3},
                                    {11, "D", 4}, {12, "F", 6}}));
}

// A table of Id (I, the key), Memo (M) and Pic (L), opened read-write on its own handle.
class NotesTable {
 public:
  explicit NotesTable(const std::string& definition) : path_(Text(definition)) {
    h_ = DLL_Connect(3);
    table_test::MemoPicTable design;
    DLL_SVIFileOps(h_, 0, &path_, &design.Fields, &design.Indexes);
  }
  ~NotesTable() { DLL_Disconnect(h_); }
  NotesTable(const NotesTable&) = delete;
  NotesTable& operator=(const NotesTable&) = delete;

  std::int32_t Open() {
    const std::int32_t status = DLL_OpenTable(h_, &path_, 34);
    size_ = engine_support::ReadRecordLayout(h_, offset_);
    return status;
  }
  void Close() { DLL_CloseTable(h_); }
  int RecordSize() const { return size_; }
  std::size_t Offset(int field) const { return static_cast<std::size_t>(offset_[field]); }

  // A new record `id` with the blobs given (an empty one is not written).
  void Insert(std::int32_t id, const std::vector<std::uint8_t>& memo,
              const std::vector<std::uint8_t>& pic) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size_), 0);
    DLL_InitNewRecord(h_, image.data());
    image[0] = 1;
    std::memcpy(image.data() + offset_[0], &id, 4);
    DLL_MoveToDB(h_, image.data());
    for (const auto& [field, data] : {std::pair{1, &memo}, std::pair{2, &pic}}) {
      if (data->empty()) continue;
      const std::int32_t blob = DLL_AccessBlob(h_, 0, field, -1, 0, 0, image.data());
      DLL_AccessBlob(h_, 2, field, 0, static_cast<std::int32_t>(data->size()), blob,
                     const_cast<std::uint8_t*>(data->data()));
    }
    DLL_PostNewRecord(h_);
    ASSERT_FALSE(sv_last_call_failed()) << records_test::LastCallError();
  }

  // Record `id`: its record number, and per blob field its reference (-1 when it has no
  // blob) and contents read through the export.
  struct Stored {
    std::int32_t Record = -1;
    std::int32_t Reference[3] = {-1, -1, -1};
    std::vector<std::uint8_t> Data[3];
  };
  Stored Find(std::int32_t id) {
    Stored out;
    const sv_shortstr key = Text(std::to_string(id));
    if (!DLL_FindKeyRecord(h_, &key, 0)) return out;
    out.Record = HandleList().Check(h_).Engine->Position().Record;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size_));
    DLL_MoveFromDB(h_, image.data());
    for (int field : {1, 2}) {
      if (image[static_cast<std::size_t>(field)] != 1) continue;
      std::memcpy(&out.Reference[field], image.data() + offset_[field], 4);
      const std::int32_t blob = DLL_AccessBlob(h_, 0, field, out.Record, 0, 0, image.data());
      const std::int32_t size = DLL_AccessBlob(h_, 4, field, 0, 0, blob, nullptr);
      out.Data[field].resize(static_cast<std::size_t>(size));
      DLL_AccessBlob(h_, 1, field, 0, size, blob, out.Data[field].data());
    }
    return out;
  }

 private:
  sv_shortstr path_;
  std::int32_t h_ = 0;
  std::int32_t size_ = 0;
  std::int32_t offset_[3] = {};
};

// Every good record's blobs are copied into the fresh blob file, owned by the record's
// new number; a record whose blob cannot be read is bad, and nothing it copied stays.
TEST_F(Rebuild, BlobsAreCopiedIntoAFreshBlobFileOwnedByTheNewRecords) {
  const std::string definition = tables_ / "notes.svi";
  NotesTable table(definition);
  ASSERT_GT(table.Open(), 0);
  std::map<std::int32_t, std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> blobs;
  for (std::int32_t id = 1; id <= 6; ++id) {
    blobs[id] = {blob_test::Pattern(id % 3 == 0 ? 0 : 700 * static_cast<std::size_t>(id), id),
                 blob_test::Pattern(id % 2 == 0 ? 40 : 0, id + 10)};
    table.Insert(id, blobs[id].first, blobs[id].second);
  }
  const int size = table.RecordSize();
  const std::size_t idAt = table.Offset(0), picAt = table.Offset(2);
  table.Close();

  // Appended: record 2 again as id 7 with a picture reference inside no block (its memo
  // reads well), and record 4 again under its own id.
  std::vector<std::uint8_t> data = ReadBytes(ChangeFileExt(definition, ".svd"));
  auto recordOf = [&](std::int32_t id) {
    for (std::size_t at = 0; at + static_cast<std::size_t>(size) <= data.size(); at += size) {
      std::int32_t stored = 0;
      std::memcpy(&stored, data.data() + at + idAt, 4);
      if (data[at] == 1 && stored == id)
        return std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                         data.begin() + static_cast<std::ptrdiff_t>(at) + size);
    }
    return std::vector<std::uint8_t>{};
  };
  std::vector<std::uint8_t> brokenPic = recordOf(2);
  ASSERT_FALSE(brokenPic.empty());
  const std::int32_t seven = 7, nowhere = 1000001;
  std::memcpy(brokenPic.data() + idAt, &seven, 4);
  brokenPic[2] = 1;
  std::memcpy(brokenPic.data() + picAt, &nowhere, 4);
  const std::vector<std::uint8_t> repeated = recordOf(4);
  data.insert(data.end(), brokenPic.begin(), brokenPic.end());
  data.insert(data.end(), repeated.begin(), repeated.end());
  WriteBytes(ChangeFileExt(definition, ".svd"), data);
  const std::vector<std::uint8_t> oldBlobFile = ReadBytes(ChangeFileExt(definition, ".blb"));

  const Outcome out = RebuildTable(definition, /*deleteTemporaries=*/false);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 6);
  EXPECT_EQ(out.Bad, 2);
  EXPECT_EQ(ReadBytes("__temp.blb"), oldBlobFile);

  ASSERT_GT(table.Open(), 0);
  std::vector<blob_test::StoredBlob> expected;
  for (const auto& [id, contents] : blobs) {
    SCOPED_TRACE(id);
    const NotesTable::Stored stored = table.Find(id);
    ASSERT_NE(stored.Record, -1);
    EXPECT_EQ(stored.Data[1], contents.first);
    EXPECT_EQ(stored.Data[2], contents.second);
    for (int field : {1, 2}) {
      if (stored.Reference[field] != -1) {
        expected.push_back({stored.Reference[field], stored.Record, field, stored.Data[field]});
      }
    }
  }
  EXPECT_EQ(table.Find(7).Record, -1);
  table.Close();
  EXPECT_TRUE(blob_test::Sound(ChangeFileExt(definition, ".blb"), expected));
}

// --- Refusals and failures ---

TEST_F(Rebuild, ARefusedRebuildTouchesNoFile) {
  struct Case {
    const char* name;
    // Prepares the refusal; returns the handle to rebuild on (0: a handle of its own).
    std::function<std::int32_t(PeopleTable&)> prepare;
  };
  const std::vector<Case> cases = {
      {"the table open on the rebuilding handle",
       [](PeopleTable& t) {
         t.Open();
         return t.Handle();
       }},
      {"the table open on another handle",
       [](PeopleTable& t) {
         t.Open();
         return 0;
       }},
      // What a rebuild that stopped after moving the data file aside leaves behind: the
      // data lives on in the temporary, which must survive the next attempt.
      {"the data file missing",
       [](PeopleTable& t) {
         std::filesystem::rename(DataPath(t.DefinitionPath()), "__temp.svd");
         return 0;
       }},
      {"an unusable definition",
       [](PeopleTable& t) {
         std::vector<std::uint8_t> svi = ReadBytes(t.DefinitionPath());
         svi[330] = 0x7F;  // the record size, far beyond the largest
         WriteBytes(t.DefinitionPath(), svi);
         WriteBytes("__temp.svd", {1, 2, 3});
         return 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("__temp.svd");
    TempDir dir;
    PeopleTable table(dir);
    ASSERT_EQ(table.Insert({1, "A", 1}), "");
    table.Close();
    const std::int32_t h = c.prepare(table);
    Files before = Snapshot();
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      before[entry.path().string()] = ReadBytes(entry.path().string());

    const Outcome out = RebuildTable(table.DefinitionPath(), true, h);
    EXPECT_EQ(out.Status, -1);
    EXPECT_EQ(out.Good, -1);
    EXPECT_EQ(out.Bad, -1);
    Files after = Snapshot();
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      after[entry.path().string()] = ReadBytes(entry.path().string());
    EXPECT_EQ(records_test::Differences(before, after), "");
    table.Close();
  }
}

// A file system that refuses to rename the files whose names end in `suffix`.
class FailingRenames final : public sv_test::ForwardingFileSystem {
 public:
  explicit FailingRenames(std::string suffix) : suffix_(std::move(suffix)) {}

  void RenameNoReplace(const std::string& a, const std::string& b) override {
    if (a.size() >= suffix_.size() &&
        a.compare(a.size() - suffix_.size(), std::string::npos, suffix_) == 0) {
      throw EInOutError("permission denied", 13);
    }
    PosixFileSystem().RenameNoReplace(a, b);
  }

 private:
  std::string suffix_;
};

// The blob file goes aside first; when the data file then cannot follow, the blob file
// comes back, and the table is as it was.
TEST_F(Rebuild, ADataFileThatCannotBeMovedAsideBringsTheBlobFileBack) {
  TSVFieldList fields;
  TSVIndexList indexes;
  table_test::AddField(fields, "Id", 'I');
  table_test::AddField(fields, "Notes", 'M');
  indexes.AddIndex(true, 0, "", {0});
  const std::string definition = tables_ / "notes.svi";
  TMiscFileOps::CreateTable(definition, fields, indexes);
  WriteBytes(DataPath(definition), std::vector<std::uint8_t>(24, 1));
  const Files before = Snapshot();

  FailingRenames failing(".svd");
  SetFileSystem(&failing);
  const Outcome out = RebuildTable(definition);
  SetFileSystem(nullptr);
  EXPECT_EQ(out.Status, -1);
  EXPECT_EQ(out.Good, -1);
  Files after = Snapshot();
  after.erase((std::filesystem::path(work_.Path()) / "test.txt").string());
  EXPECT_EQ(records_test::Differences(before, after), "");
}

// A reload that cannot write the new files fails, whatever the delete flag says, and
// keeps the old data: in the temporary and back under the table's name, so that the
// table is refused until a rebuild that can write takes every record.
TEST_F(Rebuild, AReloadThatFailsKeepsTheOldDataForTheNextRebuild) {
  PeopleTable table(tables_);
  for (int id = 1; id <= 25; ++id) ASSERT_EQ(table.Insert({id, NameOf(id), id}), "");
  table.Close();
  const std::string definition = table.DefinitionPath();
  const std::vector<std::uint8_t> oldData = ReadBytes(DataPath(definition));

  sv_test::FailingWrites failing;
  failing.ArmFrom({".svd"}, 12);
  SetFileSystem(&failing);
  const Outcome failed = RebuildTable(definition, /*deleteTemporaries=*/true);
  SetFileSystem(nullptr);
  EXPECT_LT(failed.Status, 0);
  EXPECT_EQ(ReadBytes("__temp.svd"), oldData);
  EXPECT_EQ(ReadBytes(DataPath(definition)), oldData);
  const sv_shortstr path = Text(definition);
  EXPECT_LT(DLL_OpenTable(table.Handle(), &path, 34), 0);

  const Outcome out = RebuildTable(definition);
  ASSERT_GT(out.Status, 0);
  EXPECT_EQ(out.Good, 25);
  table.Open();
  EXPECT_EQ(table.RangeIds().size(), 25u);
}

// A file system that fails read number `k` (counted from 0) of the files whose names end
// in `suffix`, once, as a disk error would; everything else goes to the POSIX one.
class FailingRead final : public sv_test::ForwardingFileSystem {
 public:
  FailingRead(std::string suffix, int k) : suffix_(std::move(suffix)), k_(k) {}
  bool Fired() const { return fired_; }

  std::unique_ptr<IFile> Open(const std::string& path, FileOpenMode mode) override {
    return std::make_unique<File>(*this, PosixFileSystem().Open(path, mode));
  }

 private:
  void Strike(const std::string& path) {
    if (path.size() < suffix_.size() ||
        path.compare(path.size() - suffix_.size(), std::string::npos, suffix_) != 0 ||
        seen_++ != k_) {
      return;
    }
    fired_ = true;
    throw EInOutError("input/output error", 5);
  }

  class File final : public sv_test::ForwardingFile {
   public:
    File(FailingRead& fs, std::unique_ptr<IFile> real)
        : ForwardingFile(std::move(real)), fs_(fs) {}
    void ReadAt(std::int64_t o, void* b, std::size_t n) override {
      fs_.Strike(Path());
      Real().ReadAt(o, b, n);
    }
    std::size_t ReadSomeAt(std::int64_t o, void* b, std::size_t n) override {
      fs_.Strike(Path());
      return Real().ReadSomeAt(o, b, n);
    }

   private:
    FailingRead& fs_;
  };

  std::string suffix_;
  int k_;
  int seen_ = 0;
  bool fired_ = false;
};

// A read of the old blob file that fails during the reload is the disk's fault, not the
// record's: the rebuild fails and keeps the old files instead of dropping the record, so
// the next rebuild takes every record with its blobs.
TEST_F(Rebuild, AnOldBlobFileThatCannotBeReadStopsTheReloadAndKeepsEveryRecord) {
  // Read 0 is the header at open; each blob is then read in one call: 1 is the first
  // blob, 4 lies further on.
  for (const int k : {1, 4}) {
    SCOPED_TRACE(k);
    TempDir dir;
    const std::string definition = dir / "notes.svi";
    NotesTable table(definition);
    ASSERT_GT(table.Open(), 0);
    std::map<std::int32_t, std::vector<std::uint8_t>> memos;
    for (std::int32_t id = 1; id <= 5; ++id) {
      memos[id] = blob_test::Pattern(700 * static_cast<std::size_t>(id), id);
      table.Insert(id, memos[id], {});
    }
    table.Close();
    const std::vector<std::uint8_t> oldData = ReadBytes(DataPath(definition));
    const std::vector<std::uint8_t> oldBlobs = ReadBytes(ChangeFileExt(definition, ".blb"));

    FailingRead failing("__temp.blb", k);
    SetFileSystem(&failing);
    const Outcome failed = RebuildTable(definition, /*deleteTemporaries=*/true);
    SetFileSystem(nullptr);
    ASSERT_TRUE(failing.Fired());
    EXPECT_LT(failed.Status, 0);
    EXPECT_EQ(ReadBytes("__temp.blb"), oldBlobs);
    EXPECT_EQ(ReadBytes(ChangeFileExt(definition, ".blb")), oldBlobs);
    EXPECT_EQ(ReadBytes(DataPath(definition)), oldData);

    const Outcome out = RebuildTable(definition);
    ASSERT_GT(out.Status, 0);
    EXPECT_EQ(out.Good, 5);
    EXPECT_EQ(out.Bad, 0);
    ASSERT_GT(table.Open(), 0);
    for (const auto& [id, memo] : memos) EXPECT_EQ(table.Find(id).Data[1], memo) << id;
    table.Close();
  }
}

// A rebuild whose process was killed after moving the files aside leaves the only full
// copy of the old files in the temporaries and fresh, partly filled files under the
// table's names; the next rebuild must refuse rather than delete the temporaries. After
// a failure that the rebuild reported, the old files are back under the table's names,
// so the temporaries are copies and the next rebuild goes ahead, as it does when the
// trace shows no moved files or a finished rebuild.
TEST_F(Rebuild, TemporariesThatAKilledRebuildLeftAsTheOnlyCopyAreKept) {
  // The table's file set against its temporary: the same, or cut to none or two records
  // (of the data file; a blob file is cut to half).
  enum class Left { Same, Empty, Two };
  struct Case {
    const char* name;
    bool blobs;
    Left data;
    Left blob;  // for the table with blobs
    std::vector<std::string> trace;
    bool refused;
  };
  const std::vector<std::string> created = {"1-", "1-", "1", "1"};
  const std::vector<std::string> opened = {"1-", "1-", "1", "1", "new OK"};
  const std::vector<std::string> reloading = {"1-", "1-", "1", "1", "new OK", "Open OK",
                                              "Rec size=17"};
  const std::vector<Case> cases = {
      {"killed while the fresh files were created", false, Left::Empty, Left::Same, created,
       true},
      {"killed during the reload", false, Left::Two, Left::Same, opened, true},
      {"killed during the reload of a table with blobs", true, Left::Two, Left::Two,
       reloading, true},
      {"killed with the records reloaded but not their blobs", true, Left::Same, Left::Two,
       reloading, true},
      {"the old files put back after a reported failure", false, Left::Same, Left::Same,
       opened, false},
      {"the old files and blobs put back after a reported failure", true, Left::Same,
       Left::Same, reloading, false},
      {"a rebuild that stopped before moving anything", false, Left::Two, Left::Same,
       {"1-", "1-"}, false},
      // A trace that is there but empty tells nothing about the last run.
      {"killed while its trace file was being made", false, Left::Two, Left::Same, {}, true},
      {"a finished rebuild", false, Left::Two, Left::Same,
       {"1-", "1-", "1", "1", "new OK", "Open OK", "Rec size=17", "rebuild OK"}, false},
  };
  auto leave = [](const std::string& path, const std::vector<std::uint8_t>& full, Left left,
                  std::size_t two) {
    std::vector<std::uint8_t> bytes = full;
    if (left != Left::Same) bytes.resize(left == Left::Empty ? 0 : two);
    WriteBytes(path, bytes);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tables, work;
    std::filesystem::current_path(work.Path());
    // Six people, or three notes with memos of several blocks.
    std::string definition;
    std::size_t recordSize = 0;
    if (c.blobs) {
      definition = tables / "notes.svi";
      NotesTable notes(definition);
      ASSERT_GT(notes.Open(), 0);
      for (std::int32_t id = 1; id <= 3; ++id) {
        notes.Insert(id, blob_test::Pattern(900 * static_cast<std::size_t>(id), id), {});
      }
      recordSize = static_cast<std::size_t>(notes.RecordSize());
      notes.Close();
    } else {
      PeopleTable people(tables);
      for (int id = 1; id <= 6; ++id) ASSERT_EQ(people.Insert({id, NameOf(id), id}), "");
      people.Close();
      definition = people.DefinitionPath();
      recordSize = static_cast<std::size_t>(people.RecordSize());
    }
    const std::string blobPath = ChangeFileExt(definition, ".blb");
    const std::vector<std::uint8_t> data = ReadBytes(DataPath(definition));
    WriteBytes("__temp.svd", data);
    leave(DataPath(definition), data, c.data, 2 * recordSize);
    if (c.blobs) {
      const std::vector<std::uint8_t> blobs = ReadBytes(blobPath);
      WriteBytes("__temp.blb", blobs);
      leave(blobPath, blobs, c.blob, blobs.size() / 2);
    }
    std::string trace;
    for (const std::string& line : c.trace) trace += line + "\r\n";
    WriteBytes("test.txt", std::vector<std::uint8_t>(trace.begin(), trace.end()));
    const Files before = Contents({&tables, &work});

    const Outcome out = RebuildTable(definition, /*deleteTemporaries=*/false);
    if (c.refused) {
      EXPECT_EQ(out.Status, -1);
      EXPECT_EQ(out.Good, -1);
      EXPECT_EQ(out.Bad, -1);
      EXPECT_EQ(records_test::Differences(before, Contents({&tables, &work})), "");
    } else {
      EXPECT_GT(out.Status, 0);
      EXPECT_EQ(out.Good, c.blobs ? 3 : c.data == Left::Two ? 2 : 6);
      EXPECT_EQ(out.Bad, 0);
      const std::vector<std::string> lines = TraceLines();
      EXPECT_EQ(lines.empty() ? "" : lines.back(), "rebuild OK");
    }
    std::filesystem::current_path(work_.Path());
  }
}

}  // namespace

namespace {

// The records of a table whose field 0 is an Int: the ids 1 to `count` in record order.
std::vector<indextest::Image> IdRecords(const indextest::Version2Table& old, std::int32_t count) {
  std::vector<indextest::Image> records;
  for (std::int32_t id = 1; id <= count; ++id) {
    indextest::Image im = old.EmptyImage();
    indextest::SetInt(old.Def(), im, 0, id);
    records.push_back(im);
  }
  return records;
}

// A walk of index 0 of the table at `definition`, opened in `mode`: the Int ids of field 0
// it read, in key order, from the first record (forward) or from the last, and the text
// of the failure that stopped it, the open's or a move's ("" for a whole walk).
std::pair<std::vector<std::int32_t>, std::string> WalkIds(const std::string& definition, int mode,
                                                         const indextest::TableDef& def, bool forward) {
  TSVSndvlDB table;
  std::vector<std::int32_t> ids;
  if (table.Open(ShortString255::Cut(definition), mode) <= 0) {
    return {ids, std::string(table.LastError.View())};
  }
  std::string failure;
  try {
    for (forward ? table.First() : table.Last();
         !(forward ? table.Position().Eof : table.Position().Bof);
         forward ? table.Next() : table.Prior()) {
      std::int32_t id = 0;
      std::memcpy(&id, table.CurrentRecordBuffer() + def.fields[0].Offset, 4);
      ids.push_back(id);
    }
  } catch (const ESndvlDBError&) {
    failure = table.LastError.View();
  }
  table.Close();
  if (!forward) std::reverse(ids.begin(), ids.end());
  return {ids, failure};
}

// Opens the table, switches on a filter that passes every record and gives the visible
// records' count, or the kept text of the open or the scan that failed.
std::string FilteredCountOrFailure(const std::string& definition) {
  TSVSndvlDB table;
  if (table.Open(ShortString255::Cut(definition), 34) <= 0) return std::string(table.LastError.View());
  TRecordFilterProc passAll;
  passAll.Code = [](void*, const std::uint8_t*) -> std::uint8_t { return 1; };
  std::string result;
  try {
    table.View().SetFilterProcs(TRecordFilterProc{}, passAll);
    table.View().SetFilterStatus(false, true);
    table.View().SetFiltered(true);
    result = std::to_string(table.View().VisibleRangeCount());
  } catch (const ESndvlDBError&) {
    result = table.LastError.View();
  }
  table.Close();
  return result;
}

}  // namespace

// The old index format keeps no keys, so a key changed in the data file shows only in the
// order of what a walk reads: the step that meets it fails and asks for a rebuild, in
// both directions; the rebuild (to the current format) walks whole.
TEST_F(Rebuild, AVersion2TableWhoseDataChangedFailsItsWalksUntilRebuilt) {
  using namespace indextest;
  const std::string definition = tables_ / "oldorder.svi";
  Version2Table old(definition, {{'I'}}, {{0}});
  const TableDef& def = old.Def();
  const std::vector<Image> records = IdRecords(old, 10);
  old.Write(records, 0, -1, 0);
  // Record 3 (id 4) now holds 100: the index still lists it between 3 and 5.
  std::vector<std::uint8_t> data = table_test::ReadBytes(ChangeFileExt(definition, ".svd"));
  const std::int32_t changed = 100;
  std::memcpy(data.data() + 3 * records[0].size() + static_cast<std::size_t>(def.fields[0].Offset),
              &changed, 4);
  table_test::WriteBytes(ChangeFileExt(definition, ".svd"), data);

  const auto walk = [&](bool forward) { return WalkIds(definition, 64, def, forward); };
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forwards" : "backwards");
    EXPECT_EQ(walk(forward).second,
              "Index 0 does not match the data file at record " + std::string(forward ? "4" : "3") +
                  ". Sandrovel may be corrupted - suggest rebuild.");
  }

  ASSERT_GT(RebuildTable(definition).Status, 0);
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "rebuilt, forwards" : "rebuilt, backwards");
    const auto [ids, failure] = walk(forward);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 5, 6, 7, 8, 9, 10, 100}));
  }
}

// An old-format entry that repeats the index's last (first) record in place of another,
// where the order still rises (falls) around it, used to end a forward (backward) walk
// there as if the range were done, and a search for that record could land on it: the
// records between were silently missing. The open (whose first move meets it) or every
// walk must fail instead and ask for a rebuild, whichever end the walk starts from; the
// rebuild walks whole again.
TEST_F(Rebuild, AVersion2IndexThatRepeatsItsFirstOrLastRecordFailsItsWalksUntilRebuilt) {
  using namespace indextest;
  struct Case {
    const char* name;
    int ordinal;               // the 1-based entry of index 0 that is overwritten
    std::int32_t repeated;     // the record it names instead of its own
  };
  const Case cases[] = {
      {"last record repeated before its place", 7, 9},
      {"first record repeated after its place", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string definition = tables_ / (std::string("repeat") + std::to_string(c.ordinal) + ".svi");
    Version2Table old(definition, {{'I'}}, {{0}});
    const TableDef& def = old.Def();
    old.Write(IdRecords(old, 10), 0, -1, 11);  // data pages of seven entries, from page 2 on
    const std::string pages = TSandrovelIndex::PageFileName(definition, 0);
    std::vector<std::uint8_t> bytes = table_test::ReadBytes(pages);
    const std::size_t at = 32 * (2 + (c.ordinal - 1) / 7) + 4 * (1 + (c.ordinal - 1) % 7);
    std::memcpy(bytes.data() + at, &c.repeated, 4);
    table_test::WriteBytes(pages, bytes);

    // The open (whose first move may meet the damage) or a move may fail.
    const auto walk = [&](bool forward) { return WalkIds(definition, 34, def, forward); };
    const std::string expected = "Index 0 does not match the data file at record " +
                                 std::to_string(c.repeated) + ". Sandrovel may be corrupted - suggest rebuild.";
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(forward ? "forwards" : "backwards");
      const auto [ids, failure] = walk(forward);
      EXPECT_EQ(failure, expected) << testing::PrintToString(ids);
    }
    // Switching a filter on walks the index too: it fails the same way instead of
    // counting the records before the repeated entry only.
    EXPECT_EQ(FilteredCountOrFailure(definition), expected);

    ASSERT_GT(RebuildTable(definition).Status, 0);
    EXPECT_EQ(FilteredCountOrFailure(definition), "10");
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(forward ? "rebuilt, forwards" : "rebuilt, backwards");
      const auto [ids, failure] = walk(forward);
      EXPECT_EQ(failure, "");
      EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    }
  }
}
