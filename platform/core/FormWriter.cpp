// Printing objects as stored properties: each property by kind, defaults left out.
#include "platform/core/FormWriter.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"

namespace {

// Turns a live component into a TFormObject tree and from there into text. FormOfComponent makes
// one node for the root and one for each component in its list; ObjectOf fills a node by having
// Collect pass every registered property to CollectOne, which appends it or leaves it out. A
// sub-object leads back into Collect with a longer name prefix, a collection item with an empty
// one. The core classes must be registered before properties are collected, so the entry points do
// that first; an object whose class is not registered raises EComponentError.
const TClassInfo& InfoOf(const TPersistent& object) {
  const TClassInfo* info = ClassInfoOf(object);
  if (info == nullptr) throw EComponentError("Class " + std::string(object.ClassName()) + " is not registered");
  return *info;
}

TFormValue Ident(std::string name) {
  TFormValue v;
  v.kind = TFormValue::vIdent;
  v.text = std::move(name);
  return v;
}

void Collect(const TPersistent& object, const std::string& prefix, std::vector<TFormProperty>& out);

// Appends the stored form of one property unless it holds its default.
void CollectOne(const TPersistent& object, const TPropInfo& p, const std::string& prefix,
                std::vector<TFormProperty>& out) {
  if (p.stored && !p.stored(object)) return;
  TFormProperty prop;
  prop.name = prefix + p.name;
  TFormValue& v = prop.value;
  switch (p.kind) {
    case TPropKind::Integer: {
      const std::int64_t n = p.getOrd(object);
      if (p.ordDefault && *p.ordDefault == n) return;
      v.kind = TFormValue::vInteger;
      v.integer = n;
      // A number with a registered identifier is written as that identifier, the first match
      // winning; otherwise it stays a number.
      for (const auto& [name, value] : p.idents) {
        if (value == n) {
          v = Ident(name);
          break;
        }
      }
      break;
    }
    case TPropKind::Float:
      v.kind = TFormValue::vFloat;
      v.real = p.getFloat(object);
      if (p.floatDefault && *p.floatDefault == v.real) return;
      break;
    case TPropKind::String:
      v.kind = TFormValue::vString;
      v.text = p.getStr(object);
      // Without a registered default, the empty string counts as the default.
      if (p.strDefault ? *p.strDefault == v.text : v.text.empty()) return;
      break;
    case TPropKind::Enum: {
      const std::int64_t n = p.getOrd(object);
      if (p.ordDefault && *p.ordDefault == n) return;
      if (n < 0 || n >= static_cast<std::int64_t>(p.names.size())) {
        throw EComponentError("Property " + prop.name + " holds an ordinal without a name");
      }
      v = Ident(p.names[static_cast<std::size_t>(n)]);
      break;
    }
    case TPropKind::Set: {
      const std::int64_t mask = p.getOrd(object);
      if (p.ordDefault && *p.ordDefault == mask) return;
      v.kind = TFormValue::vSet;
      for (std::size_t i = 0; i < p.names.size(); ++i) {
        // Bit i stands for names[i]: with names a, b and c, a mask of 5 gives [a, c].
        if ((mask >> i) & 1) v.names.push_back(p.names[i]);
      }
      break;
    }
    case TPropKind::Class:
      // A sub-object has no value of its own: its properties go straight into out under dotted
      // names such as Font.Name, and prop is dropped. A null one adds nothing.
      if (const TPersistent* sub = p.getObject(object)) Collect(*sub, prop.name + ".", out);
      return;
    case TPropKind::Component: {
      const TComponent* c = p.getComponent(object);
      // A reference is stored by name, so one to an unnamed component cannot be written and is
      // left out.
      if (c == nullptr || c->Name().empty()) return;
      v = Ident(c->Name());
      break;
    }
    case TPropKind::Strings: {
      const std::vector<std::string> lines = p.getStrings(object);
      if (lines.empty()) return;
      prop.name += ".Strings";
      v.kind = TFormValue::vList;
      for (const std::string& line : lines) {
        TFormValue e;
        e.kind = TFormValue::vString;
        e.text = line;
        v.list.push_back(std::move(e));
      }
      break;
    }
    case TPropKind::Collection: {
      const TCollection* coll = p.getCollection(object);
      if (coll == nullptr || coll->Count() == 0) return;
      v.kind = TFormValue::vCollection;
      for (int i = 0; i < coll->Count(); ++i) {
        TFormValue::Item item;
        // Each item has its own property list, so names start afresh without a prefix.
        Collect(*coll->Items(i), "", item.properties);
        v.items.push_back(std::move(item));
      }
      break;
    }
    case TPropKind::Binary:
      v.kind = TFormValue::vBinary;
      v.text = p.getStr(object);
      if (v.text.empty()) return;
      break;
    case TPropKind::Method: {
      std::string name = p.getMethod(object);
      if (name.empty()) return;
      v = Ident(std::move(name));
      break;
    }
  }
  out.push_back(std::move(prop));
}

void Collect(const TPersistent& object, const std::string& prefix, std::vector<TFormProperty>& out) {
  for (const TPropInfo* p : InfoOf(object).AllProperties()) CollectOne(object, *p, prefix, out);
}

TFormObject ObjectOf(const TComponent& c) {
  TFormObject obj;
  obj.name = c.Name();
  obj.className = InfoOf(c).name;
  Collect(c, "", obj.properties);
  return obj;
}

}  // namespace

std::vector<TFormProperty> StoredPropertiesOf(const TPersistent& object) {
  RegisterCoreClasses();
  std::vector<TFormProperty> out;
  Collect(object, "", out);
  return out;
}

TFormObject FormOfComponent(const TComponent& root) {
  RegisterCoreClasses();
  TFormObject form = ObjectOf(root);
  // Children become nodes directly below the root, one level deep; the components they own
  // themselves are not visited.
  for (int i = 0; i < root.ComponentCount(); ++i) form.children.push_back(ObjectOf(*root.Components(i)));
  return form;
}

std::string WriteComponentText(const TComponent& root) { return FormTextOf(FormOfComponent(root)); }
