// Operations on the file set of a closed table: rename, copy, delete and re-create
// empty, what they refuse, and how they find the members of a set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/FileOps.h"
#include "engine/Sndvldb.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

// The fixture's two indexes supply the .ma and .mb pairs. In each pair the 1 file is the page file
// and the 2 file the second level, as the empty images expected after a re-create show.
const char* const kMembers[] = {".svi", ".svd", ".ma1", ".ma2", ".mb1", ".mb2"};

// Every file in the folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Folder(const TempDir& dir) {
  // Keys are bare file names without the folder, so the contents of two different folders compare
  // equal when names and bytes match.
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return files;
}

// A table "t" of two fields and two indexes, with two live records inserted.
class FileSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSVFieldList fields;
    AddField(fields, "Id", 'I');
    AddField(fields, "Name", 'S', 10);
    TSVIndexList indexes;
    indexes.AddIndex(true, 0, "", {0});
    indexes.AddIndex(true, 0, "ByName", {1});
    TMiscFileOps::CreateTable(T(), fields, indexes);
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(T()), 34), 0);
    // Each image is zeroed, then gets 1 in its first two bytes, the Id in the four bytes from
    // offset 4 and a letter at offset 8: id 1 stores 'B', id 2 stores 'C'.
    for (const std::int32_t id : {1, 2}) {
      std::uint8_t* record = table.CurrentRecordBuffer();
      std::memset(record, 0, static_cast<std::size_t>(table.RecordSize()));
      record[0] = record[1] = 1;
      std::memcpy(record + 4, &id, 4);
      record[8] = static_cast<std::uint8_t>('A' + id);
      table.PostNewRecord();
    }
    // The table must be closed here, because an open holder makes rename, delete and re-create
    // refuse with -1.
    table.Close();
  }
  std::string T() const { return dir / "t.svi"; }
  std::string U() const { return dir / "u.svi"; }
  // The files of set `base` as they are now.
  std::map<std::string, std::vector<std::uint8_t>> Set(const std::string& base) {
    // Keyed by extension alone, so the set of "t" can be compared directly with the set of "u". A
    // member that does not exist gets no entry, so the size tells how many are there.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const char* ext : kMembers) {
      if (Exists(dir / (base + ext))) files[ext] = ReadBytes(dir / (base + ext));
    }
    return files;
  }

  TempDir dir;
};

TEST_F(FileSetTest, RenameMovesEveryMemberOfTheSet) {
  const auto before = Set("t");
  ASSERT_EQ(before.size(), 6u);
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), dir / "u.txt", 0), 1);  // extension replaced
  EXPECT_TRUE(Set("t").empty());
  EXPECT_EQ(Set("u"), before);
  TSVSndvlDB table;
  EXPECT_GT(table.Open(S(U()), 34), 0);
  table.Close();
}

TEST_F(FileSetTest, CopyLeavesTheSourceAndNeverOverwrites) {
  const auto before = Set("t");
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), U(), 2), 1);
  EXPECT_EQ(Set("t"), before);
  EXPECT_EQ(Set("u"), before);

  // The first copy left both sets identical, so an overwrite would go unnoticed. Three odd bytes
  // in u.svd make it visible in the folder comparison below.
  WriteBytes(dir / "u.svd", {1, 2, 3});
  const auto folder = Folder(dir);
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), U(), 2), -1);
  EXPECT_EQ(Folder(dir), folder);
}

TEST_F(FileSetTest, DeleteRemovesEveryMemberOfTheSet) {
  // This file shares an extension with the set but not its base name, so it must survive the
  // delete.
  WriteBytes(dir / "other.svd", {7});
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), "", 1), 1);
  EXPECT_TRUE(Set("t").empty());
  EXPECT_TRUE(Exists(dir / "other.svd"));
  // With the set gone, a second delete finds nothing to work on and is refused.
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), "", 1), -1);
}

TEST_F(FileSetTest, RecreateEmptiesDataAndIndexesAndKeepsTheDefinition) {
  const auto definition = ReadBytes(T());
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), "", 3), 1);
  EXPECT_EQ(ReadBytes(T()), definition);
  // An emptied data file has no bytes at all, while the emptied index files hold fixed images, one
  // for page files and another for second-level files.
  EXPECT_EQ(ReadBytes(dir / "t.svd").size(), 0u);
  for (const char* ext : {".ma1", ".mb1"})
    EXPECT_EQ(ReadBytes(dir / ("t" + std::string(ext))), EmptyPageFileImage());
  for (const char* ext : {".ma2", ".mb2"})
    EXPECT_EQ(ReadBytes(dir / ("t" + std::string(ext))), EmptySecondLevelFileImage());
  TSVSndvlDB table;
  ASSERT_GT(table.Open(S(T()), 34), 0);
  EXPECT_EQ(table.TotalRecords(), 0);
  table.Close();
}

TEST_F(FileSetTest, RefusalsChangeNothing) {
  struct Holder {
    TSVSndvlDB table;
  };
  const struct {
    const char* name;
    int op;
    // A name inside the case's own folder; when it is empty, the operation gets an empty second
    // path.
    std::string second;
    int holdMode;  // 0: nobody holds the table; else the mode another opener holds it in
    // May be null, when the copied table needs no change before the operation.
    std::function<void(const TempDir&)> prepare;
  } cases[] = {
      {"rename onto an existing data file", 0, "u.svi", 0,
       [](const TempDir& d) { WriteBytes(d / "u.svd", {9}); }},
      {"rename onto an existing index file, other case", 0, "u.svi", 0,
       [](const TempDir& d) { WriteBytes(d / "u.MB2", {9}); }},
      {"rename onto itself", 0, "t.svi", 0, nullptr},
      {"rename while held for writing", 0, "u.svi", 34, nullptr},
      {"rename while held for reading", 0, "u.svi", 64, nullptr},
      {"delete while held for reading", 1, "", 64, nullptr},
      {"re-create while held for writing", 3, "", 34, nullptr},
      {"create over an existing set", 4, "", 0, nullptr},
      {"unknown operation 7", 7, "u.svi", 0, nullptr},
      {"operation -2", -2, "u.svi", 0, nullptr},
      {"missing definition", 1, "", 0,
       [](const TempDir& d) { std::filesystem::rename(d / "t.svi", d / "x.svi"); }},
      {"missing page file", 1, "", 0,
       [](const TempDir& d) { std::filesystem::remove(d / "t.mb1"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    // Every case runs on a fresh copy of the fixture's folder, so files added or removed for one
    // case cannot affect the next.
    for (const auto& [name, bytes] : Folder(dir)) WriteBytes(d / name, bytes);
    if (c.prepare) c.prepare(d);
    // Declared after the folder, so it is destroyed first, even when a failed assertion leaves the
    // test early.
    Holder holder;
    if (c.holdMode != 0) {
      ASSERT_GT(holder.table.Open(S(d / "t.svi"), c.holdMode), 0);
    }
    // Taken after the preparation and the holder's open, so that whatever those changed is not
    // blamed on the refused operation.
    const auto before = Folder(d);
    EXPECT_EQ(TMiscFileOps::TableUtils(d / "t.svi", c.second.empty() ? "" : d / c.second, c.op),
              -1);
    EXPECT_EQ(Folder(d), before);
    if (c.holdMode != 0) holder.table.Close();
  }
}

// An operation whose working pass fails part-way takes back what it did: the folder
// is as it was and the table opens with its records.
TEST_F(FileSetTest, AWorkingPassThatFailsPartWayLeavesEveryFileAsItWas) {
  using sv_test::FaultyFileSystem;
  const struct {
    const char* name;
    int op;
    FaultyFileSystem::Op fails;
    int back;  // the failing operation of that kind, counted back from the last one
  } cases[] = {
      // Six members: .svi, .svd, .ma1, .ma2, .mb1, .mb2 (re-create leaves out the .svi;
      // the empty data file takes no write).
      {"rename, the fourth member", 0, FaultyFileSystem::Op::Rename, 2},
      {"delete, moving the last member aside", 1, FaultyFileSystem::Op::Rename, 0},
      {"copy, the third member", 2, FaultyFileSystem::Op::Rename, 3},
      {"re-create, moving the second member aside", 3, FaultyFileSystem::Op::Rename, 3},
      {"re-create, writing the third empty index file", 3, FaultyFileSystem::Op::Write, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    for (const auto& [name, bytes] : Folder(dir)) WriteBytes(d / name, bytes);
    const auto before = Folder(d);
    FaultyFileSystem faulty;
    {
      sv_test::ScopedFileSystem installed(faulty);
      // A first run without a fault must succeed; it counts how often each kind of file operation
      // happens.
      faulty.Count();
      EXPECT_EQ(TMiscFileOps::TableUtils(d / "t.svi", d / "u.svi", c.op), 1);
    }
    // Turns the distance from the end into a zero-based position. If the rename case saw six
    // renames, back 2 gives 6 - 1 - 2 = 3, the fourth member.
    const int k = faulty.Seen(c.fails) - 1 - c.back;
    ASSERT_GE(k, 0);
    // Undoes the counting run: the original files are written back and those it added are removed,
    // so the failing run starts from the same folder and reaches the same k-th operation.
    for (const auto& [name, bytes] : before) WriteBytes(d / name, bytes);
    // Folder returns a snapshot, so removing files inside the loop does not disturb the iteration.
    for (const auto& [name, bytes] : Folder(d)) {
      if (before.count(name) == 0) std::filesystem::remove(d / name);
    }
    {
      sv_test::ScopedFileSystem installed(faulty);
      faulty.Arm(c.fails, k, FaultyFileSystem::Fault::Eio);
      EXPECT_EQ(TMiscFileOps::TableUtils(d / "t.svi", d / "u.svi", c.op), -1);
      // Without this check, a -1 returned for some other reason would pass as a successful
      // take-back.
      EXPECT_TRUE(faulty.Fired());
    }
    EXPECT_EQ(Folder(d), before);
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(d / "t.svi"), 34), 0);
    EXPECT_EQ(table.TotalRecords(), 2);
    table.Close();
  }
}

TEST_F(FileSetTest, CopyIsAllowedWhileAWriterHoldsTheTable) {
  TSVSndvlDB writer;
  // Mode 34 is the same hold that makes rename and re-create refuse in RefusalsChangeNothing; copy
  // accepts it.
  ASSERT_GT(writer.Open(S(T()), 34), 0);
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), U(), 2), 1);
  writer.Close();
  EXPECT_EQ(Set("u").size(), 6u);
}

TEST_F(FileSetTest, MembersAreFoundWhateverTheirCaseAndCreatedInLowerCase) {
  // Only two members change case, so the set has mixed names and each member must be found on its
  // own.
  std::filesystem::rename(dir / "t.svd", dir / "t.SVD");
  std::filesystem::rename(dir / "t.mb2", dir / "t.MB2");
  // Read before the rename, since the file is gone under this name afterwards.
  const auto data = ReadBytes(dir / "t.SVD");
  EXPECT_EQ(TMiscFileOps::TableUtils(T(), U(), 0), 1);
  EXPECT_FALSE(Exists(dir / "t.SVD"));
  EXPECT_FALSE(Exists(dir / "t.MB2"));
  EXPECT_EQ(ReadBytes(dir / "u.svd"), data);
  EXPECT_TRUE(Exists(dir / "u.mb2"));
}

TEST(FileSetOperation, CheckPassVisitsOnlyTheMembersThatTakePart) {
  TempDir dir;
  OneIntTable design;
  // The operation numbers passed below match those of TableUtils: 1 deletes and 4 creates.
  TMiscFileOps::CreateTable(dir / "t.svi", design.Fields, design.Indexes);
  // Without the data and index files only the definition file takes part.
  EXPECT_EQ(TMiscFileOps::FileSetOperation(1, 1, 8, true, true, false, true, false, "",
                                           dir / "t.svi"),
            1);
  // The blob file takes part with the data file only, and there is none.
  EXPECT_EQ(TMiscFileOps::FileSetOperation(1, 1, 8, true, true, false, false, true, "",
                                           dir / "t.svi"),
            -1);
  // Create: every member must be missing; operations 3 and 4 never touch the definition.
  EXPECT_EQ(TMiscFileOps::FileSetOperation(4, 1, 8, false, true, true, true, true, "",
                                           dir / "n.svi"),
            1);
  // Same call as the one before except for the fifth argument, now false. After both, the data and
  // index files exist but n.svi does not.
  EXPECT_EQ(TMiscFileOps::FileSetOperation(4, 1, 8, false, false, true, true, true, "",
                                           dir / "n.svi"),
            1);
  EXPECT_FALSE(Exists(dir / "n.svi"));
  EXPECT_EQ(ReadBytes(dir / "n.ma1"), EmptyPageFileImage());
  EXPECT_EQ(ReadBytes(dir / "n.svd").size(), 0u);
}

}  // namespace
