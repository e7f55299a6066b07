// The writer of streamed components: the stored properties of a root and of every
// component it owns, as a form tree or as text (FormText.h). A property equal to its
// stored default is left out, empty lists, collections and binary values too, so what
// the writer prints is what the reader needs to rebuild the same objects. Used for dumps
// of install definitions and for round-trip tests.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/FormText.h"

// REQUIRES root and each component it owns to be of a registered class (EComponentError
// "Class <name> is not registered" otherwise).
TFormObject FormOfComponent(const TComponent& root);
std::string WriteComponentText(const TComponent& root);
// The stored properties of one object (dotted names for sub-objects), as written.
std::vector<TFormProperty> StoredPropertiesOf(const TPersistent& object);
