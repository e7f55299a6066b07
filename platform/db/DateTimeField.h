// Date and time fields. All three read and write TDateTime values; they differ in the
// buffer form they exchange with the dataset (TimeStamp.h):
//   date-time  8-byte double, milliseconds since the start of day 1
//   date       32-bit day number (the time part is dropped)
//   time       32-bit milliseconds since midnight (the date part is dropped; reading
//              gives a value on day 0, 30 December 1899)
// Texts use the process-wide FormatSettings; values outside years 1 to 9999 raise
// EConvertError.
#pragma once

#include "platform/db/Field.h"

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner = nullptr) : TDateTimeField(owner, ftDateTime) {}
  int DataSize() const override { return DataType() == ftDateTime ? 8 : 4; }

 protected:
  TDateTimeField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  void SetAsFloatValue(double value) override { SetAsDateTimeValue(value); }
  std::string GetAsString() const override;
  // Empty clears; a text that does not read as a date/time raises EConvertError.
  void SetAsStringValue(const std::string& text) override;
  Variant GetAsVariant() const override { return Variant::FromDateTime(GetAsDateTime()); }
  void SetVarValue(const Variant& value) override { SetAsDateTimeValue(value.AsDateTime()); }
  int DefaultDisplayWidth() const override { return 18; }
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner = nullptr) : TDateTimeField(owner, ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner = nullptr) : TDateTimeField(owner, ftTime) {}
};
