// What design-time packages register: components on the pages of the palette, and
// property editors for properties chosen by type, component class and name.
//
// A registration of an editor names a property type, and optionally a component class
// (the editor then serves that class and its descendants only) and a property name (the
// editor then serves properties of that name only). For a property the most specific
// matching registration wins: one that names the property beats one that does not;
// among those, the one for the class nearest to the component's own class beats those
// for its ancestors and those for any class; among equals, the later one wins (a
// package loaded later overrides an earlier one).
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/design/ComponentClass.h"
#include "platform/design/PropertyEditor.h"

class TDesigner;

// A component class on a palette page.
struct TPaletteEntry {
  std::string Page;
  const TComponentClass* Class = nullptr;
};

// A property editor registration.
struct TEditorRegistration {
  TTypeInfo PropertyType;
  // Null: any component class.
  const TComponentClass* ComponentClass = nullptr;
  // Empty: any property name.
  std::string PropertyName;
  TPropertyEditorClass Editor;
};

class TDesignRegistry {
 public:
  // Puts the classes on palette page `page`, in order. REQUIRES classes that outlive
  // the registry (a package stays loaded while its registrations are in use).
  void RegisterComponents(std::string_view page, std::initializer_list<const TComponentClass*> classes);
  // Registers editor for properties of type `type`, of components of `componentClass`
  // (null: any) named `propertyName` (empty: any name).
  void RegisterPropertyEditor(const TTypeInfo& type, const TComponentClass* componentClass,
                              std::string_view propertyName, TPropertyEditorClass editor);

  const std::vector<TPaletteEntry>& Components() const { return components_; }
  const std::vector<TEditorRegistration>& PropertyEditors() const { return editors_; }
  // The palette's page names in the order they first appeared.
  std::vector<std::string> Pages() const;
  // The registered class of that name (ignoring case), or null.
  const TComponentClass* FindComponentClass(std::string_view className) const;

  // The registration that edits `property` of components of `componentClass`, or null
  // when none matches.
  const TEditorRegistration* FindEditor(const TComponentClass& componentClass,
                                        const TPropertyInfo& property) const;
  // An editor for `property` of component (of `componentClass`): the registered one,
  // else the string editor for string properties, else the base editor.
  std::unique_ptr<TPropertyEditor> CreateEditor(TDesigner& designer, TComponent& component,
                                                const TComponentClass& componentClass,
                                                const TPropertyInfo& property) const;

 private:
  std::vector<TPaletteEntry> components_;
  std::vector<TEditorRegistration> editors_;
};
