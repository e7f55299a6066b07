// The string field: up to Size characters of Windows-1252 text, exchanged with the
// dataset as Size + 1 bytes ending in a zero byte. Texts longer than Size are cut.
// Numbers, Booleans and date-times convert to and from the text with the process-wide
// FormatSettings.
#pragma once

#include "platform/db/Field.h"

class TStringField : public TField {
 public:
  // The largest Size a string field accepts.
  static constexpr int MaxSize = 8192;

  explicit TStringField(TComponent* owner = nullptr) : TField(owner, ftString, 20) {}
  int DataSize() const override { return Size() + 1; }

 protected:
  void CheckTypeSize(int size) const override;
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& text) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerValue(std::int32_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double value) override;
  // True when the text begins with T or Y (either case).
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime value) override;
  Variant GetAsVariant() const override { return Variant(GetAsString()); }
  void SetVarValue(const Variant& value) override { SetAsStringValue(value.AsString()); }
  int DefaultDisplayWidth() const override { return Size(); }

 private:
  // The text read through the dataset (GetTextData), returned without a copy.
  std::string TextFromDataSet() const;
};
