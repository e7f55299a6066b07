// The table exports as callers use them: creation from definition lists, open, the
// definition and record-buffer exports, the status line, emptying and close, and the
// texts that refused calls leave on the handle.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/DLL_Comm.h"
#include "engine/include/sandrovel.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

using sv_test::Text;

using sv_test::Str;

std::string KeptError(std::int32_t h) {
  sv_shortstr text{};
  DLL_InternalStatus(&text, h, 1);
  return Str(text);
}

class TableExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's last error is shared by every test of this process: start without
    // one left by an earlier test, since a handle with no text of its own reports it.
    SetProcessLastError("");
    h = DLL_Connect(1);
    path = Text(dir / "t.svi");
  }
  void TearDown() override { DLL_Disconnect(h); }
  std::int32_t Create() { return DLL_SVIFileOps(h, 0, &path, &design.Fields, &design.Indexes); }

  TempDir dir;
  OneIntTable design;
  std::int32_t h = 0;
  sv_shortstr path{};
};

TEST_F(TableExportsTest, CreatedTableAnswersThroughTheExports) {
  EXPECT_EQ(Create(), 2);
  ASSERT_GT(DLL_OpenTable(h, &path, 34), 0);
  EXPECT_EQ(DLL_CheckOpen(h), 1);
  EXPECT_EQ(DLL_RecordSize(h), 8);
  EXPECT_EQ(DLL_FieldCount(h), 1);
  sv_shortstr name{};
  DLL_FieldName(&name, h, 0);
  EXPECT_EQ(Str(name), "Id");
  std::int32_t offset = 0, size = 0;
  char letter = 0;
  EXPECT_EQ(DLL_FieldInfo(h, 0, &offset, &size, &letter), 'I');
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(size, 4);

  const std::uint8_t in[8] = {1, 0, 0, 0, 42, 0, 0, 0};
  std::uint8_t out[8] = {};
  DLL_MoveToDB(h, in);
  DLL_MoveFromDB(h, out);
  EXPECT_EQ(std::memcmp(in, out, 8), 0);
  DLL_SetFieldToNull(h, 0);
  DLL_MoveFromDB(h, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[4], 42);

  EXPECT_EQ(DLL_TotalRecords(h), 0);
  sv_shortstr status{};
  DLL_InternalStatus(&status, h, 0);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(Str(status), "CR -1:FS 0:CP -1INo0BOF 1:-1EOF 1:-1 Filt=0");
  DLL_EmptyTable(h);
  EXPECT_FALSE(sv_last_call_failed());
  EXPECT_EQ(DLL_CloseTable(h), 0);
  EXPECT_EQ(DLL_CheckOpen(h), 0);
  EXPECT_EQ(KeptError(h), "");
}

TEST_F(TableExportsTest, RefusedCreationKeepsItsTextOnTheHandle) {
  TSVFieldList tooWide;
  for (int i = 0; i < 77; ++i) AddField(tooWide, "F" + std::to_string(i), 'I');
  EXPECT_EQ(DLL_SVIFileOps(h, 0, &path, &tooWide, &design.Indexes), 0);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(KeptError(h), "Number of fields in table exceeds maximum");
  EXPECT_FALSE(Exists(dir / "t.svi"));

  // Creation over a table that another handle holds open.
  ASSERT_EQ(Create(), 2);
  const std::int32_t other = DLL_Connect(2);
  ASSERT_GT(DLL_OpenTable(other, &path, 0), 0);
  EXPECT_EQ(Create(), 0);
  EXPECT_EQ(KeptError(h), "Table is in use");
  DLL_CloseTable(other);
  EXPECT_EQ(Create(), 2);

  // A folder that does not exist: an input/output failure, which keeps no text.
  const sv_shortstr nowhere = Text(dir / "missing/t.svi");
  EXPECT_EQ(DLL_SVIFileOps(h, 0, &nowhere, &design.Fields, &design.Indexes), 0);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(KeptError(h), "");
}

TEST_F(TableExportsTest, SecondWriterAndMovesAreRefusedWhileATableIsOpen) {
  ASSERT_EQ(Create(), 2);
  ASSERT_GT(DLL_OpenTable(h, &path, 34), 0);
  const std::int32_t other = DLL_Connect(2);
  EXPECT_EQ(DLL_OpenTable(other, &path, 34), -1);
  EXPECT_EQ(DLL_CheckOpen(other), 0);
  const sv_shortstr second = Text(dir / "u.svi");
  EXPECT_EQ(DLL_TableUtils(0, &path, &second, 0), -1);
  EXPECT_FALSE(Exists(dir / "u.svi"));
  DLL_CloseTable(h);
  EXPECT_EQ(DLL_TableUtils(0, &path, &second, 0), 1);
  EXPECT_TRUE(Exists(dir / "u.svi"));
}

TEST_F(TableExportsTest, ReadOnlyTableRefusesEmptying) {
  ASSERT_EQ(Create(), 2);
  ASSERT_GT(DLL_OpenTable(h, &path, 0), 0);
  DLL_EmptyTable(h);
  EXPECT_TRUE(sv_last_call_failed());
  EXPECT_EQ(KeptError(h), "Table is read-only");
  EXPECT_EQ(DLL_CloseTable(h), 0);
}

}  // namespace
