// Storing imported text in fields of each type: numbers with thousands separators, money
// with its dollar sign, dates and times in the chosen order, and what is refused.
#include <gtest/gtest.h>

#include "ConvertTestSupport.h"
#include "app/convert/FieldStore.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Field.h"

namespace convert_test {
namespace {

// The numbers are positions in the table's field list, so the order must stay that of the columns
// in SetUp.
enum { kName, kCount, kRatio, kAmount, kStamp, kFlag, kAuto };

// Each test passes text to StoreTextInField for one field of a record that SetUp has opened, then
// checks the returned text, the field itself or the exception. The record is never posted, so
// several cases in a test write over the same fields one after another.
class StoreText : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    table_ = &MakeTable("target", {{"Name", 'S', 20}, {"Count", 'I'}, {"Ratio", 'F'}, {"Amount", 'C'},
                                   {"Stamp", 'D'}, {"Flag", 'B'}, {"Auto", 'A'}},
                        {{"", {kAuto}}});
    table_->Insert();
  }
  TField& Field(int i) { return *table_->Fields()[i]; }
  TSandrovel* table_ = nullptr;
};

TEST_F(StoreText, ConvertsEachTypeAndGivesTheStoredText) {
  struct Case {
    int field;
    const char* text;
    const char* stored;
  };
  // Commas are dropped from numbers but kept in strings, trailing blanks after a number are
  // ignored, and the dollar sign may be missing. The returned text is the field's own form, so "f"
  // comes back as "False" and "$1,234.50" as "1234.5".
  for (const Case& c : {Case{kName, "Smith, J.", "Smith, J."},
                        Case{kCount, "1,234", "1234"},
                        Case{kCount, "-17   ", "-17"},
                        Case{kRatio, "1,234.5 ", "1234.5"},
                        Case{kAmount, "$1,234.50", "1234.5"},
                        Case{kAmount, "1234.50", "1234.5"},
                        Case{kFlag, "True", "True"},
                        Case{kFlag, "f", "False"}}) {
    EXPECT_EQ(StoreTextInField(c.text, Field(c.field), "MDY"), c.stored) << c.text;
  }
}

TEST_F(StoreText, ThousandsSeparatorFollowsTheSettings) {
  GlobalFormatSettings().ThousandSeparator = '.';
  GlobalFormatSettings().DecimalSeparator = ',';
  // With the two separators swapped, the point is removed and the comma kept as the decimal sign,
  // in the returned text as well.
  EXPECT_EQ(StoreTextInField("1.234,5", Field(kRatio), "MDY"), "1234,5");
}

TEST_F(StoreText, RefusesTextsTheFieldCannotTake) {
  // 99999999999 is all digits but beyond a 32-bit integer, and "$$5" shows that only one dollar
  // sign is accepted. The auto-increment field takes no text at all, not even a valid number.
  for (const auto& [field, text] : std::vector<std::pair<int, std::string>>{
           {kCount, "12x"}, {kCount, "99999999999"}, {kRatio, "1.2.3"}, {kAmount, "$$5"},
           {kFlag, "maybe"}, {kAuto, "5"}}) {
    EXPECT_ANY_THROW(StoreTextInField(text, Field(field), "MDY")) << text;
  }
}

TEST_F(StoreText, ReadsDatesAndTimesInTheChosenOrder) {
  struct Case {
    const char* text;
    const char* order;
    int year, month, day, hour, minute;
  };
  // The order decides which part is which, whatever separates them: slash, point, dash, or blanks
  // around a month name. 12:15 AM must become hour 0 and 1:30 PM hour 13. The 1850 case checks
  // that a time on a date before 1900 is still read as 6:00.
  for (const Case& c : {Case{"12/25/1999", "MDY", 1999, 12, 25, 0, 0},
                        Case{"25.12.1999 23:10", "DMY", 1999, 12, 25, 23, 10},
                        Case{"1/2/2000 1:30 PM", "MDY", 2000, 1, 2, 13, 30},
                        Case{"1/2/2000 12:15 AM", "MDY", 2000, 1, 2, 0, 15},
                        Case{"1850-03-04 06:00", "YMD", 1850, 3, 4, 6, 0},
                        Case{"12 Jan 2000", "DMY", 2000, 1, 12, 0, 0}}) {
    StoreTextInField(c.text, Field(kStamp), c.order);
    int y, m, d, h, n, s, ms;
    DecodeDate(Field(kStamp).AsDateTime(), y, m, d);
    DecodeTime(Field(kStamp).AsDateTime(), h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{c.year, c.month, c.day, c.hour, c.minute}))
        << c.text;
  }
}

TEST_F(StoreText, DateTextWithoutThreePartsIsNullAndAnError) {
  // A valid date is stored first, so that the null found afterwards must come from the failed call
  // and not from the new record.
  StoreTextInField("1/2/2000", Field(kStamp), "MDY");
  try {
    StoreTextInField("12/25", Field(kStamp), "MDY");
    // Reached only if the call above did not throw.
    ADD_FAILURE() << "a date without its year was taken";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "12/25 is not a valid date");
  }
  // The field is cleared although the call threw, so a caller that catches the error finds no old
  // date left in it.
  EXPECT_TRUE(Field(kStamp).IsNull());
  // Blanks only are no value at all: null, no error.
  StoreTextInField("1/2/2000", Field(kStamp), "MDY");
  EXPECT_EQ(StoreTextInField("   ", Field(kStamp), "MDY"), "");
  EXPECT_TRUE(Field(kStamp).IsNull());
}

TEST_F(StoreText, ImpossibleDatesAndTimesAreRefused) {
  // Three well-formed parts are not enough: 30 February does not exist, and below the date is real
  // but hour 25 is not.
  EXPECT_THROW(StoreTextInField("2/30/2000", Field(kStamp), "MDY"), EConvertError);
  EXPECT_THROW(StoreTextInField("2/3/2000 25:00", Field(kStamp), "MDY"), EConvertError);
}

}  // namespace
}  // namespace convert_test
