// Tests of the fixed-slot short strings: cutting to the slot, all-or-nothing
// assignment, a bad length byte from a file clamped to the slot, and the byte image
// that files read and write directly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/ShortString.h"

namespace {

TEST(ShortString, CutKeepsAtMostTheCapacity) {
  struct Case {
    std::size_t inputLength;
    std::size_t keptLength;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {62, 62}, {63, 63}, {64, 63}, {300, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputLength);
    const std::string input(c.inputLength, 'q');
    const ShortString<64> s = ShortString<64>::Cut(input);
    EXPECT_EQ(s.Size(), c.keptLength);
    EXPECT_EQ(s.len, c.keptLength);
    EXPECT_EQ(s.Str(), input.substr(0, c.keptLength));
  }
  EXPECT_EQ(ShortString255::Cut(std::string(300, 'x')).Size(), 255u);
}

TEST(ShortString, KeepsEightBitAndZeroBytes) {
  const std::string text("A\xE9\0\xFF", 4);
  EXPECT_EQ(ShortString<16>::Cut(text).Str(), text);
}

TEST(ShortString, TryAssignRefusesTooLongTextsAndChangesNothing) {
  ShortString<8> s = ShortString<8>::Cut("abc");
  EXPECT_FALSE(s.TryAssign("12345678"));
  EXPECT_EQ(s.Str(), "abc");
  EXPECT_TRUE(s.TryAssign("1234567"));
  EXPECT_EQ(s.Str(), "1234567");
  EXPECT_TRUE(s.TryAssign(""));
  EXPECT_TRUE(s.Empty());
}

TEST(ShortString, ReassigningZeroesTheRestOfTheSlot) {
  ShortString<8> s = ShortString<8>::Cut("1234567");
  s.AssignCut("ab");
  const char expected[7] = {'a', 'b', 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s.text, expected, sizeof expected), 0);
  s.Clear();
  EXPECT_EQ(s.len, 0);
  EXPECT_EQ(s.text[0], 0);
}

TEST(ShortString, BadLengthByteFromAFileIsClampedToTheSlot) {
  unsigned char image[16];
  std::memset(image, 'z', sizeof image);
  image[0] = 200;  // claims more characters than the 15-byte slot holds
  ShortString<16> s;
  std::memcpy(&s, image, sizeof s);
  EXPECT_EQ(s.Size(), 15u);
  EXPECT_EQ(s.View(), std::string(15, 'z'));
  EXPECT_FALSE(s.Empty());
}

TEST(ShortString, ByteImageIsLengthThenCharacters) {
  const ShortString<8> s = ShortString<8>::Cut("hi");
  unsigned char image[8];
  std::memcpy(image, &s, sizeof image);
  const unsigned char expected[8] = {2, 'h', 'i', 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(image, expected, sizeof image), 0);
}

}  // namespace
