// The Boolean field: exchanged with the dataset as 16 bits, 1 for true and 0 for false
// (so a storage that keeps one byte 1 or 0 sees exactly that). Its text form is one of
// two display values, "True;False" unless set otherwise.
#pragma once

#include "platform/db/Field.h"

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner = nullptr) : TField(owner, ftBoolean, 0) {}
  int DataSize() const override { return 2; }

  std::string DisplayValues() const { return trueText_ + ";" + falseText_; }
  // "TrueText;FalseText"; a text without ";" sets only the true text.
  void SetDisplayValues(std::string_view values);

 protected:
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool value) override;
  std::string GetAsString() const override;
  // Empty clears; the true or false text or a beginning of it (ignoring case) sets the
  // value; anything else raises SInvalidBoolValue.
  void SetAsStringValue(const std::string& text) override;
  Variant GetAsVariant() const override { return Variant(GetAsBoolean()); }
  void SetVarValue(const Variant& value) override { SetAsBooleanValue(value.AsBoolean()); }
  int DefaultDisplayWidth() const override { return 5; }

 private:
  std::string trueText_ = "True";
  std::string falseText_ = "False";
};
