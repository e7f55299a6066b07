// Floating-point fields: an 8-byte double with an optional allowed range (MinValue to
// MaxValue; both 0 means no range). The currency field is a float field that holds
// amounts of money.
#pragma once

#include "platform/db/Field.h"

class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner = nullptr) : TFloatField(owner, ftFloat) {}
  int DataSize() const override { return 8; }

  double MinValue() const { return minValue_; }
  void SetMinValue(double value) { minValue_ = value; }
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value) { maxValue_ = value; }

 protected:
  TFloatField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

  double GetAsFloat() const override;
  // A value outside the allowed range raises SFieldRangeError.
  void SetAsFloatValue(double value) override;
  // Rounds half to even; a value beyond 32 bits raises SFieldRangeError.
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override { SetAsFloatValue(value); }
  std::string GetAsString() const override;
  // Empty clears; a text that is not a number raises SInvalidFloatValue.
  void SetAsStringValue(const std::string& text) override;
  Variant GetAsVariant() const override { return Variant(GetAsFloat()); }
  void SetVarValue(const Variant& value) override { SetAsFloatValue(value.AsDouble()); }

 private:
  double minValue_ = 0;
  double maxValue_ = 0;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner = nullptr) : TFloatField(owner, ftCurrency) {}
};
