// Reading, writing and the display values of Boolean fields.
#include "platform/db/BooleanField.h"

#include <cstdint>

#include "platform/core/Cp1252.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"

// Turns a Boolean field's 16-bit value into a bool or a display text and back. Reads take any
// nonzero value as true, while writes store just 1 or 0. Both display texts come from one string
// split at its first semicolon; without one the false text is left empty, and then no input can
// match it.
void TBooleanField::SetDisplayValues(std::string_view values) {
  const auto semi = values.find(';');
  trueText_ = std::string(values.substr(0, semi));
  falseText_ = semi == std::string_view::npos ? std::string() : std::string(values.substr(semi + 1));
}

bool TBooleanField::GetAsBoolean() const {
  // A browsed value the dataset said where to find is read from the record itself.
  if (const std::uint8_t* record = DirectRecord(TDirectForm::Bytes)) return DirectBytes<std::int16_t>(record) != 0;
  std::int16_t v = 0;
  return GetDataFromDataSet(&v) && v != 0;
}

void TBooleanField::SetAsBooleanValue(bool value) {
  const std::int16_t v = value ? 1 : 0;
  SetData(&v);
}

std::string TBooleanField::GetAsString() const {
  std::int16_t v = 0;
  if (!GetData(&v)) return std::string();
  return v != 0 ? trueText_ : falseText_;
}

void TBooleanField::SetAsStringValue(const std::string& text) {
  if (text.empty()) {
    Clear();
    return;
  }
  auto begins = [&text](const std::string& full) {
    return text.size() <= full.size() && AnsiSameText(full.substr(0, text.size()), text);
  };
  // The true text is tried first, so with "Yes;Yellow" the input "ye" sets true.
  if (begins(trueText_)) {
    SetAsBooleanValue(true);
  } else if (begins(falseText_)) {
    SetAsBooleanValue(false);
  } else {
    DatabaseErrorFmt(SInvalidBoolValue, {text, DisplayName()});
  }
}
