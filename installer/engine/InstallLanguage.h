// The install component's few dealings with the translator, behind plain functions so
// units that also see the version resource's language list need not include the
// translator's header (both name a type TLanguage).
#pragma once

#include <optional>
#include <string>

class TComponent;

// The global translator's target language (its ordinal), or nothing without one.
std::optional<int> TranslatorLanguage();
// Sets the global translator's target language; nothing without a translator.
void SetTranslatorLanguage(int language);
// The ordinal of the user's language (the default of a translator).
int UserLanguage();
// The number of install languages.
int InstallLanguageCount();
// Whether owner owns a translator.
bool OwnsTranslator(const TComponent& owner);
// Makes the designer's translator "MainTranslator" (or the next free name) on owner;
// it is the automatic translator, which a translator made later replaces.
TComponent* MakeMainTranslator(TComponent& owner);
// Forgets the automatic translator (without freeing it).
void ForgetAutomaticTranslator();
