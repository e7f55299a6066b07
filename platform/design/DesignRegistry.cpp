// Registrations and the choice of the most specific editor.
#include "platform/design/DesignRegistry.h"

#include <algorithm>

#include "platform/core/SysUtils.h"

// Keeps palette entries and editor registrations in the order they arrive and picks from them for
// a given property. FindEditor filters and ranks the registrations, and CreateEditor builds the
// winner or a default. Classes are held by pointer, while page and property names are copied.
void TDesignRegistry::RegisterComponents(std::string_view page,
                                         std::initializer_list<const TComponentClass*> classes) {
  for (const TComponentClass* c : classes) components_.push_back({std::string(page), c});
}

void TDesignRegistry::RegisterPropertyEditor(const TTypeInfo& type, const TComponentClass* componentClass,
                                             std::string_view propertyName, TPropertyEditorClass editor) {
  editors_.push_back({type, componentClass, std::string(propertyName), std::move(editor)});
}

std::vector<std::string> TDesignRegistry::Pages() const {
  std::vector<std::string> pages;
  for (const TPaletteEntry& e : components_) {
    const bool known = std::any_of(pages.begin(), pages.end(),
                                   [&e](const std::string& p) { return SameText(p, e.Page); });
    if (!known) pages.push_back(e.Page);
  }
  return pages;
}

// With duplicate names the first registration wins, unlike editors, where the later of two equals
// does.
const TComponentClass* TDesignRegistry::FindComponentClass(std::string_view className) const {
  for (const TPaletteEntry& e : components_) {
    if (SameText(e.Class->ClassName, className)) return e.Class;
  }
  return nullptr;
}

// The result points into editors_, so a further RegisterPropertyEditor call may invalidate it.
const TEditorRegistration* TDesignRegistry::FindEditor(const TComponentClass& componentClass,
                                                       const TPropertyInfo& property) const {
  const TEditorRegistration* best = nullptr;
  // (names the property, depth of the registered class or -1 for any class)
  std::pair<bool, int> bestRank{false, -2};
  for (const TEditorRegistration& r : editors_) {
    if (!SameType(r.PropertyType, property.PropType)) continue;
    if (r.ComponentClass != nullptr && !componentClass.InheritsFrom(r.ComponentClass->ClassName)) continue;
    if (!r.PropertyName.empty() && !SameText(r.PropertyName, property.Name)) continue;
    // Pairs compare their first member first, so a registration naming the property, {true, -1},
    // beats an unnamed one for a class at depth 5, {false, 5}. Classes that pass the filter lie on
    // one ancestor chain, so greater depth means nearer to the component's class; -1 puts "any
    // class" below even the root's 0.
    const std::pair<bool, int> rank{!r.PropertyName.empty(),
                                    r.ComponentClass != nullptr ? r.ComponentClass->Depth() : -1};
    // The >= lets a later registration of equal rank replace the earlier one.
    if (best == nullptr || rank >= bestRank) {
      best = &r;
      bestRank = rank;
    }
  }
  return best;
}

std::unique_ptr<TPropertyEditor> TDesignRegistry::CreateEditor(TDesigner& designer, TComponent& component,
                                                               const TComponentClass& componentClass,
                                                               const TPropertyInfo& property) const {
  if (const TEditorRegistration* r = FindEditor(componentClass, property)) {
    return r->Editor.Create(designer, component, property);
  }
  // Without a registration only the two string kinds get TStringProperty; a Boolean, being
  // tkEnumeration, falls through to the base editor.
  if (property.PropType.Kind == tkString || property.PropType.Kind == tkLString) {
    return std::make_unique<TStringProperty>(designer, component, property);
  }
  return std::make_unique<TPropertyEditor>(designer, component, property);
}
