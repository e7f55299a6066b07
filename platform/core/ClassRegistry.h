// The class registry of streamed components: for each class its name, its parent, how
// to make one (components only) and its table of stored properties. The form reader
// (FormReader.h) creates objects and sets their properties through it; the form writer
// reads them back through it.
//
// A property has a kind that fixes how it looks in the text form and which accessors it
// has: integers (optionally with named values such as "clWindowText"), floats, strings,
// enumerations (Booleans are the enumeration False, True), sets, sub-objects written as
// dotted names ("Font.Name"), references to other components of the form, string lists
// ("Lines.Strings = ( ... )"), collections ("< item ... end >"), binary data
// ("{ hex }") and event handlers named by method. A property whose value equals its
// stored default is left out of the text; the reader then leaves the constructor's value.
//
// Classes register once per process (RegisterClasses of each unit, guarded so repeated
// calls are harmless); the registry is not meant to change while forms are read.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Persistent.h"

class TCollection;

enum class TPropKind { Integer, Float, String, Enum, Set, Class, Component, Strings, Collection, Binary, Method };

struct TPropInfo {
  std::string name;
  TPropKind kind = TPropKind::Integer;
  // Enum and Set: the value names by ordinal. Integer: names of special values.
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::int64_t>> idents;
  std::int64_t minValue = INT32_MIN;
  std::int64_t maxValue = INT32_MAX;
  // Stored defaults: Integer, Enum, Set (bit mask by ordinal) in ordDefault, String in
  // strDefault, Float in floatDefault. Without one the property is always written.
  std::optional<std::int64_t> ordDefault;
  std::optional<std::string> strDefault;
  std::optional<double> floatDefault;
  // Whether the object has a value to store at all (for properties a class defines
  // for itself, written only when they hold data); empty means always.
  std::function<bool(const TPersistent&)> stored;

  std::function<std::int64_t(const TPersistent&)> getOrd;
  std::function<void(TPersistent&, std::int64_t)> setOrd;
  std::function<double(const TPersistent&)> getFloat;
  std::function<void(TPersistent&, double)> setFloat;
  // String and Binary values are byte strings.
  std::function<std::string(const TPersistent&)> getStr;
  std::function<void(TPersistent&, const std::string&)> setStr;
  std::function<TPersistent*(const TPersistent&)> getObject;  // Class
  std::function<TComponent*(const TPersistent&)> getComponent;
  std::function<void(TPersistent&, TComponent*)> setComponent;
  std::function<std::vector<std::string>(const TPersistent&)> getStrings;
  std::function<void(TPersistent&, const std::vector<std::string>&)> setStrings;
  std::function<TCollection*(const TPersistent&)> getCollection;
  // Method: the name of the handler (empty for none); setting looks the method up on
  // the form's root and returns false when the root has none of that name.
  std::function<std::string(const TPersistent&)> getMethod;
  std::function<bool(TPersistent&, TComponent* root, const std::string&)> setMethod;
};

// An event handler: the function the event calls and the name of the method it is bound
// to (what the form text stores). Assigning a function directly leaves no method name.
template <class Sig>
struct TEvent {
  std::function<Sig> handler;
  std::string method;

  TEvent() = default;
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TEvent>)
  TEvent(F f) : handler(std::move(f)) {}  // NOLINT: events are assigned like functions
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TEvent>)
  TEvent& operator=(F f) {
    handler = std::move(f);
    method.clear();
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler); }
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    return handler(std::forward<A>(args)...);
  }
};

// A method a root class offers to the events of the objects it holds: bind gives, for a
// root object, the handler as a std::function of the event's type inside std::any.
struct TMethodInfo {
  std::string name;
  std::function<std::any(TComponent* root)> bind;
};

struct TClassInfo {
  std::string name;
  const TClassInfo* parent = nullptr;
  // Makes a component of this class with the given owner; empty for classes that are
  // not components or cannot be created by the reader.
  std::function<TComponent*(TComponent* owner)> create;
  std::vector<TPropInfo> properties;
  std::vector<TMethodInfo> methods;

  // The method of that name (ignoring case) of this class or an ancestor, or null.
  const TMethodInfo* FindMethod(std::string_view methodName) const;
  // The property of that name (ignoring case) of this class or an ancestor, or null.
  const TPropInfo* FindProperty(std::string_view propName) const;
  // Every stored property, the ancestors' first, in registration order.
  std::vector<const TPropInfo*> AllProperties() const;
  bool InheritsFrom(std::string_view className) const;
};

// The registered class of that name (ignoring case), or null.
const TClassInfo* FindClassInfo(std::string_view name);
// The class info of an object: its ClassName's, or null when that is not registered.
const TClassInfo* ClassInfoOf(const TPersistent& object);

// Registers a class (or returns the registered one) with the parent of that name.
// REQUIRES parentName registered before (or empty for a root class).
TClassInfo& RegisterClassInfo(std::string_view name, std::string_view parentName);

// Typed registration: Add* take accessors on the class C (member functions or callables
// taking C&/const C&) and append a property to the class's table.
template <class C>
class TClassBuilder {
 public:
  TClassBuilder(std::string_view name, std::string_view parentName)
      : info_(&RegisterClassInfo(name, parentName)) {}
  TClassInfo& Info() { return *info_; }
  // Components get a constructor from (owner); C must take a TComponent* owner.
  TClassBuilder& Creatable() {
    info_->create = [](TComponent* owner) -> TComponent* { return new C(owner); };
    return *this;
  }
  // Sets the stored predicate of the last property added.
  template <class P>
  TClassBuilder& StoredWhen(P predicate) {
    info_->properties.back().stored = [predicate](const TPersistent& o) { return std::invoke(predicate, Self(o)); };
    return *this;
  }
  // Adds the property unless one of that name is registered already (repeated calls).
  TClassBuilder& Add(TPropInfo info) {
    for (const TPropInfo& p : info_->properties) {
      if (p.name == info.name) return *this;
    }
    info_->properties.push_back(std::move(info));
    return *this;
  }

  template <class G, class S>
  TClassBuilder& Integer(std::string name, G get, S set, std::optional<std::int64_t> def = std::nullopt) {
    TPropInfo p = Named(std::move(name), TPropKind::Integer);
    p.getOrd = [get](const TPersistent& o) { return static_cast<std::int64_t>(std::invoke(get, Self(o))); };
    p.setOrd = [set](TPersistent& o, std::int64_t v) { std::invoke(set, Self(o), static_cast<std::int32_t>(v)); };
    p.ordDefault = def;
    return Add(std::move(p));
  }
  template <class G, class S>
  TClassBuilder& Float(std::string name, G get, S set, std::optional<double> def = std::nullopt) {
    TPropInfo p = Named(std::move(name), TPropKind::Float);
    p.getFloat = [get](const TPersistent& o) { return static_cast<double>(std::invoke(get, Self(o))); };
    p.setFloat = [set](TPersistent& o, double v) { std::invoke(set, Self(o), v); };
    p.floatDefault = def;
    return Add(std::move(p));
  }
  template <class G, class S>
  TClassBuilder& String(std::string name, G get, S set, std::optional<std::string> def = std::nullopt) {
    TPropInfo p = Named(std::move(name), TPropKind::String);
    p.getStr = [get](const TPersistent& o) { return std::string(std::invoke(get, Self(o))); };
    p.setStr = [set](TPersistent& o, const std::string& v) { std::invoke(set, Self(o), v); };
    p.strDefault = std::move(def);
    return Add(std::move(p));
  }
  // E is an enumeration (or bool) whose ordinals index names.
  template <class E, class G, class S>
  TClassBuilder& Enum(std::string name, std::vector<std::string> names, G get, S set,
                      std::optional<E> def = std::nullopt) {
    TPropInfo p = Named(std::move(name), TPropKind::Enum);
    p.names = std::move(names);
    p.minValue = 0;
    p.maxValue = static_cast<std::int64_t>(p.names.size()) - 1;
    p.getOrd = [get](const TPersistent& o) { return static_cast<std::int64_t>(std::invoke(get, Self(o))); };
    p.setOrd = [set](TPersistent& o, std::int64_t v) { std::invoke(set, Self(o), static_cast<E>(v)); };
    if (def) p.ordDefault = static_cast<std::int64_t>(*def);
    return Add(std::move(p));
  }
  template <class G, class S>
  TClassBuilder& Boolean(std::string name, G get, S set, std::optional<bool> def = std::nullopt) {
    return Enum<bool>(std::move(name), {"False", "True"}, get, set, def);
  }
  // S is the set type (TSet<E>); the mask holds bit i for names[i].
  template <class SetT, class G, class S>
  TClassBuilder& Set(std::string name, std::vector<std::string> names, G get, S set,
                     std::optional<SetT> def = std::nullopt) {
    TPropInfo p = Named(std::move(name), TPropKind::Set);
    p.names = std::move(names);
    const int count = static_cast<int>(p.names.size());
    p.getOrd = [get, count](const TPersistent& o) { return MaskOf(SetT(std::invoke(get, Self(o))), count); };
    p.setOrd = [set, count](TPersistent& o, std::int64_t mask) { std::invoke(set, Self(o), SetOf<SetT>(mask, count)); };
    if (def) p.ordDefault = MaskOf(*def, count);
    return Add(std::move(p));
  }
  // A sub-object owned by C, written as dotted properties.
  template <class G>
  TClassBuilder& Object(std::string name, G get) {
    TPropInfo p = Named(std::move(name), TPropKind::Class);
    p.getObject = [get](const TPersistent& o) -> TPersistent* {
      return std::invoke(get, const_cast<C&>(Self(o)));
    };
    return Add(std::move(p));
  }
  template <class G, class S>
  TClassBuilder& Component(std::string name, G get, S set) {
    TPropInfo p = Named(std::move(name), TPropKind::Component);
    p.getComponent = [get](const TPersistent& o) -> TComponent* { return std::invoke(get, Self(o)); };
    p.setComponent = [set](TPersistent& o, TComponent* c) { std::invoke(set, Self(o), c); };
    return Add(std::move(p));
  }
  template <class G, class S>
  TClassBuilder& Strings(std::string name, G get, S set) {
    TPropInfo p = Named(std::move(name), TPropKind::Strings);
    p.getStrings = [get](const TPersistent& o) { return std::vector<std::string>(std::invoke(get, Self(o))); };
    p.setStrings = [set](TPersistent& o, const std::vector<std::string>& v) { std::invoke(set, Self(o), v); };
    return Add(std::move(p));
  }
  template <class G>
  TClassBuilder& Collection(std::string name, G get) {
    TPropInfo p = Named(std::move(name), TPropKind::Collection);
    p.getCollection = [get](const TPersistent& o) -> TCollection* {
      return std::invoke(get, const_cast<C&>(Self(o)));
    };
    return Add(std::move(p));
  }
  template <class G, class S>
  TClassBuilder& Binary(std::string name, G get, S set) {
    TPropInfo p = Named(std::move(name), TPropKind::Binary);
    p.getStr = [get](const TPersistent& o) { return std::string(std::invoke(get, Self(o))); };
    p.setStr = [set](TPersistent& o, const std::string& v) { std::invoke(set, Self(o), v); };
    return Add(std::move(p));
  }
  // An event: get gives the handler's method name (empty for none); set binds the
  // named method of the form's root and returns false when there is none.
  template <class G, class S>
  TClassBuilder& Method(std::string name, G get, S set) {
    TPropInfo p = Named(std::move(name), TPropKind::Method);
    p.getMethod = [get](const TPersistent& o) { return std::string(std::invoke(get, Self(o))); };
    p.setMethod = [set](TPersistent& o, TComponent* root, const std::string& m) -> bool {
      return std::invoke(set, Self(o), root, m);
    };
    return Add(std::move(p));
  }
  // An event held in a TEvent<Sig> member: the text names a method of the form's root
  // (registered with Handler), bound when the form is read.
  template <class Sig, class G>
  TClassBuilder& Event(std::string name, G get) {
    TPropInfo p = Named(std::move(name), TPropKind::Method);
    p.getMethod = [get](const TPersistent& o) {
      return std::string(std::invoke(get, const_cast<C&>(Self(o))).method);
    };
    p.setMethod = [get](TPersistent& o, TComponent* root, const std::string& m) -> bool {
      const TClassInfo* rootInfo = root != nullptr ? FindClassInfo(root->ClassName()) : nullptr;
      const TMethodInfo* method = rootInfo != nullptr ? rootInfo->FindMethod(m) : nullptr;
      if (method == nullptr) return false;
      std::any bound = method->bind(root);
      auto* handler = std::any_cast<std::function<Sig>>(&bound);
      if (handler == nullptr) throw EConvertError("Method " + m + " does not fit the event");
      TEvent<Sig>& event = std::invoke(get, Self(o));
      event.handler = *handler;
      event.method = method->name;
      return true;
    };
    return Add(std::move(p));
  }
  // A method of this (root) class that events may name: bind makes the handler for one
  // object of the class.
  template <class Sig, class B>
  TClassBuilder& Handler(std::string name, B bind) {
    for (const TMethodInfo& m : info_->methods) {
      if (m.name == name) return *this;
    }
    info_->methods.push_back({std::move(name), [bind](TComponent* root) -> std::any {
                                return std::function<Sig>(std::invoke(bind, static_cast<C&>(*root)));
                              }});
    return *this;
  }

 private:
  static const C& Self(const TPersistent& o) { return static_cast<const C&>(o); }
  static C& Self(TPersistent& o) { return static_cast<C&>(o); }
  static TPropInfo Named(std::string name, TPropKind kind) {
    TPropInfo p;
    p.name = std::move(name);
    p.kind = kind;
    return p;
  }
  template <class SetT>
  static std::int64_t MaskOf(const SetT& s, int count) {
    using E = typename SetT::value_type;
    std::int64_t mask = 0;
    for (int i = 0; i < count; ++i) {
      if (s.Contains(static_cast<E>(i))) mask |= std::int64_t{1} << i;
    }
    return mask;
  }
  template <class SetT>
  static SetT SetOf(std::int64_t mask, int count) {
    using E = typename SetT::value_type;
    SetT s;
    for (int i = 0; i < count; ++i) {
      if ((mask >> i) & 1) s.Include(static_cast<E>(i));
    }
    return s;
  }

  TClassInfo* info_;
};
