// The merge data file of the other word processor: its bytes, the extended characters,
// the size field, reading the names back (also wide lists and damaged files), and the
// previous file surviving an abandoned or failing writing.
#include <gtest/gtest.h>

#include "MergeTestSupport.h"
#include "docout/WPDatFile.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/ScopedFileSystem.h"

using namespace merge_test;

namespace {

// Blanks may stand between pairs but not inside one, since two characters are taken at a time: "DE
// 0A" gives the bytes DE and 0A. A lone last digit is dropped by the loop bound, and std::stoi
// throws on a pair that is not hex.
std::string Hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

// Lowest byte first, whatever the machine's own order: 542 is 0x21E and becomes 1E 02 00 00.
std::string U32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

const std::string kFieldEnd = Hex("DE 0A 0A 00 00 00 00 0A 00 DE CC");

// Several tests cut and patch this content at fixed offsets such as 543, 552 and 560, so a change
// to the names moves what they damage. The empty third value shows that a field without text keeps
// its place in the record.
void WriteSmallFile(const std::string& path) {
  TWPDatFile file;
  file.CreateDatFile(path, 2);
  file.WriteFieldNames("First Name;City", 2);
  file.WriteValue("Ann Lee");
  file.WriteValue("Oslo");
  file.WriteRecordEnd();
  file.WriteValue("");
  file.WriteValue("Bergen");
  file.WriteRecordEnd();
  file.Close();
}

TEST(WPDatFileTest, WritesTheGoldenBytes) {
  TempDir dir;
  WriteSmallFile(dir / "people.dat");
  // The groups DE 0D and D0 come once after the names and once after each record, with other
  // numbers in the first pair. The empty value leaves a bare kFieldEnd at the start of the second
  // record.
  const std::string doc = Hex("DE 4E 0A 00 01 00 00 0A 00 DE") + "First" + Hex("80") + "Name;City" +
                          Hex("DE 4F 0A 00 01 00 00 0A 00 DE") + Hex("DE 0D 0C 00 00 00 00 00 00 0C 00 DE") +
                          Hex("D0 09 15 00 00 0B 00 09 00 01 B0 04 00 00 00 00 01 20 15 00 D0") +
                          "Ann" + Hex("80") + "Lee" + kFieldEnd + "Oslo" + kFieldEnd +
                          Hex("DE 0D 0C 00 00 00 00 03 00 0C 00 DE") +
                          Hex("D0 09 15 00 00 0B 00 09 00 01 80 07 D0 02 03 00 01 20 15 00 D0") +
                          kFieldEnd + "Bergen" + kFieldEnd + Hex("DE 0D 0C 00 00 00 00 03 00 0C 00 DE") +
                          Hex("D0 09 15 00 00 0B 00 09 00 01 80 07 D0 02 03 00 01 20 15 00 D0");
  const std::uint32_t size = 542 + static_cast<std::uint32_t>(doc.size());
  // 4 + 4 + 8 + 4 + 4 + 488 bytes make 512, and the 30 bytes added in the next statement bring the
  // text to offset 542, the number stored at offset 4. The size at offset 20 counts the whole
  // file.
  const std::string header = Hex("FF 57 50 43") + U32(542) + Hex("01 0A 02 01 00 00 00 02") + U32(5) + U32(size) +
                             std::string(488, '\0');
  const std::string expected = header + Hex("02 00 02 00") + std::string(10, '\0') +
                               Hex("08 56 01 00 00 00 02 00 00 00 1C 02 00 00") + Hex("04 00") + doc;
  const std::string written = ReadBytes(dir / "people.dat");
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_EQ(written, expected);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"people.dat"});
}

TEST(WPDatFileTest, ModeZeroMarksTheHeaderAndAnEmptyNameWritesNothing) {
  TempDir dir;
  {
    TWPDatFile file;
    file.CreateDatFile(dir / "zero.dat", 0);
    file.Close();
  }
  const std::string bytes = ReadBytes(dir / "zero.dat");
  ASSERT_EQ(bytes.size(), 542u);
  // The same byte is 01 in the golden file, which was created with mode 2.
  EXPECT_EQ(bytes[11], '\0');
  EXPECT_EQ(bytes.substr(20, 4), U32(542));

  TWPDatFile none;
  none.CreateDatFile("", 2);
  none.WriteFieldNames("A", 1);
  none.WriteValue("x");
  none.WriteRecordEnd();
  none.Close();
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"zero.dat"});
}

TEST(WPDatFileTest, TextBytesBecomeTheWordProcessorsCharacters) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"Plain ASCII; 0-9 ~", "Plain" + Hex("80") + "ASCII;" + Hex("80") + "0-9" + Hex("80") + "~"},
      {"J\xFCrgen", "J" + Hex("F0 47 01 F0") + "rgen"},
      {"K\xF6ln", "K" + Hex("F0 3F 01 F0") + "ln"},
      {"Stra\xDF" "e", "Stra" + Hex("F0 17 01 F0") + "e"},
      {"\x80", Hex("F0 48 04 F0")},                     // the euro sign
      {"a\tb\r\nc\x7F", "a" + Hex("80") + "b" + Hex("80 80") + "c" + Hex("80")},  // control bytes as blanks
      {"\xA0\xAD", Hex("81 82")},                       // no-break space, soft hyphen
      {"\x81\xA6\xB4", "???"},                          // no form for these
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeWPText(c.text), c.bytes);
  }
  // Every byte with a form comes back as itself.
  std::string all;
  // The counter is an int because an unsigned char would wrap after 0xFF and never end the loop.
  // Among the bytes left out, 7F turns into a blank and 81, A6 and B4 into a question mark, as the
  // table shows, so they cannot come back.
  for (int b = 0x21; b <= 0xFF; ++b) {
    if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != 0xA6 && b != 0xAF &&
        b != 0xB4 && b != 0xB8) {
      all += static_cast<char>(b);
    }
  }
  // The 213 bytes stand side by side, so the decoder also has to find where each longer form ends.
  EXPECT_EQ(DecodeWPText(EncodeWPText(all)), all);
}

TEST(WPDatFileTest, ReadsTheNamesBack) {
  TempDir dir;
  WriteSmallFile(dir / "people.dat");
  TWPDatFile reader;
  std::string names = "stale";
  reader.ReadFieldNames(dir / "people.dat", names);
  EXPECT_EQ(names, "First Name;City");

  // A wide table: the names run far beyond any fixed window.
  std::string wide;
  // The literal is split after \xDF because a following e would be read as one more hex digit. 300
  // names of 14 characters plus digits and separators come to 5289.
  for (int i = 0; i < 300; ++i) wide += (i > 0 ? ";" : "") + std::string("Stra\xDF" "e Nummer ") + std::to_string(i);
  {
    TWPDatFile file;
    file.CreateDatFile(dir / "wide.dat", 2);
    file.WriteFieldNames(wide, 300);
    file.WriteRecordEnd();
    file.Close();
  }
  reader.ReadFieldNames(dir / "wide.dat", names);
  EXPECT_GT(wide.size(), 4000u);
  EXPECT_EQ(names, wide);
}

TEST(WPDatFileTest, AnythingElseReadsAsNoNames) {
  TempDir dir;
  WriteSmallFile(dir / "good.dat");
  const std::string good = ReadBytes(dir / "good.dat");
  // The names end at 567, so the cut five bytes later leaves half of the ten-byte group behind
  // them.
  const std::size_t namesEnd = good.find(Hex("DE 4F"));
  std::string badSignature = good;
  badSignature[1] = 'X';
  std::string noStart = good;
  // Offset 543 holds 4E in a good file; with 4F the start group is the same as the end group.
  noStart[543] = 0x4F;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 542)},
      {"cut inside the names", good.substr(0, 560)},
      {"cut inside the end group", good.substr(0, namesEnd + 5)},
      {"another signature", badSignature},
      {"no names start", noStart},
      {"a text file", "First Name,City\r\nAnn,Oslo\r\n"},
  };
  TWPDatFile reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "bad.dat", c.bytes);
    std::string names = "stale";
    reader.ReadFieldNames(dir / "bad.dat", names);
    EXPECT_EQ(names, "");
  }
  std::string names = "stale";
  reader.ReadFieldNames(dir / "missing.dat", names);
  EXPECT_EQ(names, "");

  // Older files hold accented letters as raw bytes; they are taken as they stand.
  std::string older = good;
  // Five bytes replace the five of "First" at 552, right behind the ten-byte start group, so
  // nothing after them moves. The F0 that opens a four-byte form elsewhere has no such form behind
  // it here and must come back as a plain byte.
  older.replace(552, 5, "J\xFCrg\xF0");
  reader.ReadFieldNames(dir / "older.dat", names);
  WriteBytes(dir / "older.dat", older);
  reader.ReadFieldNames(dir / "older.dat", names);
  EXPECT_EQ(names, "J\xFCrg\xF0" + std::string(" Name;City"));
}

TEST(WPDatFileTest, AnAbandonedOrFailingWritingKeepsThePreviousFile) {
  TempDir dir;
  WriteSmallFile(dir / "people.dat");
  const std::string previous = ReadBytes(dir / "people.dat");
  {
    TWPDatFile file;
    file.CreateDatFile(dir / "people.dat", 2);
    file.WriteFieldNames("Other", 1);
  }  // never closed
  EXPECT_EQ(ReadBytes(dir / "people.dat"), previous);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"people.dat"});

  sv_test::FaultyFileSystem faulty;
  sv_test::ScopedFileSystem installed(faulty);
  faulty.Arm(sv_test::FaultyFileSystem::Op::Write, 3, sv_test::FaultyFileSystem::Fault::NoSpace);
  {
    TWPDatFile file;
    // Either call may meet the armed fault, so both stand in the one assertion. The block ends
    // before the checks so that the destructor has run after the failure.
    EXPECT_THROW(
        {
          file.CreateDatFile(dir / "people.dat", 2);
          file.WriteFieldNames("Other", 1);
        },
        EInOutError);
  }
  EXPECT_EQ(ReadBytes(dir / "people.dat"), previous);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"people.dat"});
}

}  // namespace
