// Reading and writing string fields and their text conversions.
#include "platform/db/StringField.h"

#include <cstring>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

// Carries a string field's value between callers and the dataset, with text as the common form.
// The numeric, Boolean and date-time getters parse what GetAsString returns, and their setters
// format a text for SetAsStringValue, so both directions meet in those two methods. The size check
// accepts 0 and 8192 and rejects -1 and 8193.
void TStringField::CheckTypeSize(int size) const {
  if (size < 0 || size > MaxSize) DatabaseError(SInvalidFieldSize);
}

std::string TStringField::GetAsString() const {
  // A browsed text the dataset said where to find is made from the record at once.
  if (const std::uint8_t* record = DirectRecord(TDirectForm::Text)) {
    const char* value = nullptr;
    std::size_t length = 0;
    return DirectText(record, value, length) ? std::string(value, length) : std::string();
  }
  return TextFromDataSet();
}

std::string TStringField::TextFromDataSet() const {
  std::string text;
  GetTextData(text);
  return text;
}

// The buffer starts as zeros and at most Size bytes are copied, so the last byte stays the
// terminator. With Size 20 the buffer has 21 bytes: a text of 25 keeps its first 20, and byte 21
// remains zero.
void TStringField::SetAsStringValue(const std::string& text) {
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()), '\0');
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), static_cast<std::size_t>(Size())));
  SetData(buffer.data());
}

std::int32_t TStringField::GetAsInteger() const { return StrToInt(GetAsString()); }
void TStringField::SetAsIntegerValue(std::int32_t value) { SetAsStringValue(IntToStr(value)); }
double TStringField::GetAsFloat() const { return StrToFloat(GetAsString()); }
void TStringField::SetAsFloatValue(double value) { SetAsStringValue(FloatToStr(value)); }

bool TStringField::GetAsBoolean() const {
  const std::string s = GetAsString();
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

void TStringField::SetAsBooleanValue(bool value) { SetAsStringValue(value ? "T" : "F"); }
TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }
void TStringField::SetAsDateTimeValue(TDateTime value) { SetAsStringValue(DateTimeToStr(value)); }
