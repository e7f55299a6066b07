// Property editors: the objects a designer makes to show and change one property of
// one component.
//
// An editor states how the designer offers the property (its attributes: a button
// that opens a dialog, a drop-down list of values, no typing), gives the value as text,
// takes a new text, lists the values of its drop-down list and runs its dialog. The base
// editor reads and writes the property's text; every change made through an editor
// marks the form changed through the designer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Set.h"
#include "platform/design/ComponentClass.h"

class TDesigner;

enum TPropertyAttribute {
  paDialog,     // Edit opens a dialog (the inspector shows an ellipsis button)
  paValueList,  // GetValues lists the values offered in a drop-down list
  paReadOnly    // the value cannot be typed (only picked or set through Edit)
};
using TPropertyAttributes = TSet<TPropertyAttribute>;

class TPropertyEditor {
 public:
  // REQUIRES designer, component and property to outlive the editor, and component to
  // be of a class that publishes property.
  TPropertyEditor(TDesigner& designer, TComponent& component, const TPropertyInfo& property)
      : designer_(designer), component_(component), property_(property) {}
  virtual ~TPropertyEditor() = default;
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;

  const std::string& GetName() const { return property_.Name; }
  // The base: read-only when the property cannot be written, else nothing.
  virtual TPropertyAttributes GetAttributes();
  // The value as the designer shows it; the base gives the property's text.
  virtual std::string GetValue();
  // Takes a new value; the base writes the text and marks the form changed.
  virtual void SetValue(std::string_view value);
  // Calls proc with each value of the drop-down list; the base offers none.
  virtual void GetValues(const std::function<void(const std::string&)>& proc);
  // Runs the editor's dialog; the base does nothing.
  virtual void Edit();

  // The drop-down list's values collected (GetValues).
  std::vector<std::string> Values();

 protected:
  TDesigner& Designer() { return designer_; }
  TComponent& GetComponent() { return component_; }
  // The property's text.
  std::string GetStrValue();
  // Writes the property's text, then marks the form changed. Raises what the
  // component's writer raises (the form is then not marked); EComponentError
  // "Property <name> is read-only" for a property that cannot be written.
  void SetStrValue(std::string_view value);

 private:
  TDesigner& designer_;
  TComponent& component_;
  const TPropertyInfo& property_;
};

// The editor of string properties: the value read and written as the plain string.
class TStringProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  std::string GetValue() override { return GetStrValue(); }
  void SetValue(std::string_view value) override { SetStrValue(value); }
};

// An editor class as a registration names it: its class name and how to make one.
struct TPropertyEditorClass {
  std::string ClassName;
  std::function<std::unique_ptr<TPropertyEditor>(TDesigner&, TComponent&, const TPropertyInfo&)> Create;
};

// The editor class of E, named `className`.
template <typename E>
TPropertyEditorClass EditorClassOf(std::string className) {
  return {std::move(className),
          [](TDesigner& designer, TComponent& component, const TPropertyInfo& property) {
            return std::unique_ptr<TPropertyEditor>(new E(designer, component, property));
          }};
}
