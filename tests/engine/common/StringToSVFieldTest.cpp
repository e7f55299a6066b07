// Tests of the conversion of a text into a field's stored form. Each case converts into
// a buffer filled with a marker byte, so a conversion that writes more than its stored
// size (or anything at all when it fails) shows up as a changed marker.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/common/SVcomm.h"
#include "platform/core/FormatSettings.h"

namespace {

constexpr std::uint8_t kMarker = 0xAA;
// The longest stored form is 255 characters and a zero byte, 256 bytes, which leaves 44 marker
// bytes to reveal an overrun.
constexpr std::size_t kBufferSize = 300;

using Buffer = std::array<std::uint8_t, kBufferSize>;

Buffer MarkedBuffer() {
  Buffer buffer;
  buffer.fill(kMarker);
  return buffer;
}

// The raw memory of the double in the machine's own byte order. Currency, float and date fields
// are all expected in this form.
std::vector<std::uint8_t> BytesOf(double value) {
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// A stored string ends with a zero byte, so "abc" takes 4 bytes. That byte comes on top of maxLen.
std::vector<std::uint8_t> BytesOf(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// Checks that the buffer starts with `expected` and keeps its marker after it.
void ExpectWritten(const Buffer& buffer, const std::vector<std::uint8_t>& expected) {
  // Guards the iterator arithmetic below, which would leave the buffer if `expected` were longer.
  // A fatal failure here ends only this helper, and the calling test goes on.
  ASSERT_LE(expected.size(), buffer.size());
  const std::vector<std::uint8_t> head(buffer.begin(), buffer.begin() + expected.size());
  EXPECT_EQ(head, expected);
  for (std::size_t i = expected.size(); i < buffer.size(); ++i) {
    // Fatal, so an overrun is reported once, at its first byte.
    ASSERT_EQ(buffer[i], kMarker) << "byte " << i << " written past the stored form";
  }
}

class StringToSVFieldTest : public ::testing::Test {
 protected:
  // The format settings are global to the process. The reset also runs after a failed assertion,
  // so changed separators do not reach the next test.
  void TearDown() override { ResetGlobalFormatSettings(); }
};

// A conversion that must succeed. maxLen counts for 'S'; the other letters get 0 here and still
// write their full form.
struct GoodCase {
  char type;
  std::string text;
  int maxLen;
  std::vector<std::uint8_t> stored;
};

// Has to stand before kGood, which copies it: objects in one file are initialised in the order of
// their definitions.
const std::string kLong255(255, 'z');

// A boolean writes a single byte, although the type table gives its size as 2. Dates are days
// counted from 12/30/1899 with the time as a fraction: 1/2/1900 is 3.0 and noon on 12/31/1899 is
// 1.5. A string is cut to maxLen, and a limit of 0 or less stores an empty string, which still
// counts as present.
const GoodCase kGood[] = {
    {'I', "123", 0, {0x7B, 0, 0, 0}},
    {'I', "-1", 0, {0xFF, 0xFF, 0xFF, 0xFF}},
    {'I', "-2147483648", 0, {0, 0, 0, 0x80}},
    {'A', "2147483647", 0, {0xFF, 0xFF, 0xFF, 0x7F}},
    {'A', "  42", 0, {42, 0, 0, 0}},
    {'B', "true", 0, {1}},
    {'B', "True", 0, {1}},
    {'B', "TRUE", 0, {1}},
    {'B', "false", 0, {0}},
    {'B', "FaLsE", 0, {0}},
    {'C', "$12.50", 0, BytesOf(12.5)},
    {'C', "12.5", 0, BytesOf(12.5)},
    {'C', "-$3", 0, BytesOf(-3.0)},
    {'F', "1.5", 0, BytesOf(1.5)},
    {'F', "-2.5E-7", 0, BytesOf(-2.5e-7)},
    {'D', "1/2/1900", 0, BytesOf(3.0)},
    {'D', "12/31/1899 12:00:00", 0, BytesOf(1.5)},
    {'R', "4", 0, {0x83, 0, 0, 0, 0, 0}},
    {'R', "0.1", 0, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {'R', "-1", 0, {0x81, 0, 0, 0, 0, 0x80}},
    {'R', "1E-40", 0, {0, 0, 0, 0, 0, 0}},
    {'S', "abcdefghijklmno", 10, BytesOf("abcdefghij")},
    {'S', "abc", 20, BytesOf("abc")},
    {'S', "abc", 3, BytesOf("abc")},
    {'S', "abc", 0, BytesOf("")},
    {'S', "abc", -5, BytesOf("")},
    {'S', kLong255, 255, BytesOf(kLong255)},
    {'S', kLong255, 1000, BytesOf(kLong255)},
    {'S', "caf\xE9", 10, BytesOf("caf\xE9")},
};

TEST_F(StringToSVFieldTest, WritesTheStoredFormAndNothingMore) {
  for (const GoodCase& c : kGood) {
    SCOPED_TRACE(std::string(1, c.type) + " '" + c.text + "' maxLen " + std::to_string(c.maxLen));
    Buffer buffer = MarkedBuffer();
    // Neither 0 nor 1, so a flag that the conversion does not set is noticed.
    std::uint8_t present = 7;
    StringToSVField(present, buffer.data(), ShortString255::Cut(c.text), c.type, c.maxLen);
    EXPECT_EQ(present, 1);
    ExpectWritten(buffer, c.stored);
  }
}

TEST_F(StringToSVFieldTest, EmptyTextLeavesTheFieldNullForEveryLetter) {
  // Blob letters and letters of no type are included: with an empty text they raise nothing,
  // although the same letters are refused as soon as there is a text.
  for (char type : {'A', 'B', 'C', 'D', 'F', 'I', 'R', 'S', 'E', 'G', 'L', 'M', 'X', 'Q'}) {
    SCOPED_TRACE(type);
    Buffer buffer = MarkedBuffer();
    std::uint8_t present = 1;
    EXPECT_NO_THROW(StringToSVField(present, buffer.data(), ShortString255(), type, 10));
    EXPECT_EQ(present, 0);
    // Nothing is expected, so the marker must survive from the first byte on.
    ExpectWritten(buffer, {});
  }
}

// The exception class expected: ESVBError for what the engine refuses itself, such as boolean
// texts, the range of a real and unknown letters; EConvertError for texts that do not parse as a
// number or a date.
enum class Raises { SVB, Convert };

struct BadCase {
  char type;
  std::string text;
  Raises raises;
  std::string message;  // checked when not empty
};

// Boolean texts are compared with their blanks, so " true" fails, while an integer such as "  42"
// may have leading ones. "$$5" loses one sign and then fails as a number. 2147483648 is one more
// than a 32-bit integer holds. Letters are case-sensitive, so 's' is no string field.
const BadCase kBad[] = {
    {'B', " true", Raises::SVB, " true is not valid data for a boolean field."},
    {'B', "yes", Raises::SVB, "yes is not valid data for a boolean field."},
    {'B', "1", Raises::SVB, "1 is not valid data for a boolean field."},
    {'B', "TRUE ", Raises::SVB, "TRUE  is not valid data for a boolean field."},
    {'C', "$$5", Raises::Convert, ""},
    {'C', "12,50", Raises::Convert, ""},
    {'I', "12x", Raises::Convert, ""},
    {'I', "2147483648", Raises::Convert, ""},
    {'I', "1.5", Raises::Convert, ""},
    {'A', "abc", Raises::Convert, ""},
    {'F', "abc", Raises::Convert, ""},
    {'F', "1.2.3", Raises::Convert, ""},
    {'D', "not a date", Raises::Convert, ""},
    {'D', "2/30/2001", Raises::Convert, ""},
    {'R', "abc", Raises::Convert, ""},
    {'R', "1E39", Raises::SVB, "1E39 is out of range for a Real field"},
    {'R', "-1E39", Raises::SVB, "-1E39 is out of range for a Real field"},
    {'X', "1", Raises::SVB, "Unrecognized field type."},
    {'Q', "1", Raises::SVB, "Unrecognized field type."},
    {'M', "memo text", Raises::SVB, "Unrecognized field type."},
    {'E', "x", Raises::SVB, "Unrecognized field type."},
    {'G', "x", Raises::SVB, "Unrecognized field type."},
    {'L', "x", Raises::SVB, "Unrecognized field type."},
    {'s', "abc", Raises::SVB, "Unrecognized field type."},
};

TEST_F(StringToSVFieldTest, RefusedTextsRaiseAndLeaveTheFieldNull) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(std::string(1, c.type) + " '" + c.text + "'");
    Buffer buffer = MarkedBuffer();
    // Starts as present, so the check below proves that the flag is cleared although the call
    // raises.
    std::uint8_t present = 1;
    try {
      StringToSVField(present, buffer.data(), ShortString255::Cut(c.text), c.type, 50);
      ADD_FAILURE() << "no error";
    } catch (const ESVBError& e) {
      EXPECT_EQ(c.raises, Raises::SVB) << e.Message();
      // An empty message in the table means that only the exception class is checked.
      if (!c.message.empty()) {
        EXPECT_EQ(e.Message(), c.message);
      }
    } catch (const EConvertError& e) {
      EXPECT_EQ(c.raises, Raises::Convert) << e.Message();
    }
    EXPECT_EQ(present, 0);
    ExpectWritten(buffer, {});
  }
}

TEST_F(StringToSVFieldTest, NumbersAndDatesFollowTheGlobalFormats) {
  GlobalFormatSettings().DecimalSeparator = ',';
  // With the day first, "2/1/1900" is the second of January and gives the same 3.0 as "1/2/1900"
  // in the default format.
  GlobalFormatSettings().ShortDateFormat = "d/m/yyyy";
  struct Case {
    char type;
    const char* text;
    double value;
  };
  const Case cases[] = {
      {'F', "1,5", 1.5}, {'C', "$12,50", 12.5}, {'D', "2/1/1900", 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer buffer = MarkedBuffer();
    std::uint8_t present = 0;
    StringToSVField(present, buffer.data(), ShortString255::Cut(c.text), c.type, 0);
    EXPECT_EQ(present, 1);
    ExpectWritten(buffer, BytesOf(c.value));
  }
  std::uint8_t present = 1;
  Buffer buffer = MarkedBuffer();
  // Once the comma is the decimal separator, the point is no longer accepted as one.
  EXPECT_THROW(StringToSVField(present, buffer.data(), ShortString255::Cut("1.5"), 'F', 0),
               EConvertError);
  EXPECT_EQ(present, 0);
}

TEST_F(StringToSVFieldTest, WritesToAnUnalignedDestination) {
  Buffer buffer = MarkedBuffer();
  std::uint8_t present = 0;
  // A field may start at an odd offset in a record. The value is written one byte into the buffer
  // and read back with memcpy, because access through a double pointer would need an aligned
  // address.
  StringToSVField(present, buffer.data() + 1, ShortString255::Cut("2.5"), 'F', 0);
  EXPECT_EQ(buffer[0], kMarker);
  double value = 0;
  std::memcpy(&value, buffer.data() + 1, sizeof value);
  EXPECT_EQ(value, 2.5);
}

}  // namespace
