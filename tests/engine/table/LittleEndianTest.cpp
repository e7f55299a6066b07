// The byte order of the table files: the words and reals every unit stores go to disk
// least significant byte first, whatever the machine's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/LittleEndian.h"

namespace {

// A value and the four bytes it must occupy on disk, lowest offset first.
struct WordCase {
  std::int32_t Value;
  std::vector<std::uint8_t> Bytes;
};

TEST(LittleEndianTest, WordsAreStoredLeastSignificantByteFirst) {
  const WordCase cases[] = {
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
      {INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  // Both directions are checked against literal bytes, so Put32 and Get32 cannot pass by sharing
  // the same wrong order.
  for (const WordCase& c : cases) {
    std::uint8_t stored[4] = {};
    LittleEndian::Put32(stored, c.Value);
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + 4), c.Bytes) << c.Value;
    EXPECT_EQ(LittleEndian::Get32(c.Bytes.data()), c.Value);
  }
}

TEST(LittleEndianTest, RealsAndWordListsRoundTrip) {
  std::uint8_t stored[8] = {};
  LittleEndian::PutDouble(stored, 1.0);  // 0x3FF0000000000000
  // The sign and exponent bits are in the top bytes, so 1.0 puts 0x3F last and 0xF0 just before
  // it.
  EXPECT_EQ(stored[7], 0x3F);
  EXPECT_EQ(stored[6], 0xF0);
  EXPECT_EQ(stored[0], 0x00);
  for (const double value : {0.0, -0.0, 1.5, -20000.25, 1e300}) {
    LittleEndian::PutDouble(stored, value);
    EXPECT_EQ(LittleEndian::GetDouble(stored), value);
  }

  // Three words of four bytes each: word n starts at offset 4n, so 0x0102 has its low byte at 8
  // and the next at 9.
  std::uint8_t raw[12] = {};
  LittleEndian::PutWords(raw, {3, -1, 0x0102});
  EXPECT_EQ(raw[0], 3);
  EXPECT_EQ(raw[4], 0xFF);
  EXPECT_EQ(raw[8], 0x02);
  EXPECT_EQ(raw[9], 0x01);
  std::int32_t words[3] = {};
  LittleEndian::GetWords(raw, words);
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[1], -1);
  EXPECT_EQ(words[2], 0x0102);
}

}  // namespace
