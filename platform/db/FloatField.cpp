// Reading, writing and range checks of float and currency fields.
#include "platform/db/FloatField.h"

#include <cmath>
#include <limits>

#include "platform/core/SysUtils.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

// Moves doubles between callers and the record, with text and integer conversions layered on top.
// Reads try the two direct record forms first and then ask the dataset, giving 0 for null. Text
// writes are parsed and passed to SetAsFloatValue, which holds the range check, before SetData
// stores the value.
double TFloatField::GetAsFloat() const {
  // A browsed value the dataset said where to find is read from the record itself.
  if (const std::uint8_t* record = DirectRecord(TDirectForm::Bytes)) return DirectBytes<double>(record);
  if (const std::uint8_t* record = DirectRecord(TDirectForm::Converted)) return DirectConverted(record);
  double v = 0;
  return GetDataFromDataSet(&v) ? v : 0;
}

void TFloatField::SetAsFloatValue(double value) {
  // The comparison is negated so that NaN, which fails every comparison, is refused too when a
  // range is set.
  if ((minValue_ != 0 || maxValue_ != 0) && !(value >= minValue_ && value <= maxValue_)) {
    RangeError(FloatToStr(value), FloatToStr(minValue_), FloatToStr(maxValue_));
  }
  SetData(&value);
}

std::int32_t TFloatField::GetAsInteger() const {
  const double v = GetAsFloat();
  // Rounding precedes the limit test: in the default rounding mode 2.5 gives 2 and 3.5 gives 4,
  // while 2147483647.5 rounds up to 2147483648 and is refused.
  const double r = std::nearbyint(v);
  if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) {
    RangeError(FloatToStr(v), IntToStr(std::numeric_limits<std::int32_t>::min()),
               IntToStr(std::numeric_limits<std::int32_t>::max()));
  }
  return static_cast<std::int32_t>(r);
}

std::string TFloatField::GetAsString() const {
  double v = 0;
  // GetData tells null from zero, so a null gives an empty text and not "0".
  return GetData(&v) ? FloatToStr(v) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& text) {
  if (text.empty()) {
    Clear();
    return;
  }
  double v = 0;
  if (!TryStrToFloat(text, v)) DatabaseErrorFmt(SInvalidFloatValue, {text, DisplayName()});
  SetAsFloatValue(v);
}
