// The reader of streamed components: turns the text form (FormText.h) into live objects
// through the class registry (ClassRegistry.h), as the class library loads a form.
//
// The root and every object below it are owned by the root. Each object is put in the
// loading state before its properties are set, so setters can tell a definition being
// read from a change made later; references to other components are collected and
// resolved only after the whole text is read (so they may point forward); then Loaded
// runs on every object read, in creation order, the root first. "inherited" objects are
// ones the root's constructor already made: they are found by name, not created.
//
// Any fault (malformed text, unknown class or property, a value that does not fit, a
// reference to no component, a setter that refuses) raises EFormError naming its line;
// the objects this read created are freed again, so nothing half-read stays behind.
#pragma once

#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/FormText.h"

// Registers the class library's own streamed classes (TPersistent, TComponent with its
// Tag, TFont, ...); the reader and writer call it, so callers need not.
void RegisterCoreClasses();

// Reads the text into root, whose class must be the text's root class; or, when root is
// null, into a new root of that class made through the registry with rootOwner as its
// owner. Returns the root.
TComponent* ReadComponentText(std::string_view text, TComponent* root = nullptr,
                              TComponent* rootOwner = nullptr);
TComponent* ReadComponentForm(const TFormObject& form, TComponent* root = nullptr,
                              TComponent* rootOwner = nullptr);

// Sets one stored property (a dotted name such as "Font.Name") of object from a value
// of the text form; references to components are resolved against root at once. For
// tools and tests that set single values; raises EFormError like the reader.
void SetStoredProperty(TPersistent& object, const TFormProperty& property, TComponent* root);
