// Integer fields: a signed 32-bit value, with an optional allowed range (MinValue to
// MaxValue; both 0 means no range). The auto-increment field is an integer field whose
// values the storage assigns.
#pragma once

#include "platform/db/Field.h"

class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner = nullptr) : TIntegerField(owner, ftInteger) {}
  int DataSize() const override { return 4; }

  std::int32_t MinValue() const { return minValue_; }
  void SetMinValue(std::int32_t value) { minValue_ = value; }
  std::int32_t MaxValue() const { return maxValue_; }
  void SetMaxValue(std::int32_t value) { maxValue_ = value; }

 protected:
  TIntegerField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

  std::string GetAsString() const override;
  // An empty text clears the field; a text that is not an integer raises
  // SInvalidIntegerValue.
  void SetAsStringValue(const std::string& text) override;
  std::int32_t GetAsInteger() const override;
  // A value outside the allowed range raises SFieldRangeError.
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override { return GetAsInteger(); }
  // Rounds half to even; values beyond 32 bits or not finite raise SFieldRangeError.
  void SetAsFloatValue(double value) override;
  Variant GetAsVariant() const override { return Variant(GetAsInteger()); }
  void SetVarValue(const Variant& value) override { SetAsIntegerValue(value.AsInteger()); }
  int DefaultDisplayWidth() const override { return 11; }

 private:
  std::int32_t minValue_ = 0;
  std::int32_t maxValue_ = 0;
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner = nullptr) : TIntegerField(owner, ftAutoInc) {}
};
