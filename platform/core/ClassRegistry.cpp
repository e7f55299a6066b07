// The process-wide table of streamed classes and their stored properties.
#include "platform/core/ClassRegistry.h"

#include <memory>

#include "platform/core/Cp1252.h"

namespace {

// Classes live as long as the process; pointers to them stay valid as more register.
std::vector<std::unique_ptr<TClassInfo>>& Classes() {
  static std::vector<std::unique_ptr<TClassInfo>> classes;
  return classes;
}

// Names that differ only in case are one class here, for lookups and for registration alike.
TClassInfo* Find(std::string_view name) {
  for (auto& c : Classes()) {
    if (AnsiSameText(c->name, name)) return c.get();
  }
  return nullptr;
}

}  // namespace

const TPropInfo* TClassInfo::FindProperty(std::string_view propName) const {
  // Starts at the class itself, so a property it declares again hides the ancestor's of the same
  // name.
  for (const TClassInfo* c = this; c != nullptr; c = c->parent) {
    for (const TPropInfo& p : c->properties) {
      if (AnsiSameText(p.name, propName)) return &p;
    }
  }
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view methodName) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent) {
    for (const TMethodInfo& m : c->methods) {
      if (AnsiSameText(m.name, methodName)) return &m;
    }
  }
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
  std::vector<const TClassInfo*> chain;
  // Each ancestor goes in at the front: for C derived from B derived from A the chain ends as A,
  // B, C. A property declared again by a descendant is listed twice.
  for (const TClassInfo* c = this; c != nullptr; c = c->parent) chain.insert(chain.begin(), c);
  std::vector<const TPropInfo*> all;
  for (const TClassInfo* c : chain) {
    for (const TPropInfo& p : c->properties) all.push_back(&p);
  }
  return all;
}

bool TClassInfo::InheritsFrom(std::string_view className) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent) {
    // The first pass tests the class itself, so a class counts as inheriting from itself.
    if (AnsiSameText(c->name, className)) return true;
  }
  return false;
}

const TClassInfo* FindClassInfo(std::string_view name) { return Find(name); }

// Looks up the exact class name only; a registered ancestor does not stand in for an unregistered
// class.
const TClassInfo* ClassInfoOf(const TPersistent& object) { return Find(object.ClassName()); }

TClassInfo& RegisterClassInfo(std::string_view name, std::string_view parentName) {
  // A repeated registration gets the existing entry unchanged, whatever parentName it passes.
  if (TClassInfo* existing = Find(name)) return *existing;
  auto info = std::make_unique<TClassInfo>();
  info->name = std::string(name);
  if (!parentName.empty()) {
    info->parent = Find(parentName);
    if (info->parent == nullptr) {
      // Raised before the entry joins the table, so a failed registration leaves nothing behind.
      throw EComponentError("Class " + std::string(parentName) + " is not registered");
    }
  }
  Classes().push_back(std::move(info));
  return *Classes().back();
}
