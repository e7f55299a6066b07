// The base editor's text read and write.
#include "platform/design/PropertyEditor.h"

#include "platform/design/Designer.h"

// Gives editors their default behaviour on top of the property's Get and Set functions. Reads go
// through GetStrValue and writes through SetStrValue, which tells the designer of the change. An
// empty Set function is what marks a property read-only.
TPropertyAttributes TPropertyEditor::GetAttributes() {
  return property_.Set ? TPropertyAttributes{} : TPropertyAttributes{paReadOnly};
}

std::string TPropertyEditor::GetValue() { return GetStrValue(); }

void TPropertyEditor::SetValue(std::string_view value) { SetStrValue(value); }

void TPropertyEditor::GetValues(const std::function<void(const std::string&)>&) {}

void TPropertyEditor::Edit() {}

std::vector<std::string> TPropertyEditor::Values() {
  std::vector<std::string> values;
  // GetValues is virtual, so a derived editor's list is collected here without overriding Values.
  GetValues([&values](const std::string& value) { values.push_back(value); });
  return values;
}

std::string TPropertyEditor::GetStrValue() { return property_.Get(component_); }

void TPropertyEditor::SetStrValue(std::string_view value) {
  if (!property_.Set) throw EComponentError("Property " + property_.Name + " is read-only");
  property_.Set(component_, value);
  designer_.Modified();
}
