// The read-only Paradox dataset on a table written by pxlib: fields and types, records
// with dates and memos from the blob file, the key and a secondary index, refusal of
// changes, and the header check refusing damaged files before they are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ParadoxFixture.h"
#include "platform/core/Errors.h"
#include "platform/core/TimeStamp.h"
#include "platform/db/BlobField.h"
#include "platform/db/Field.h"
#include "platform/paradox/ParadoxHeader.h"
#include "platform/paradox/ParadoxTable.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder and freshly written files, so a test may damage or delete them
// without touching the others. folderDir_ must stay declared before folder_, which is initialised
// from it.
class ParadoxTableTest : public testing::Test {
 protected:
  void SetUp() override { path_ = WritePeopleTable(folder_); }

  sv_test::TempDir folderDir_{"pxtable"};
  const std::string folder_ = folderDir_.Path();
  std::string path_;
};

// Binary mode keeps line-end bytes unchanged, which matters because the damage cases address the
// content by offset. A file that can't be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are on file
  // before a table opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(ParadoxTableTest, ListsFieldsWithTheirTypes) {
  TParadoxTable table;
  table.SetTableName(path_);
  table.Open();
  struct Expected {
    const char* name;
    TFieldType type;
  };
  const Expected expected[] = {
      {"Id", ftSmallint}, {"Name", ftString}, {"Born", ftDate}, {"Notes", ftMemo}, {"Amount", ftFloat}};
  // This is an assertion rather than an expectation because the loop indexes five fields and would
  // run past a shorter list.
  ASSERT_EQ(table.FieldCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.Fields()[i]->FieldName(), expected[i].name);
    EXPECT_EQ(table.Fields()[i]->DataType(), expected[i].type) << expected[i].name;
  }
  EXPECT_EQ(table.FieldByName("Name")->Size(), 20);
}

// The expected values repeat the formulas of WritePeopleTable, so a change to the records there
// has to be made here as well.
TEST_F(ParadoxTableTest, ReadsEveryRecordWithDatesAndMemos) {
  TParadoxTable table;
  table.SetTableName(path_);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 3);
  const char* names[] = {"Ann", "Bob", "Cy"};
  int n = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++n;
    EXPECT_EQ(table.FieldByName("Id")->AsInteger(), n);
    EXPECT_EQ(table.FieldByName("Name")->AsString(), names[n - 1]);
    // For n = 2 this is 12 February 1992, the date the writer turned into a day number.
    EXPECT_EQ(table.FieldByName("Born")->AsDateTime(), EncodeDate(1990 + n, n, 10 + n));
    EXPECT_EQ(table.FieldByName("Notes")->AsString(), PeopleMemo(n));
    EXPECT_DOUBLE_EQ(table.FieldByName("Amount")->AsFloat(), n * 1.5);
  }
  // The count is checked after the loop too, since a loop that ended early would otherwise pass on
  // the records it did see.
  EXPECT_EQ(n, 3);
  table.Last();
  EXPECT_EQ(table.RecNo(), 3);
  // Stepping back from the last record shows that moves also work towards the start: from record 3
  // to record 2, Bob.
  table.Prior();
  EXPECT_EQ(table.FieldByName("Name")->AsString(), "Bob");
}

TEST_F(ParadoxTableTest, IndexesThePrimaryKeyFirstAndTheSecondaryIndexByItsField) {
  TParadoxTable table;
  table.SetTableName(path_);
  table.Open();
  // The primary key is listed under an empty name and ahead of the secondary index, which takes
  // the name of its field.
  ASSERT_EQ(table.IndexNames(), (std::vector<std::string>{"", "Born"}));
  EXPECT_EQ(table.IndexDefs().Find("").Fields(), "Id;Name");
  EXPECT_TRUE(table.IndexDefs().Find("").Options().Contains(ixPrimary));
  EXPECT_EQ(table.IndexDefs().Find("Born").Fields(), "Born");
  EXPECT_TRUE(table.IndexWarnings().empty());
}

// A damaged index doesn't stop the table from opening. The index is left out of the list and its
// file is named in a warning.
TEST_F(ParadoxTableTest, AnIndexFileItCannotReadIsNamedInTheWarnings) {
  WriteAll(folder_ + "/PEOPLE.XG0", std::string(100, 'x'));
  WriteAll(folder_ + "/PEOPLE.X03", "damaged");
  TParadoxTable table;
  table.SetTableName(path_);
  table.Open();
  EXPECT_EQ(table.IndexNames(), std::vector<std::string>{""});
  ASSERT_EQ(table.IndexWarnings().size(), 2u);
  // The warnings are expected with X03 before XG0, although the files were written the other way
  // round.
  EXPECT_NE(table.IndexWarnings()[0].find("PEOPLE.X03"), std::string::npos);
  EXPECT_NE(table.IndexWarnings()[1].find("PEOPLE.XG0"), std::string::npos);
}

TEST_F(ParadoxTableTest, RefusesEveryChange) {
  TParadoxTable table;
  table.SetTableName(path_);
  table.Open();
  EXPECT_FALSE(table.CanModify());
  EXPECT_THROW(table.Edit(), EDatabaseError);
  EXPECT_THROW(table.Append(), EDatabaseError);
  EXPECT_THROW(table.Delete(), EDatabaseError);
  EXPECT_EQ(table.RecordCount(), 3);
}

// The failure must come from Open itself, so that a caller can't mistake lost memos for blank
// ones.
TEST_F(ParadoxTableTest, AMissingBlobFileIsReportedNotReadAsEmpty) {
  fs::remove(folder_ + "/PEOPLE.MB");
  TParadoxTable table;
  table.SetTableName(path_);
  EXPECT_THROW(table.Open(), EDatabaseError);
  EXPECT_FALSE(table.Active());
}

// Damaged headers: each is refused with the reason before pxlib reads the file.
TEST_F(ParadoxTableTest, DamagedHeadersAreRefusedWithTheReason) {
  const std::string good = ReadAll(path_);
  // One kind of damage: bytes overwrites the file from offset at, and truncateTo then cuts it,
  // with 0 meaning no cut.
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
    std::size_t truncateTo;
    const char* reason;
  };
  // The explicit lengths are needed because a string built from a literal alone stops at its first
  // zero byte, which would leave nothing to patch. Numbers are little-endian. The two record
  // counts meet different checks: 65535 records can't fit in the file, while 4 would fit but is
  // more than the blocks say they hold.
  const Case cases[] = {
      {"more records than the file holds", 0x06, std::string("\xff\xff\x00\x00", 4), 0, "shorter than its records"},
      {"no fields", 0x21, std::string("\x00\x00", 2), 0, "field count"},
      {"too many key fields", 0x23, std::string("\x09\x00", 2), 0, "key has more fields"},
      {"password protected", 0x5C, std::string("\x1e\x00\x00\x00", 4), 0, "password protected"},
      {"an index file", 0x04, std::string("\x01", 1), 0, "not a data table"},
      {"zero record size", 0x00, std::string("\x00\x00", 2), 0, "record size"},
      {"header beyond the file", 0x02, std::string("\x00\xf0", 2), 0, "header size"},
      {"cut short", 0, "", 40, "too short"},
      {"field sizes not adding up", 0x79, std::string("\x03", 1), 0, "do not add up"},
      {"more records than the blocks hold", 0x06, std::string("\x04", 1), 0, "do not hold the record count"},
      {"a block chain that loops", 0x800, std::string("\x01\x00", 2), 0, "chain of data blocks"},
  };
  for (const Case& c : cases) {
    // Each case starts from the undamaged bytes, so the faults don't add up and the reason found
    // belongs to this case alone.
    std::string bytes = good;
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    if (c.truncateTo > 0) bytes.resize(c.truncateTo);
    WriteAll(path_, bytes);
    TParadoxTable table;
    table.SetTableName(path_);
    // EXPECT_THROW would not give access to the message, and the test has to prove which check
    // refused the file, not just that one did.
    try {
      table.Open();
      ADD_FAILURE() << c.what << ": opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.Message()).find("Cannot open Paradox table"), std::string::npos) << c.what;
      EXPECT_NE(std::string(e.Message()).find(c.reason), std::string::npos) << c.what << ": " << e.Message();
    }
    EXPECT_FALSE(table.Active()) << c.what;
  }
}

// The header is built by hand, so the check is tested without pxlib and the file size can be
// chosen freely.
TEST(ParadoxHeaderTest, AcceptsASoundHeaderAndReadsItsCounts) {
  std::string bytes(0x800, '\0');
  bytes[0] = 10;        // record size
  bytes[3] = 0x08;      // header size 0x800
  bytes[5] = 2;         // 2 KiB blocks
  bytes[6] = 3;         // 3 records
  bytes[0x21] = 2;      // 2 fields
  bytes[0x23] = 1;      // 1 key field
  TParadoxHeader h;
  // An empty string means the header was accepted; otherwise the result is the reason for refusing
  // it.
  EXPECT_EQ(CheckParadoxHeader(bytes, 0x1000, h), "");
  EXPECT_EQ(h.RecordCount, 3u);
  EXPECT_EQ(h.FieldCount, 2);
  EXPECT_EQ(h.KeyFieldCount, 1);
  EXPECT_NE(CheckParadoxHeader(bytes, 0x800 + 29, h), "");  // three records need 30 bytes
  EXPECT_EQ(CheckParadoxHeader(bytes, 0x800 + 30, h), "");
}

}  // namespace
