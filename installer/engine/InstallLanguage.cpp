// The install component's dealings with the translator (see the header).
#include "installer/engine/InstallLanguage.h"

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/cmp_TTranslator.h"

// Reaches the translator through plain integers, so callers need none of its types. The language
// calls look up the global translator each time and manage without one: reading gives nothing,
// setting does nothing.
std::optional<int> TranslatorLanguage() {
  TTranslator* translator = GlobalTranslator();
  if (translator == nullptr) return std::nullopt;
  return static_cast<int>(translator->TranslateIntoLanguage());
}

void SetTranslatorLanguage(int language) {
  TTranslator* translator = GlobalTranslator();
  // The range is checked before the cast, so only 0 to kDnwlLanguageCount - 1 gets through.
  if (translator == nullptr || language < 0 || language >= kDnwlLanguageCount) return;
  translator->SetTranslateIntoLanguage(static_cast<TDnwlLanguage>(language));
}

int UserLanguage() { return dnlUser; }

int InstallLanguageCount() { return kDnwlLanguageCount; }

bool OwnsTranslator(const TComponent& owner) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    // Only components listed directly under owner are looked at, not those nested in a child.
    if (dynamic_cast<TTranslator*>(owner.Components(i)) != nullptr) return true;
  }
  return false;
}

TComponent* MakeMainTranslator(TComponent& owner) {
  auto* translator = new TTranslator(&owner);
  MakeUniqueName(*translator, "MainTranslator");
  SetAutomaticTranslator(translator);
  return translator;
}

void ForgetAutomaticTranslator() { SetAutomaticTranslator(nullptr); }
