// Reading, writing and range checks of integer fields.
#include "platform/db/IntegerField.h"

#include <cmath>
#include <limits>

#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

// Converts integer field values to and from text and floating point. Text and float writes both
// end in SetAsIntegerValue, the one place that applies the allowed range before storing. Null
// reads as an empty text but as the number 0.
std::string TIntegerField::GetAsString() const {
  std::int32_t v = 0;
  return GetData(&v) ? IntToStr(v) : std::string();
}

void TIntegerField::SetAsStringValue(const std::string& text) {
  if (text.empty()) {
    Clear();
    return;
  }
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) DatabaseErrorFmt(SInvalidIntegerValue, {text, DisplayName()});
  SetAsIntegerValue(v);
}

std::int32_t TIntegerField::GetAsInteger() const {
  // A browsed value the dataset said where to find is read from the record itself.
  if (const std::uint8_t* record = DirectRecord(TDirectForm::Bytes)) return DirectBytes<std::int32_t>(record);
  std::int32_t v = 0;
  return GetDataFromDataSet(&v) ? v : 0;
}

void TIntegerField::SetAsIntegerValue(std::int32_t value) {
  // Either bound being nonzero switches on both checks: with 0 and 100, a value of -1 is refused.
  if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_)) {
    RangeError(IntToStr(value), IntToStr(minValue_), IntToStr(maxValue_));
  }
  SetData(&value);
}

void TIntegerField::SetAsFloatValue(double value) {
  const double r = std::nearbyint(value);
  // Tested before the cast, since converting an out-of-range double to a 32-bit integer is
  // undefined; the negated form also catches NaN.
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) {
    const bool ranged = minValue_ != 0 || maxValue_ != 0;
    // The message names the field's own range if it has one: 3e9 sent to a field limited to 1 to
    // 10 reports 1 and 10, not the 32-bit limits.
    RangeError(FloatToStr(value), IntToStr(ranged ? minValue_ : std::numeric_limits<std::int32_t>::min()),
               IntToStr(ranged ? maxValue_ : std::numeric_limits<std::int32_t>::max()));
  }
  SetAsIntegerValue(static_cast<std::int32_t>(r));
}
