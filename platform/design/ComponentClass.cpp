// Type and class descriptors and the name-based matching of both.
#include "platform/design/ComponentClass.h"

#include "platform/core/SysUtils.h"

// Describes types and classes and answers questions about them by walking Parent links from a
// class towards the root. Names are compared through SameText, so two separate descriptors with
// the same name match. The shared descriptors are function-local statics, built on first call,
// which lets other descriptors hold their addresses.
bool SameType(const TTypeInfo& a, const TTypeInfo& b) {
  return a.Kind == b.Kind && SameText(a.Name, b.Name);
}

bool BooleanValue(std::string_view text) {
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

const TTypeInfo& ShortStringType() {
  static const TTypeInfo type{tkString, "ShortString"};
  return type;
}

const TTypeInfo& StringType() {
  static const TTypeInfo type{tkLString, "string"};
  return type;
}

const TTypeInfo& BooleanType() {
  static const TTypeInfo type{tkEnumeration, "Boolean"};
  return type;
}

bool TComponentClass::InheritsFrom(std::string_view className) const {
  for (const TComponentClass* c = this; c != nullptr; c = c->Parent) {
    if (SameText(c->ClassName, className)) return true;
  }
  return false;
}

// Counting starts at Parent, so the root gives 0 and its direct child 1. FindEditor ranks
// registrations by this number.
int TComponentClass::Depth() const {
  int depth = 0;
  for (const TComponentClass* c = Parent; c != nullptr; c = c->Parent) ++depth;
  return depth;
}

// The nearest declaration wins: a class that republishes an ancestor's property hides it here. The
// pointer refers into that class's Properties, so the vector must not change while it is held.
const TPropertyInfo* TComponentClass::FindProperty(std::string_view name) const {
  for (const TComponentClass* c = this; c != nullptr; c = c->Parent) {
    for (const TPropertyInfo& p : c->Properties) {
      if (SameText(p.Name, name)) return &p;
    }
  }
  return nullptr;
}

// Recursion puts the root's properties first; a republished name appears once for each class
// declaring it.
std::vector<const TPropertyInfo*> TComponentClass::AllProperties() const {
  std::vector<const TPropertyInfo*> all;
  if (Parent != nullptr) all = Parent->AllProperties();
  for (const TPropertyInfo& p : Properties) all.push_back(&p);
  return all;
}

const TComponentClass& ComponentClass() {
  static const TComponentClass root{
      "TComponent",
      nullptr,
      {},
      {{"Name", ShortStringType(), [](TComponent& c) { return c.Name(); },
        [](TComponent& c, std::string_view value) { c.SetName(value); }}}};
  return root;
}
