// Table creation and the definition file: byte-exact files, the record layout rule, the
// checks of the caller's lists and of stored definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "engine/FileOps.h"
#include "engine/Sndvldb.h"
#include "tests/engine/table/TableTestSupport.h"

using namespace table_test;

namespace {

// The first test fixes every byte on disk, so a change to the format shows up here before it
// reaches stored tables. The definition is a run of 520-byte records: the header, one record per
// field, then one per index.
TEST(CreateTable, OneIntegerFieldGivesTheExactFileSet) {
  TempDir dir;
  OneIntTable t;
  EXPECT_EQ(TMiscFileOps::CreateTable(dir / "t.svi", t.Fields, t.Indexes), 2);

  // Every byte of the definition file: header, field record "Id", index record.
  std::vector<std::uint8_t> expected(3 * 520, 0);
  Put32(expected, 320, 1);  // fields
  Put32(expected, 324, 1);  // indexes
  Put32(expected, 328, 8);  // record size
  // The version is held as a 6-byte real. 0x83 stands for 4.0, which the read test below sees as
  // 40 tenths. Each step of this first byte doubles or halves the value, so 0x84 is 8.0 and 0x80
  // is 0.5.
  const std::uint8_t version[6] = {0x83, 0, 0, 0, 0, 0};
  std::copy(std::begin(version), std::end(version), expected.begin() + 418);
  // Texts are stored as a length byte followed by the characters, so "Id" is 2, 'I', 'd' and the
  // rest of its space stays zero.
  expected[520] = 2;
  expected[521] = 'I';
  expected[522] = 'd';
  expected[520 + 65] = 'I';
  Put32(expected, 520 + 320, 4);   // size
  // The first field starts at 4 because the record begins with its presence bytes. Offset 4 plus
  // size 4 gives the record size of 8 in the header.
  Put32(expected, 520 + 324, 4);   // offset
  // The key field count is at 320 and the field numbers follow from 324. Field 0 is written as
  // zero, so the buffer already holds it.
  Put32(expected, 1040 + 320, 1);  // one key field: field 0
  EXPECT_EQ(ReadBytes(dir / "t.svi"), expected);

  EXPECT_EQ(ReadBytes(dir / "t.svd").size(), 0u);
  // The size check sees only an empty result; this one makes sure that the empty data file was
  // really created.
  EXPECT_TRUE(Exists(dir / "t.svd"));
  EXPECT_EQ(ReadBytes(dir / "t.ma1"), EmptyPageFileImage());
  EXPECT_EQ(ReadBytes(dir / "t.ma2"), EmptySecondLevelFileImage());
  // A blob file belongs only to a table with a blob field. The test with the Memo field below
  // expects one.
  EXPECT_FALSE(Exists(dir / "t.blb"));
}

TEST(CreateTable, EmptyFormsAreByteExact) {
  // Page file: 12 records of 1024 bytes, each 0 then -1, the rest zero.
  std::vector<std::uint8_t> pages(12 * 1024, 0);
  for (std::size_t r = 0; r < 12; ++r) Put32(pages, r * 1024 + 4, -1);
  EXPECT_EQ(EmptyPageFileImage(), pages);
  // Second-level file: blocks 1 and 2 of 4096 bytes: the block number, then 200 entries
  // of 20 bytes beginning with -1, then 92 zero bytes.
  std::vector<std::uint8_t> second(2 * 4096, 0);
  // Blocks are numbered from 1, so block k starts at (k - 1) * 4096. The parts fill a block
  // exactly: 4 + 200 * 20 + 92 = 4096.
  for (std::size_t k = 1; k <= 2; ++k) {
    Put32(second, (k - 1) * 4096, static_cast<std::int32_t>(k));
    for (std::size_t e = 0; e < 200; ++e) Put32(second, (k - 1) * 4096 + 4 + e * 20, -1);
  }
  EXPECT_EQ(EmptySecondLevelFileImage(), second);
  // Blob file: one 512-byte block: its size, then -1.
  std::vector<std::uint8_t> blob(512, 0);
  Put32(blob, 0, 512);
  Put32(blob, 4, -1);
  EXPECT_EQ(EmptyBlobFileImage(), blob);
}

// Each field starts on a multiple of four, while its stored size stays unrounded. A text takes its
// length plus one byte: S10 has size 11 and a slot of 12, so the next field moves from 8 to 20. R
// has size 6 and a slot of 8, which puts D at 28.
TEST(CreateTable, LayoutPlacesFieldsInFourByteSlots) {
  TempDir dir;
  TSVFieldList fields;
  AddField(fields, "A", 'I');
  AddField(fields, "B", 'S', 10);
  AddField(fields, "C", 'R');
  AddField(fields, "D", 'S', 20);
  TSVIndexList indexes;
  indexes.AddIndex(true, 0, "", {0});
  TMiscFileOps::CreateTable(dir / "t.txt", fields, indexes);
  const auto def = ReadBytes(dir / "t.svi");  // the extension was replaced
  // Six records: the header, four fields and one index.
  ASSERT_EQ(def.size(), 6u * 520);
  struct Expect { int size, offset; };
  const Expect expected[] = {{4, 4}, {11, 8}, {6, 20}, {21, 28}};
  for (int i = 0; i < 4; ++i) {
    // Field i is in record i + 1, because the header takes record 0.
    EXPECT_EQ(Get32(def, 520 * (i + 1) + 320), expected[i].size) << i;
    EXPECT_EQ(Get32(def, 520 * (i + 1) + 324), expected[i].offset) << i;
  }
  EXPECT_EQ(Get32(def, 328), 52);  // 28 + 24-byte slot for S20
  EXPECT_FALSE(Exists(dir / "t.txt"));
}

TEST(CreateTable, TextsAreCutAndCurrencyLosesItsDollar) {
  TempDir dir;
  TSVFieldList fields;
  const std::string longName(80, 'n');
  // The dollar sign goes wherever it stands, not only at the front: "1$0" becomes "10". The
  // 80-character name is cut to 63, the most that a 64-byte text with its length byte can hold.
  AddField(fields, longName, 'C', 0, true, "$12.50", "$0", "1$0");
  AddField(fields, "Memo", 'M');
  TSVIndexList indexes;
  indexes.AddIndex(true, 0, std::string(70, 'x'), {0});
  TMiscFileOps::CreateTable(dir / "t", fields, indexes);
  const auto def = ReadBytes(dir / "t.svi");
  // Reads a stored text at a byte position: the length byte first, then that many characters.
  const auto text = [&](std::size_t at) {
    return std::string(def.begin() + static_cast<long>(at) + 1,
                       def.begin() + static_cast<long>(at) + 1 + def[at]);
  };
  EXPECT_EQ(text(520), std::string(63, 'n'));
  EXPECT_EQ(text(520 + 128), "12.50");
  EXPECT_EQ(text(520 + 192), "0");
  EXPECT_EQ(text(520 + 256), "10");
  EXPECT_EQ(Get32(def, 520 + 328), 1);  // required
  EXPECT_EQ(Get32(def, 520 + 332), 1);  // required present
  // With two fields the index record is the fourth one, at 3 * 520 = 1560.
  EXPECT_EQ(text(1560), std::string(63, 'x'));
  // The Memo field sets this flag in the header and also brings the blob file checked next.
  EXPECT_EQ(Get32(def, 332), 1);  // blob flag
  EXPECT_EQ(ReadBytes(dir / "t.blb"), EmptyBlobFileImage());
}

// One refused design: `build` fills the empty lists, and `message` is the exact text the error
// must carry.
struct BadDesign {
  const char* name;
  std::function<void(TSVFieldList&, TSVIndexList&)> build;
  const char* message;
};

TEST(CreateTable, RefusesUnusableDesignsBeforeWritingAnything) {
  const BadDesign cases[] = {
      {"77 fields",
       [](TSVFieldList& f, TSVIndexList& x) {
         for (int i = 0; i < 77; ++i) AddField(f, "F" + std::to_string(i), 'I');
         x.AddIndex(true, 0, "", {0});
       },
       kTooManyFieldsText},
      {"14 indexes",
       [](TSVFieldList& f, TSVIndexList& x) {
         AddField(f, "A", 'I');
         for (int i = 0; i < 14; ++i) x.AddIndex(true, 0, "I" + std::to_string(i), {0});
       },
       kTooManyIndexesText},
      {"no index", [](TSVFieldList& f, TSVIndexList&) { AddField(f, "A", 'I'); },
       kInvalidDefinitionText},
      {"11 key fields",
       [](TSVFieldList& f, TSVIndexList& x) {
         for (int i = 0; i < 11; ++i) AddField(f, "F" + std::to_string(i), 'I');
         x.AddIndex(true, 0, "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
       },
       kInvalidDefinitionText},
      {"key field out of range",
       [](TSVFieldList& f, TSVIndexList& x) {
         // The table has only field 0, so key field 1 is the first number out of range.
         AddField(f, "A", 'I');
         x.AddIndex(true, 0, "", {1});
       },
       kInvalidDefinitionText},
      {"blob key field",
       [](TSVFieldList& f, TSVIndexList& x) {
         AddField(f, "A", 'I');
         AddField(f, "M", 'M');
         x.AddIndex(true, 0, "", {1});
       },
       kInvalidDefinitionText},
      {"unknown letter",
       [](TSVFieldList& f, TSVIndexList& x) {
         AddField(f, "A", 'Q');
         x.AddIndex(true, 0, "", {0});
       },
       kInvalidDefinitionText},
      {"record too large",
       [](TSVFieldList& f, TSVIndexList& x) {
         AddField(f, "A", 'I');
         // Either text alone would fit. Each takes 20001 bytes, a slot of 20004, so the record
         // would reach 8 + 2 * 20004 = 40016 bytes, above the 32767 that a stored definition may
         // have.
         for (int i = 0; i < 2; ++i) AddField(f, "S" + std::to_string(i), 'S', 20000);
         x.AddIndex(true, 0, "", {0});
       },
       kInvalidDefinitionText},
  };
  for (const BadDesign& c : cases) {
    // A fresh folder for each case, so that a file found afterwards can only come from this
    // design.
    TempDir dir;
    TSVFieldList fields;
    TSVIndexList indexes;
    c.build(fields, indexes);
    try {
      TMiscFileOps::CreateTable(dir / "t.svi", fields, indexes);
      ADD_FAILURE() << c.name << ": created";
    } catch (const ESndvlDBError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
    EXPECT_FALSE(Exists(dir / "t.svi")) << c.name;
    EXPECT_FALSE(Exists(dir / "t.svd")) << c.name;
  }
}

TEST(CreateTable, RefusesATableThatIsOpenAndReplacesOneThatIsNot) {
  TempDir dir;
  OneIntTable t;
  TMiscFileOps::CreateTable(dir / "t.svi", t.Fields, t.Indexes);
  {
    TSVSndvlDB table;
    ASSERT_GT(table.Open(S(dir / "t.svi"), 64), 0);
    EXPECT_THROW(TMiscFileOps::CreateTable(dir / "t.svi", t.Fields, t.Indexes), ESndvlDBError);
    // The refusal must come before the definition is touched: it still has its three records while
    // the table is open.
    EXPECT_EQ(ReadBytes(dir / "t.svi").size(), 3u * 520);
    table.Close();
  }
  TSVFieldList two;
  AddField(two, "A", 'I');
  AddField(two, "B", 'D');
  // Once the table is closed, the same call replaces it. The old index list still fits because its
  // key is field 0, and the definition grows to four records.
  EXPECT_EQ(TMiscFileOps::CreateTable(dir / "t.svi", two, t.Indexes), 3);
  EXPECT_EQ(ReadBytes(dir / "t.svi").size(), 4u * 520);
}

TEST(CreateTable, CompanionFileFailureIsReported) {
  TempDir dir;
  OneIntTable t;
  // The folder makes creating the page file fail in the file system, so the error is EInOutError
  // and not the ESndvlDBError of a refused design.
  std::filesystem::create_directory(dir / "t.ma1");  // a folder where the page file goes
  EXPECT_THROW(TMiscFileOps::CreateTable(dir / "t.svi", t.Fields, t.Indexes), EInOutError);
}

// --- Stored definitions ---

std::vector<std::uint8_t> ValidDefinitionBytes(const TempDir& dir) {
  // The refusal cases below rely on this exact shape: three fields, the last one a blob, and one
  // index over fields 0 and 1. Changing it moves the byte positions they alter.
  TSVFieldList fields;
  AddField(fields, "A", 'I');
  AddField(fields, "B", 'S', 10);
  AddField(fields, "M", 'M');
  TSVIndexList indexes;
  indexes.AddIndex(true, 0, "", {0, 1});
  TMiscFileOps::CreateTable(dir / "v.svi", fields, indexes);
  return ReadBytes(dir / "v.svi");
}

// Returns the error text of reading `bytes` as a definition; an empty text means it was accepted.
// It writes its own file, r.svi, so v.svi stays as creation left it.
std::string ReadBack(const std::vector<std::uint8_t>& bytes, const TempDir& dir) {
  WriteBytes(dir / "r.svi", bytes);
  auto file = FileSystem().Open(dir / "r.svi", FileOpenMode::ReadOnly);
  std::string error;
  ReadDefinition(*file, error);
  return error;
}

TEST(ReadDefinition, AcceptsWhatCreationWrites) {
  TempDir dir;
  const auto bytes = ValidDefinitionBytes(dir);
  EXPECT_EQ(ReadBack(bytes, dir), "");
  auto file = FileSystem().Open(dir / "v.svi", FileOpenMode::ReadOnly);
  std::string error;
  const TTableDefinition def = ReadDefinition(*file, error);
  EXPECT_EQ(VersionTimesTen(def.Header.Version), 40);
  ASSERT_EQ(def.Indexes.size(), 1u);
  EXPECT_EQ(def.Indexes[0].KeyFields, (std::vector<std::int32_t>{0, 1}));
}

TEST(ReadDefinition, RefusesEveryNumberItCannotUse) {
  struct Mutation {
    const char* name;
    std::size_t at;
    std::int32_t value;  // written as a 32-bit word, or as one byte when byteOnly
    bool byteOnly;
    const char* message;
  };
  // Where the records for A, B, M and the index start. In the index record, x0 + 324 is the first
  // key field and x0 + 328 the second.
  const std::size_t f0 = 520, f1 = 1040, f2 = 1560, x0 = 2080;
  // Each case spoils one number of a valid definition, so only the check for that number can
  // refuse it. With 5 indexes, for example, the header asks for 1 + 3 + 5 = 9 records where the
  // file has 5.
  const Mutation cases[] = {
      {"77 fields", 320, 77, false, kTooManyFieldsText},
      {"14 indexes", 324, 14, false, kTooManyIndexesText},
      {"negative field count", 320, -1, false, kInvalidDefinitionText},
      {"no index", 324, 0, false, kInvalidDefinitionText},
      {"more records than the file", 324, 5, false, kInvalidDefinitionText},
      {"record size 0", 328, 0, false, kInvalidDefinitionText},
      {"blob field without the blob flag", 332, 0, false, kInvalidDefinitionText},
      {"record size above 32767", 328, 32768, false, kInvalidDefinitionText},
      {"version zero", 418, 0, true, kInvalidDefinitionText},
      {"version huge", 418, 0xF0, true, kInvalidDefinitionText},
      {"version 8.0", 418, 0x84, true, kInvalidDefinitionText},
      {"version 0.5", 418, 0x80, true, kInvalidDefinitionText},
      {"letter outside the table", f0 + 65, 'Q', true, kInvalidDefinitionText},
      {"letter X", f0 + 65, 'X', true, kInvalidDefinitionText},
      {"integer of size 2", f0 + 320, 2, false, kInvalidDefinitionText},
      {"text of size 0", f1 + 320, 0, false, kInvalidDefinitionText},
      {"offset inside the presence bytes", f0 + 324, 2, false, kInvalidDefinitionText},
      {"field beyond the record", f2 + 324, 28, false, kInvalidDefinitionText},
      {"name length 64", f0, 64, true, kInvalidDefinitionText},
      {"default length 200", f1 + 128, 200, true, kInvalidDefinitionText},
      {"index name length 64", x0, 64, true, kInvalidDefinitionText},
      {"11 key fields", x0 + 320, 11, false, kInvalidDefinitionText},
      {"no key field", x0 + 320, 0, false, kInvalidDefinitionText},
      {"key field out of range", x0 + 324, 3, false, kInvalidDefinitionText},
      {"negative key field", x0 + 328, -1, false, kInvalidDefinitionText},
      {"blob key field", x0 + 328, 2, false, kInvalidDefinitionText},
  };
  TempDir dir;
  const auto valid = ValidDefinitionBytes(dir);
  for (const Mutation& m : cases) {
    // Start again from the valid bytes, or the damage of earlier cases would add up and hide which
    // check refused.
    auto bytes = valid;
    if (m.byteOnly)
      bytes.at(m.at) = static_cast<std::uint8_t>(m.value);
    else
      Put32(bytes, m.at, m.value);
    EXPECT_EQ(ReadBack(bytes, dir), m.message) << m.name;
  }
  // An unknown field whose size is the type table's "no size" (-1).
  auto unknown = valid;
  // The case above left the size at 4, so a size mismatch alone could have refused it. Here the
  // size agrees with the type table, and the letter itself must be refused.
  unknown.at(f0 + 65) = 'X';
  Put32(unknown, f0 + 320, -1);
  EXPECT_EQ(ReadBack(unknown, dir), kInvalidDefinitionText) << "letter X of size -1";
  auto cut = valid;
  // One byte less leaves the last record incomplete, though every number in the header is still
  // valid.
  cut.resize(valid.size() - 1);
  EXPECT_EQ(ReadBack(cut, dir), kInvalidDefinitionText) << "short file";
  EXPECT_EQ(ReadBack({}, dir), kInvalidDefinitionText) << "empty file";
}

TEST(DefinitionCodec, FieldRecordRoundTrips) {
  TDefField f;
  f.Name = TDefText::Cut("Price");
  f.Letter = 'C';
  f.Default = TDefText::Cut("1.5");
  f.Max = TDefText::Cut("99");
  f.Size = 8;
  f.Offset = 12;
  f.Required = 1;
  f.RequiredPresent = f.DefaultPresent = f.MaxPresent = 1;
  const TDefRecord r = EncodeField(f);
  const TDefField back = DecodeField(r);
  // Comparing the encoded records covers every stored byte, also those of members not checked by
  // name.
  EXPECT_EQ(EncodeField(back), r);
  EXPECT_EQ(back.Default.Str(), "1.5");
  // MinPresent was never set above, so it must come back as 0 and not pick up a neighbouring flag.
  EXPECT_EQ(back.MinPresent, 0);
}

TEST(ChangeFileExt, WorksOnTheLastComponentOnly) {
  // A dot in a folder name is not an extension: "/a.b/t" gains one at its end. Only the last
  // extension is replaced, a lone final dot counts as one, and the case of the name is kept.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/t.svi", "/a/t.svd"},      {"/a/t", "/a/t.svd"},
      {"/a.b/t", "/a.b/t.svd"},      {"t.x.y", "t.x.svd"},
      {"/a/T.SVI", "/a/T.svd"},      {"rel/t.", "rel/t.svd"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeFileExt(c.in, ".svd"), c.out) << c.in;
  // The second letter follows the index number, 0 giving a and 12 giving m. The digit tells the
  // page file (1) from the second-level file (2).
  EXPECT_EQ(IndexFileExt(0, 1), ".ma1");
  EXPECT_EQ(IndexFileExt(1, 2), ".mb2");
  EXPECT_EQ(IndexFileExt(12, 1), ".mm1");
}

}  // namespace
