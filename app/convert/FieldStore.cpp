// Conversion of imported text into a field (see FieldStore.h).
#include "app/convert/FieldStore.h"

#include <algorithm>

#include "app/convert/CorvaUtils.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/SysUtils.h"
#include "platform/db/Field.h"

namespace {

// Converts one text value to the type of a field and stores it there. StoreText strips numbers of
// separators and trailing blanks, blanks out a dollar sign in money, and sends dates and times
// through the free-text parsers; the field's own SetText takes the rest.
bool IsNumberField(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return true;
    default:
      return false;
  }
}

bool IsDateTimeField(TFieldType type) { return type == ftDate || type == ftTime || type == ftDateTime; }

void StoreDateTime(const std::string& text, TField& field, std::string_view dateOrder) {
  TDateTime date = 0;
  TDateTime time = 0;
  const int end = ParseDateText(text, dateOrder, 1, date);
  if (end <= 0) {
    // Cleared before the throw, so a caller that counts the error and goes on finds a null field,
    // not an old value.
    field.Clear();
    if (Trim(text).empty()) return;
    throw EConvertError(text + " is not a valid date");
  }
  ParseTimeText(text, end, time);
  // Before day 0 the time of day counts away from zero: day -1 at 6:00 is -1 - 0.25 = -1.25.
  field.SetAsDateTime(date >= 0 ? date + time : date - time);
}

}  // namespace

std::string StoreTextInField(std::string_view text, TField& field, std::string_view dateOrder) {
  StoreText(text, field, dateOrder);
  return field.Text();
}

void StoreText(std::string_view text, TField& field, std::string_view dateOrder) {
  std::string value(text);
  const TFieldType type = field.DataType();
  if (IsNumberField(type)) {
    const char thousands = GlobalFormatSettings().ThousandSeparator;
    // With ',' as the separator, "1,234.50 " becomes "1234.50" once the trailing blank is gone
    // too.
    value.erase(std::remove(value.begin(), value.end(), thousands), value.end());
    value = TrimRight(value);
  }
  if (type == ftCurrency) {
    const std::size_t dollar = value.find('$');
    if (dollar != std::string::npos) value[dollar] = ' ';
    field.SetText(value);
  } else if (IsDateTimeField(type)) {
    StoreDateTime(value, field, dateOrder);
  } else {
    field.SetText(value);
  }
}
