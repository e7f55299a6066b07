// Tables whose index or data file was damaged behind the engine: every walk of every
// index either visits exactly the live records in key order or fails with the handle's
// kept text naming the index and suggesting a rebuild; after a rebuild every walk is
// whole again.
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/records/RecordsTestSupport.h"

using namespace records_test;
using table_test::Get32;
using table_test::Put32;
using table_test::ReadBytes;
using table_test::WriteBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Page layout of a data page of the current index format: entry count, record numbers
// from byte 4, 12-byte keys from byte 1024. Ten entries fit the first data page, page 2.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kDataPage = 2 * kPage;
constexpr std::size_t RecordWord(int slot) { return kDataPage + 4 + 4 * static_cast<std::size_t>(slot); }
constexpr std::size_t KeyBytes(int slot) { return kDataPage + 1024 + 12 * static_cast<std::size_t>(slot); }

const char* const kIndexFiles[] = {"people.ma1", "people.mb1", "people.mc1"};

// Ten people; record r holds id r + 1. The three indexes order them differently.
std::vector<Row> People() {
  std::vector<Row> rows;
  for (int id = 1; id <= 10; ++id) {
    rows.push_back({id, "N" + std::to_string((id * 7) % 10) + std::to_string(id), (id * 3) % 5});
  }
  return rows;
}

// The ids of `rows` in the order of index `index` (0 Id; 1 Name, Id; 2 Age, Name, Id).
std::vector<std::int32_t> KeyOrder(std::vector<Row> rows, int index) {
  const auto key = [index](const Row& r) {
    std::vector<std::pair<int, std::string>> k;
    const auto name = std::make_pair(r.Name ? 1 : 0, r.Name.value_or(""));
    if (index == 1) k.push_back(name);
    if (index == 2) {
      k.emplace_back(r.Age ? 1 : 0, std::string(1, static_cast<char>('0' + r.Age.value_or(0))));
      k.push_back(name);
    }
    return std::make_pair(k, r.Id);
  };
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return key(a) < key(b); });
  std::vector<std::int32_t> ids;
  for (const Row& r : rows) ids.push_back(r.Id);
  return ids;
}

// A walk of one index through the exports: the ids it visits, or the failure.
struct Walk {
  std::vector<std::int32_t> Ids;
  std::string Failure;  // the failing call's text
  std::string Kept;     // the handle's kept text after it
};

class Damage : public ::testing::Test {
 protected:
  // A new folder holding the undamaged people table, closed.
  void Fresh() {
    dir = std::make_unique<TempDir>();
    PeopleTable table(*dir);
    for (const Row& row : People()) ASSERT_EQ(table.Insert(row), "") << row;
    definition = table.DefinitionPath();
    recordSize = table.RecordSize();
    for (int f = 0; f < 3; ++f) offsets[f] = table.Offset(f);
  }

  std::string File(const char* name) const { return *dir / name; }

  // Walks index `index` on a fresh read-only handle, forwards or backwards.
  Walk WalkIndex(int index, bool forward) {
    Walk walk;
    const sv_shortstr path = Text(definition);
    const std::int32_t h = DLL_Connect(1);
    const auto failed = [&] {
      if (!sv_last_call_failed()) return false;
      walk.Failure = LastCallError();
      sv_shortstr kept{};
      DLL_InternalStatus(&kept, h, 1);
      walk.Kept = Str(kept);
      return true;
    };
    Bytes image(static_cast<std::size_t>(recordSize));
    if (DLL_OpenTable(h, &path, 64) > 0 && !failed()) {
      DLL_ChangeIndex(h, index);
      if (!failed()) forward ? DLL_First(h) : DLL_Last(h);
      for (int guard = 0; guard < 100 && walk.Failure.empty() && !failed(); ++guard) {
        if (DLL_RangeEmpty(h) || (forward ? DLL_EOF(h) : DLL_BOF(h))) break;
        DLL_MoveFromDB(h, image.data());
        std::int32_t id = 0;
        std::memcpy(&id, image.data() + offsets[0], 4);
        walk.Ids.push_back(id);
        forward ? DLL_Next(h) : DLL_Prior(h);
      }
    } else {
      sv_shortstr kept{};
      DLL_InternalStatus(&kept, h, 1);
      walk.Failure = "open failed";
      walk.Kept = Str(kept);
    }
    DLL_Disconnect(h);
    if (!forward) std::reverse(walk.Ids.begin(), walk.Ids.end());
    return walk;
  }

  // Every walk of every index visits exactly `rows` in key order, or fails with a kept
  // text suggesting a rebuild (`mayFail`). Returns how many walks failed.
  int CheckWalks(const std::vector<Row>& rows, bool mayFail) {
    int failures = 0;
    for (int index = 0; index < 3; ++index) {
      for (const bool forward : {true, false}) {
        SCOPED_TRACE("index " + std::to_string(index) + (forward ? " forwards" : " backwards"));
        const Walk walk = WalkIndex(index, forward);
        if (walk.Failure.empty()) {
          EXPECT_EQ(walk.Ids, KeyOrder(rows, index));
          continue;
        }
        ++failures;
        EXPECT_TRUE(mayFail) << walk.Failure;
        EXPECT_NE(walk.Kept.find("suggest rebuild"), std::string::npos)
            << "failure: " << walk.Failure << "; kept: " << walk.Kept;
        if (walk.Failure != "open failed") {
          EXPECT_NE(walk.Kept.find("Index " + std::to_string(index)), std::string::npos) << walk.Kept;
        }
      }
    }
    return failures;
  }

  std::unique_ptr<TempDir> dir;
  std::string definition;
  int recordSize = 0;
  std::int32_t offsets[3] = {};
};

TEST_F(Damage, EveryWalkIsExactOrFailsAskingForARebuildAndTheRebuildMakesItWhole) {
  struct Case {
    std::string name;
    std::function<void(std::vector<Row>&)> damage;  // changes the files and the live rows
    bool rebuildDropsARecord = false;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 3; ++i) {
    const std::string file = kIndexFiles[i];
    cases.push_back({file + ": an entry names another record", [this, file](std::vector<Row>&) {
                       Bytes b = ReadBytes(File(file.c_str()));
                       Put32(b, RecordWord(3), Get32(b, RecordWord(7)));
                       WriteBytes(File(file.c_str()), b);
                     }});
    cases.push_back({file + ": an entry repeats the one before it", [this, file](std::vector<Row>&) {
                       Bytes b = ReadBytes(File(file.c_str()));
                       Put32(b, RecordWord(5), Get32(b, RecordWord(4)));
                       std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(KeyBytes(4)), 12,
                                   b.begin() + static_cast<std::ptrdiff_t>(KeyBytes(5)));
                       WriteBytes(File(file.c_str()), b);
                     }});
    cases.push_back({file + ": the first and last entries swapped with their keys",
                     [this, file](std::vector<Row>&) {
                       Bytes b = ReadBytes(File(file.c_str()));
                       const std::int32_t first = Get32(b, RecordWord(0));
                       Put32(b, RecordWord(0), Get32(b, RecordWord(9)));
                       Put32(b, RecordWord(9), first);
                       std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(KeyBytes(0)),
                                        b.begin() + static_cast<std::ptrdiff_t>(KeyBytes(0) + 12),
                                        b.begin() + static_cast<std::ptrdiff_t>(KeyBytes(9)));
                       WriteBytes(File(file.c_str()), b);
                     }});
    cases.push_back({file + ": the first entry names a record past the file's end",
                     [this, file](std::vector<Row>&) {
                       Bytes b = ReadBytes(File(file.c_str()));
                       Put32(b, RecordWord(0), 400);
                       WriteBytes(File(file.c_str()), b);
                     }});
  }
  const auto changeData = [this](int record, std::size_t at, const Bytes& bytes) {
    Bytes b = ReadBytes(File("people.svd"));
    std::copy(bytes.begin(), bytes.end(),
              b.begin() + static_cast<std::ptrdiff_t>(std::size_t(record) * std::size_t(recordSize) + at));
    WriteBytes(File("people.svd"), b);
  };
  cases.push_back({"data file: an id changed", [=, this](std::vector<Row>& rows) {
                     changeData(3, static_cast<std::size_t>(offsets[0]), {55, 0, 0, 0});
                     rows[3].Id = 55;
                   }});
  cases.push_back({"data file: a name changed", [=, this](std::vector<Row>& rows) {
                     changeData(6, static_cast<std::size_t>(offsets[1]), {'A'});
                     rows[6].Name->front() = 'A';
                   }});
  cases.push_back({"data file: an age changed", [=, this](std::vector<Row>& rows) {
                     changeData(8, static_cast<std::size_t>(offsets[2]), {9});
                     rows[8].Age = 9;
                   }});
  cases.push_back({"data file: a name's presence byte cleared", [=, this](std::vector<Row>& rows) {
                     changeData(4, 1, {0});
                     rows[4].Name.reset();
                   }});
  cases.push_back({"data file: a presence byte neither 0 nor 1",
                   [=, this](std::vector<Row>& rows) {
                     changeData(2, 2, {7});
                     rows.erase(rows.begin() + 2);
                   },
                   true});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    std::vector<Row> rows = People();
    c.damage(rows);
    // A record that is not a record cannot be walked as one: every walk must fail.
    const int failed = CheckWalks(rows, true);
    if (c.rebuildDropsARecord) {
      EXPECT_EQ(failed, 6);
    }
    std::int32_t good = 0, bad = 0;
    const sv_shortstr path = Text(definition);
    const std::int32_t h = DLL_Connect(1);
    {
      sv_test::ScopedCurrentDir rebuildHere(std::filesystem::path(definition).parent_path().string());
      ASSERT_GT(DLL_RebuildTable(h, &path, 1, &good, &bad), 0) << LastCallError();
    }
    DLL_Disconnect(h);
    EXPECT_EQ(bad, c.rebuildDropsARecord ? 1 : 0);
    EXPECT_EQ(CheckWalks(rows, false), 0);
  }
}

}  // namespace
