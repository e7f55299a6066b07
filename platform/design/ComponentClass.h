// What the designer knows of a component class without a compiler's help: its name,
// its ancestor, how to make one, and its published properties with their types and
// their text read and write.
//
// A designer shows and edits every property as text (the text an inspector shows), so
// each published property is described by its name, its type and a reader and writer
// of that text. Types and classes are matched by name, not by address: a package
// carries its own copies of the descriptors, and a registration made in one package
// must match the same class or type described by another.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"

// The kinds of property type the designer tells apart.
enum TTypeKind { tkString, tkLString, tkEnumeration, tkClass };

// A property type: kind and name ("ShortString", "string", "Boolean", "TDataSource").
struct TTypeInfo {
  TTypeKind Kind = tkString;
  std::string Name;
};

// True when both describe the same type (same kind, names equal ignoring case).
bool SameType(const TTypeInfo& a, const TTypeInfo& b);

// The value of a Boolean property's text: "True" or "False" (ignoring case). Raises
// EConvertError "'<text>' is not a valid boolean value" for any other text.
bool BooleanValue(std::string_view text);

// The types of the class library's simple properties.
const TTypeInfo& ShortStringType();  // a short string (at most 255 characters)
const TTypeInfo& StringType();       // a long string
const TTypeInfo& BooleanType();      // False or True

// One published property.
struct TPropertyInfo {
  std::string Name;
  TTypeInfo PropType;
  // The value as text. REQUIRES a component of the class that declares the property.
  std::function<std::string(TComponent& component)> Get;
  // Stores a text; empty for a property that cannot be written.
  std::function<void(TComponent& component, std::string_view value)> Set;
};

// One component class.
struct TComponentClass {
  std::string ClassName;
  // The described ancestor, or null for the root.
  const TComponentClass* Parent = nullptr;
  // Makes a component of this class owned by `owner`; empty for a class that is not
  // made on its own.
  std::function<TComponent*(TComponent* owner)> Create;
  // The properties this class publishes beyond its ancestors'.
  std::vector<TPropertyInfo> Properties;

  // True when this class is `className` or descends from it (names ignoring case).
  bool InheritsFrom(std::string_view className) const;
  // How many ancestors lie between this class and the root (the root has 0).
  int Depth() const;
  // The published property of that name (ignoring case), looked for in this class and
  // then its ancestors; null when none has it.
  const TPropertyInfo* FindProperty(std::string_view name) const;
  // Every published property, the ancestors' first.
  std::vector<const TPropertyInfo*> AllProperties() const;
};

// The class library's component root, publishing Name.
const TComponentClass& ComponentClass();
