// Conversions of date, time and date-time fields between TDateTime values and their
// buffer forms.
#include "platform/db/DateTimeField.h"

#include <cstdint>

#include "platform/core/DateTime.h"
#include "platform/core/TimeStamp.h"
#include "platform/db/DataSet.h"

TDateTime TDateTimeField::GetAsDateTime() const {
  // A browsed date-time the dataset said where to find is read from the record itself:
  // what the buffer form (milliseconds) converts back to.
  if (const std::uint8_t* record = DirectRecord(TDirectForm::DateTime)) {
    double stored = 0;
    return DirectStored(record, stored) ? RoundDateTimeToMSecs(stored) : 0;
  }
  switch (DataType()) {
    case ftDate: {
      std::int32_t day = 0;
      if (!GetData(&day)) return 0;
      return TimeStampToDateTime(TTimeStamp{0, day});
    }
    case ftTime: {
      std::int32_t ms = 0;
      if (!GetData(&ms)) return 0;
      return TimeStampToDateTime(TTimeStamp{ms, DateDelta});
    }
    default: {
      TDateTime value = 0;
      if (!GetDateTimeData(value)) return 0;
      return value;
    }
  }
}

void TDateTimeField::SetAsDateTimeValue(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  switch (DataType()) {
    case ftDate: SetData(&stamp.Date); break;
    case ftTime: SetData(&stamp.Time); break;
    default: {
      const double ms = TimeStampToMSecs(stamp);
      SetData(&ms);
    }
  }
}

std::string TDateTimeField::GetAsString() const {
  if (IsNull()) return std::string();
  const TDateTime v = GetAsDateTime();
  switch (DataType()) {
    case ftDate: return DateToStr(v);
    case ftTime: return TimeToStr(v);
    default: return DateTimeToStr(v);
  }
}

void TDateTimeField::SetAsStringValue(const std::string& text) {
  if (text.empty()) {
    Clear();
    return;
  }
  switch (DataType()) {
    case ftDate: SetAsDateTimeValue(StrToDate(text)); break;
    case ftTime: SetAsDateTimeValue(StrToTime(text)); break;
    default: SetAsDateTimeValue(StrToDateTime(text)); break;
  }
}
