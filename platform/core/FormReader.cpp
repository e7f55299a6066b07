// Reading the text form into objects: creation through the registry, property values by
// kind, deferred component references and Loaded in creation order.
#include "platform/core/FormReader.h"

#include <algorithm>
#include <mutex>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Font.h"

// Both reading entry points and SetStoredProperty call this first. The once-flag lets repeated or
// concurrent calls through without registering anything twice.
void RegisterCoreClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClassInfo("TPersistent", "");
    TClassBuilder<TComponent>("TComponent", "TPersistent").Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
    RegisterFontClass();
  });
}

namespace {

// "Font.Name" gives "Font" and "Name". A name without a dot gives one part, and an empty name one
// empty part, so the result is never empty.
std::vector<std::string> SplitDots(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// The phrases complete the "cannot take ..." message of Invalid.
std::string KindName(TFormValue::Kind k) {
  switch (k) {
    case TFormValue::vInteger: return "an integer";
    case TFormValue::vFloat: return "a float";
    case TFormValue::vString: return "a string";
    case TFormValue::vIdent: return "an identifier";
    case TFormValue::vSet: return "a set";
    case TFormValue::vList: return "a list";
    case TFormValue::vCollection: return "a collection";
    case TFormValue::vBinary: return "binary data";
  }
  return "a value";
}

// One reference to a component, kept until the whole form is read.
struct Fixup {
  // Neither pointer owns anything. The object must stay alive until ResolveFixups has run, which
  // is why replacing a collection drops the entries of its items.
  TPersistent* object;
  const TPropInfo* property;
  std::string target;
  int line;
  std::string where;  // "Comp.Prop" for messages
};

// Applies stored values to objects through their registered property descriptions. Component
// references are only collected on the way, so the user of this class must call ResolveFixups once
// every component exists. The root may be null.
class Reader {
 public:
  explicit Reader(TComponent* root) : root_(root) {}

  // Sets every property of the list on object (of class info).
  void SetProperties(TPersistent& object, const std::string& objectName,
                     const std::vector<TFormProperty>& props) {
    for (const TFormProperty& p : props) SetProperty(object, objectName, p);
  }

  // Walks a dotted name one object at a time. For "Font.Name" the first round finds Font and moves
  // target to the font object; the second finds Name in the font's class and applies the value
  // there.
  void SetProperty(TPersistent& object, const std::string& objectName, const TFormProperty& prop) {
    const std::vector<std::string> parts = SplitDots(prop.name);
    TPersistent* target = &object;
    const std::string where = objectName + "." + prop.name;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const TClassInfo* info = ClassInfoOf(*target);
      if (info == nullptr) {
        throw EFormError(prop.line, "Error reading " + where + ": class " +
                                        std::string(target->ClassName()) + " is not registered");
      }
      const TPropInfo* p = info->FindProperty(parts[i]);
      if (p == nullptr) {
        throw EFormError(prop.line, "Error reading " + where + ": Property " + parts[i] +
                                        " does not exist in " + info->name);
      }
      const bool last = i + 1 == parts.size();
      // Stored forms write a string list as "Lines.Strings". The final part is no registered
      // property, so the value is applied to Lines itself, one part before the end.
      if (p->kind == TPropKind::Strings && i + 2 == parts.size() && AnsiSameText(parts[i + 1], "Strings")) {
        Guarded(prop.line, where, [&] { Apply(*target, *p, prop.value, where); });
        return;
      }
      if (last) {
        Guarded(prop.line, where, [&] { Apply(*target, *p, prop.value, where); });
        return;
      }
      if (p->kind != TPropKind::Class) {
        throw EFormError(prop.line, "Error reading " + where + ": " + p->name + " has no sub-properties");
      }
      target = p->getObject(*target);
      if (target == nullptr) throw EFormError(prop.line, "Error reading " + where + ": " + p->name + " is not set");
    }
  }

  // The order of calls is the order in which Loaded runs later: root first, then each component
  // before its children.
  void AddLoaded(TComponent* c) { loaded_.push_back(c); }
  const std::vector<TComponent*>& Loaded() const { return loaded_; }

  void ResolveFixups() {
    for (const Fixup& f : fixups_) {
      TComponent* found = nullptr;
      // The root is compared by its own name before the lookup among its components. With a null
      // root every waiting reference fails as unresolved.
      if (root_ != nullptr && AnsiSameText(f.target, root_->Name())) {
        found = root_;
      } else if (root_ != nullptr) {
        found = root_->FindComponent(f.target);
      }
      if (found == nullptr) {
        throw EFormError(f.line, "Error reading " + f.where + ": unresolved reference to " + f.target);
      }
      Guarded(f.line, f.where, [&] { f.property->setComponent(*f.object, found); });
    }
    fixups_.clear();
  }

 private:
  // Gives errors from setters the line and property path. An EFormError passes unchanged because
  // it already carries a line; wrapping it again would repeat the prefix for nested items.
  template <class F>
  void Guarded(int line, const std::string& where, F&& body) {
    try {
      body();
    } catch (const EFormError&) {
      throw;
    } catch (const Exception& e) {
      throw EFormError(line, "Error reading " + where + ": " + e.Message());
    }
  }

  [[noreturn]] static void Invalid(const TFormValue& v, const TPropInfo& p) {
    throw EFormError(v.line, "Invalid property value: " + p.name + " cannot take " + KindName(v.kind));
  }

  // The position in names is the stored value, compared without regard to case: for Pitch,
  // "fpFixed" gives 2.
  std::int64_t Ordinal(const TFormValue& v, const TPropInfo& p) {
    for (std::size_t i = 0; i < p.names.size(); ++i) {
      if (AnsiSameText(p.names[i], v.text)) return static_cast<std::int64_t>(i);
    }
    throw EFormError(v.line, "Invalid property value: " + v.text + " is not a value of " + p.name);
  }

  // Checks that the kind of the value suits the property before calling a setter. The where text
  // serves messages and waiting references only.
  void Apply(TPersistent& target, const TPropInfo& p, const TFormValue& v, const std::string& where) {
    switch (p.kind) {
      case TPropKind::Integer: {
        std::int64_t n = 0;
        if (v.kind == TFormValue::vInteger) {
          n = v.integer;
        } else if (v.kind == TFormValue::vIdent) {
          auto it = std::find_if(p.idents.begin(), p.idents.end(),
                                 [&](const auto& e) { return AnsiSameText(e.first, v.text); });
          if (it == p.idents.end()) throw EFormError(v.line, "Invalid property value: " + v.text);
          n = it->second;
        } else {
          Invalid(v, p);
        }
        // The limits hold for named values as well as numbers. A Charset of 300 stops here and
        // never reaches the setter.
        if (n < p.minValue || n > p.maxValue) {
          throw EFormError(v.line, "Property value " + std::to_string(n) + " of " + p.name + " out of range");
        }
        p.setOrd(target, n);
        return;
      }
      case TPropKind::Float:
        if (v.kind == TFormValue::vFloat) {
          // A whole number is also accepted for a float property, so 12 is stored as 12.0.
          p.setFloat(target, v.real);
        } else if (v.kind == TFormValue::vInteger) {
          p.setFloat(target, static_cast<double>(v.integer));
        } else {
          Invalid(v, p);
        }
        return;
      case TPropKind::String:
        if (v.kind != TFormValue::vString) Invalid(v, p);
        p.setStr(target, v.text);
        return;
      case TPropKind::Enum:
        if (v.kind != TFormValue::vIdent) Invalid(v, p);
        p.setOrd(target, Ordinal(v, p));
        return;
      case TPropKind::Set: {
        if (v.kind != TFormValue::vSet) Invalid(v, p);
        std::int64_t mask = 0;
        for (const std::string& name : v.names) {
          // Ordinal reads text and line from a value, so each name is put into a copy that keeps
          // the line for messages. Bits are combined with OR: an empty set gives 0, and a repeated
          // name changes nothing.
          TFormValue one = v;
          one.text = name;
          mask |= std::int64_t{1} << Ordinal(one, p);
        }
        p.setOrd(target, mask);
        return;
      }
      case TPropKind::Class:
        throw EFormError(v.line, "Invalid property value: " + p.name + " is an object; set its properties");
      case TPropKind::Component:
        if (v.kind != TFormValue::vIdent) Invalid(v, p);
        // nil needs no lookup and is set at once. Any other name waits, because the component may
        // stand further down in the form.
        if (AnsiSameText(v.text, "nil")) {
          p.setComponent(target, nullptr);
        } else {
          fixups_.push_back({&target, &p, v.text, v.line, where});
        }
        return;
      case TPropKind::Strings: {
        if (v.kind != TFormValue::vList) Invalid(v, p);
        std::vector<std::string> lines;
        // All elements are checked and collected first, so a wrong one leaves the property's old
        // lines in place.
        for (const TFormValue& e : v.list) {
          if (e.kind != TFormValue::vString) throw EFormError(e.line, "Invalid property value: string expected");
          lines.push_back(e.text);
        }
        p.setStrings(target, lines);
        return;
      }
      case TPropKind::Collection: {
        if (v.kind != TFormValue::vCollection) Invalid(v, p);
        TCollection* coll = p.getCollection(target);
        if (coll == nullptr) throw EFormError(v.line, "Error reading " + where + ": no collection");
        // References still waiting on the items about to be freed would dangle.
        std::erase_if(fixups_, [&](const Fixup& f) {
          auto* item = dynamic_cast<TCollectionItem*>(f.object);
          return item != nullptr && item->Collection() == coll;
        });
        // The stored items replace the present ones instead of adding to them. Each new item is
        // filled before the next is made, and its index goes into the path, as in
        // "Grid.Columns[0]".
        coll->Clear();
        for (const TFormValue::Item& item : v.items) {
          TCollectionItem* made = coll->Add();
          SetProperties(*made, where + "[" + std::to_string(made->Index()) + "]", item.properties);
        }
        return;
      }
      case TPropKind::Binary:
        if (v.kind != TFormValue::vBinary) Invalid(v, p);
        // Binary data travels in the value's text and goes through the string setter.
        p.setStr(target, v.text);
        return;
      case TPropKind::Method:
        if (v.kind != TFormValue::vIdent) Invalid(v, p);
        if (!p.setMethod(target, root_, v.text)) {
          throw EFormError(v.line, "Error reading " + where + ": method " + v.text + " does not exist");
        }
        return;
    }
  }

  TComponent* root_;
  std::vector<Fixup> fixups_;
  std::vector<TComponent*> loaded_;
};

// Carries out one read of a form and takes it back on failure. Reader sets the properties; this
// class creates or finds the components and keeps what is needed to undo the read.
class FormLoad {
 public:
  FormLoad(TComponent* root, bool rootMade) : root_(root), rootMade_(rootMade), reader_(root) {
    // Remembers what the root held before the read, so that Undo can tell gained components from
    // those that must stay.
    for (int i = 0; i < root->ComponentCount(); ++i) before_.push_back(root->Components(i));
  }

  void Run(const TFormObject& form) {
    try {
      root_->BeginLoading();
      reader_.AddLoaded(root_);
      if (!form.name.empty()) Named(root_, form.name, form.line);
      ReadBody(root_, form);
      // References are set after the whole tree exists and before any Loaded call, so Loaded can
      // rely on them.
      reader_.ResolveFixups();
      const std::vector<TComponent*> loaded = reader_.Loaded();
      for (TComponent* c : loaded) c->Loaded();
    } catch (...) {
      // Undo runs before the error is passed on, whether it came from reading, from resolving
      // references or from a Loaded method.
      Undo();
      throw;
    }
  }

 private:
  static void Named(TComponent* c, const std::string& name, int line) {
    try {
      c->SetName(name);
    } catch (const Exception& e) {
      throw EFormError(line, e.Message());
    }
  }

  void ReadBody(TComponent* c, const TFormObject& node) {
    // An object without a name appears in messages under its class name.
    reader_.SetProperties(*c, node.name.empty() ? node.className : node.name, node.properties);
    for (const TFormObject& child : node.children) ReadChild(child);
  }

  // New components are owned by the root however deep they are nested. That is why inherited ones
  // are looked up through the root and why Undo searches only the root's list.
  void ReadChild(const TFormObject& node) {
    TComponent* c = nullptr;
    // An inherited entry changes a component that already exists; it must be found by name and
    // have the stated class, and it is not renamed.
    if (node.inherited) {
      c = root_->FindComponent(node.name);
      if (c == nullptr) throw EFormError(node.line, "Inherited component " + node.name + " not found");
      if (!AnsiSameText(c->ClassName(), node.className)) {
        throw EFormError(node.line, "Inherited component " + node.name + " is a " + std::string(c->ClassName()) +
                                        ", not a " + node.className);
      }
    } else {
      const TClassInfo* info = FindClassInfo(node.className);
      if (info == nullptr) throw EFormError(node.line, "Class " + node.className + " not found");
      if (!info->create) throw EFormError(node.line, "Class " + node.className + " cannot be created");
      try {
        c = info->create(root_);
      } catch (const Exception& e) {
        throw EFormError(node.line, "Cannot create " + node.className + ": " + e.Message());
      }
      Named(c, node.name, node.line);
    }
    // Loading begins before the component is listed, so Undo calls EndLoading only where
    // BeginLoading was called. If naming fails before this point, Undo still finds the component
    // among those the root gained.
    c->BeginLoading();
    reader_.AddLoaded(c);
    ReadBody(c, node);
  }

  // Frees what this read made and takes the others out of the loading state.
  void Undo() {
    // This comes before any deletion, while all listed pointers are still valid.
    for (TComponent* c : reader_.Loaded()) c->EndLoading();
    if (rootMade_) {
      delete root_;
      return;
    }
    // Everything the root gained during the read goes, also what constructors made on
    // their own; the last made first. Freeing one may free others, so look again each time.
    while (true) {
      // The search restarts from the end after each deletion because the list may have shrunk by
      // more than one. It ends when only components from before_ remain.
      TComponent* gained = nullptr;
      for (int i = root_->ComponentCount(); i-- > 0;) {
        TComponent* c = root_->Components(i);
        if (std::find(before_.begin(), before_.end(), c) == before_.end()) {
          gained = c;
          break;
        }
      }
      if (gained == nullptr) break;
      delete gained;
    }
  }

  TComponent* root_;
  bool rootMade_;
  Reader reader_;
  std::vector<TComponent*> before_;
};

}  // namespace

// Fills the given root, whose class must match the form, or creates one owned by rootOwner, which
// is otherwise unused. On failure a created root is deleted; a given one survives, but properties
// already set on it keep their new values.
TComponent* ReadComponentForm(const TFormObject& form, TComponent* root, TComponent* rootOwner) {
  RegisterCoreClasses();
  bool made = false;
  if (root != nullptr) {
    if (!AnsiSameText(root->ClassName(), form.className)) {
      throw EFormError(form.line, "The form holds a " + form.className + ", not a " + std::string(root->ClassName()));
    }
  } else {
    const TClassInfo* info = FindClassInfo(form.className);
    if (info == nullptr) throw EFormError(form.line, "Class " + form.className + " not found");
    if (!info->create) throw EFormError(form.line, "Class " + form.className + " cannot be created");
    root = info->create(rootOwner);
    made = true;
  }
  FormLoad(root, made).Run(form);
  return root;
}

TComponent* ReadComponentText(std::string_view text, TComponent* root, TComponent* rootOwner) {
  // The text is parsed completely before any object is touched, so a syntax error leaves the root
  // as it was.
  return ReadComponentForm(ParseFormText(text), root, rootOwner);
}

// Sets a single property outside a form read: no loading state is entered and Loaded is not
// called. A component reference is resolved at once against root, so with a null root only nil can
// be set.
void SetStoredProperty(TPersistent& object, const TFormProperty& property, TComponent* root) {
  RegisterCoreClasses();
  Reader reader(root);
  const auto* named = dynamic_cast<const TComponent*>(&object);
  reader.SetProperty(object, named != nullptr ? named->Name() : std::string(object.ClassName()), property);
  reader.ResolveFixups();
}
