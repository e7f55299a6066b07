// A table the library refuses to open, seen through its C interface (libSandrovel.so):
// for every kind of damage or hindrance the open refuses, DLL_InternalStatus then gives a
// text that says what is wrong and where, once, and never a text left over from an
// earlier failure, neither the handle's own nor the process's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/include/sandrovel.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ShortText.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

namespace {

using sv_test::Str;
using sv_test::Text;

std::string KeptError(std::int32_t h) {
  sv_shortstr text{};
  DLL_InternalStatus(&text, h, 1);
  return Str(text);
}

// A table "t.svi" of an integer key Id, a string Name and a memo Notes, made and filled
// through the library: records with the ids 1 to `records`, of which the ids above
// `kept` are deleted again, then closed.
class DamagedTable {
 public:
  DamagedTable(int records, int kept) {
    sv_test::TableDesign design;
    design.Field("Id", 'I').Field("Name", 'S', 10).Field("Notes", 'M').Index("", {0});
    EXPECT_EQ(sv_test::CreateTable(Path(), design), "");
    const std::int32_t h = DLL_Connect(1);
    const sv_shortstr path = Text(Path());
    EXPECT_GT(DLL_OpenTable(h, &path, 34), 0);
    std::int32_t size = 0;
    char letter = 0;
    DLL_FieldInfo(h, 0, &idOffset_, &size, &letter);
    recordSize_ = DLL_RecordSize(h);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(recordSize_));
    for (std::int32_t id = 1; id <= records; ++id) {
      DLL_InitNewRecord(h, image.data());
      image[0] = 1;
      std::memcpy(image.data() + idOffset_, &id, 4);
      DLL_MoveToDB(h, image.data());
      DLL_PostNewRecord(h);
    }
    for (std::int32_t id = records; id > kept; --id) {
      DLL_Last(h);
      DLL_DeleteRecord(h);
    }
    for (DLL_First(h); !DLL_EOF(h); DLL_Next(h)) records_.push_back(DLL_GetCurrentBookMarkData(h));
    EXPECT_EQ(sv_test::CallError(), "");
    DLL_CloseTable(h);
    DLL_Disconnect(h);
  }

  std::string Path() const { return dir_ / "t.svi"; }
  std::string File(const char* name) const { return dir_ / name; }
  // The record number of the record with the Id `id`.
  std::int32_t RecordOf(int id) const { return records_.at(static_cast<std::size_t>(id - 1)); }
  // Writes 255, the mark of an empty record, into byte 0 of record `record`.
  void MarkEmpty(std::int32_t record) const {
    std::vector<std::uint8_t> bytes = sv_test::ReadBytes(File("t.svd"));
    bytes.at(static_cast<std::size_t>(record) * static_cast<std::size_t>(recordSize_)) = 255;
    sv_test::WriteBytes(File("t.svd"), bytes);
  }

 private:
  sv_test::TempDir dir_{"svrefuse"};
  std::int32_t idOffset_ = 0;
  std::int32_t recordSize_ = 0;
  std::vector<std::int32_t> records_;  // by Id
};

// Leaves texts unread on handle h ("Table is not open") and in the process (a table on a
// handle of its own whose data file grew behind it), as a program that did not ask after
// earlier failures would.
class StaleTexts {
 public:
  explicit StaleTexts(std::int32_t h) : other_(DLL_Connect(2)) {
    DLL_FieldCount(h);
    EXPECT_TRUE(sv_last_call_failed());
    const sv_shortstr path = Text(table_.Path());
    EXPECT_GT(DLL_OpenTable(other_, &path, 64), 0);
    std::ofstream(table_.File("t.svd"), std::ios::binary | std::ios::app) << std::string(100000, 'x');
    sv_shortstr line{};
    DLL_InternalStatus(&line, other_, 0);
    EXPECT_TRUE(sv_last_call_failed());
  }
  ~StaleTexts() {
    DLL_CloseTable(other_);
    DLL_Disconnect(other_);
  }
  static bool IsStale(const std::string& text) {
    return text == "Table is not open" || text.find("changed size") != std::string::npos;
  }

 private:
  DamagedTable table_{3, 3};
  std::int32_t other_;
};

struct RefusalCase {
  const char* name;
  int records;  // the table made for the case (see DamagedTable)
  int kept;
  std::function<void(const DamagedTable&)> damage;
  int status;  // of a read-write open
  std::vector<std::string> says;  // parts of the text kept for it
};

std::vector<RefusalCase> RefusalCases() {
  auto remove = [](const char* name) {
    return [name](const DamagedTable& t) { std::filesystem::remove(t.File(name)); };
  };
  return {
      {"no definition file", 3, 3, remove("t.svi"), -1, {"t.svi", "does not exist"}},
      {"a definition claiming 77 fields", 3, 3,
       [](const DamagedTable& t) {
         std::vector<std::uint8_t> bytes = sv_test::ReadBytes(t.File("t.svi"));
         bytes.at(320) = 77;
         sv_test::WriteBytes(t.File("t.svi"), bytes);
       },
       -2, {"Number of fields in table exceeds maximum"}},
      {"no data file", 3, 3, remove("t.svd"), -3, {"t.svd", "does not exist"}},
      {"no page file of the primary index", 3, 3, remove("t.ma1"), -4, {"t.ma1", "cannot be opened"}},
      {"no blob file", 3, 3, remove("t.blb"), -5, {"t.blb"}},
      // More than 20 empty records: the compaction at a read-write open finds a record
      // marked empty that index 0 still holds.
      {"a live record marked empty, compaction due", 40, 15,
       [](const DamagedTable& t) { t.MarkEmpty(t.RecordOf(7)); }, -6,
       {"t.svd", "does not match index 0", "marked empty", "suggest rebuild"}},
      // Few empty records: no compaction, and the first record of index 0 cannot be read.
      {"the first record marked empty", 5, 5, [](const DamagedTable& t) { t.MarkEmpty(t.RecordOf(1)); },
       -6, {"Read of empty record"}},
  };
}

TEST(EngineOpenRefusal, EveryRefusedOpenKeepsItsOwnReasonOnce) {
  for (const RefusalCase& c : RefusalCases()) {
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (stale ? ", earlier texts left unread" : ""));
      const DamagedTable table(c.records, c.kept);
      c.damage(table);
      const std::int32_t h = DLL_Connect(1);
      std::unique_ptr<StaleTexts> earlier;
      if (stale) earlier = std::make_unique<StaleTexts>(h);
      const sv_shortstr path = Text(table.Path());
      EXPECT_EQ(DLL_OpenTable(h, &path, 34), c.status);
      EXPECT_FALSE(sv_last_call_failed());
      EXPECT_EQ(DLL_CheckOpen(h), 0);
      const std::string kept = KeptError(h);
      for (const std::string& part : c.says) EXPECT_NE(kept.find(part), std::string::npos) << kept;
      EXPECT_FALSE(StaleTexts::IsStale(kept)) << kept;
      if (stale) {
        // The process's text of the other handle's failure stays for whoever asks next,
        // unless a failure of the data file inside the open took its place.
        const std::string next = KeptError(h);
        EXPECT_TRUE(next.empty() || next.find("changed size") != std::string::npos) << next;
      }
      EXPECT_EQ(KeptError(h), "") << "the reason is delivered once";
      earlier.reset();
      DLL_Disconnect(h);
    }
  }
}

// The table of the report: one live record marked empty. The read-write open refuses it
// with the reason; a read-only open, which compacts nothing, opens it and its walk meets
// the damaged record; the rebuild repairs the table, which then opens for writing.
TEST(EngineOpenRefusal, ALiveRecordMarkedEmptyIsNamedAndTheRebuildRepairsIt) {
  const DamagedTable table(40, 15);
  table.MarkEmpty(table.RecordOf(7));
  const std::int32_t h = DLL_Connect(1);
  const sv_shortstr path = Text(table.Path());
  EXPECT_EQ(DLL_OpenTable(h, &path, 34), -6);
  const std::string kept = KeptError(h);
  EXPECT_NE(kept.find("record " + std::to_string(table.RecordOf(7)) + " is marked empty"), std::string::npos)
      << kept;

  ASSERT_GT(DLL_OpenTable(h, &path, 64), 0);
  for (DLL_First(h); !sv_last_call_failed() && !DLL_EOF(h);) DLL_Next(h);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_NE(KeptError(h).find("Read of empty record"), std::string::npos);
  DLL_CloseTable(h);

  std::int32_t good = 0;
  std::int32_t bad = 0;
  {
    const sv_test::ScopedCurrentDir here(std::filesystem::path(table.Path()).parent_path().string());
    EXPECT_GE(DLL_RebuildTable(h, &path, 1, &good, &bad), 0) << KeptError(h);
  }
  EXPECT_EQ(good, 14);
  ASSERT_GT(DLL_OpenTable(h, &path, 34), 0) << KeptError(h);
  EXPECT_EQ(DLL_TotalRecords(h), 14);
  DLL_CloseTable(h);
  DLL_Disconnect(h);
}

}  // namespace
