// The specifier base, the user's specifier and the path macro.
#include "installer/engine/cmp_TPathSpecifier.h"

#include <mutex>

#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"

void TCustomPathSpecifier::Check(TComponent* /*component*/) {}

void TCustomPathSpecifier::GetPath(TComponent* component, std::string& path) {
  path.clear();
  if (OnGetPath) OnGetPath(component, path);
}

std::string TPathSpecifier::ExpandPathMacro(std::string_view text, std::string_view path) {
  std::string out;
  bool afterPercent = false;
  for (char c : text) {
    if (c == '%') {
      if (afterPercent) out.push_back('%');
      afterPercent = !afterPercent;
    } else if (afterPercent) {
      if (c == 'P' || c == 'p') {
        out += path;
      } else {
        out.push_back(c);
      }
      afterPercent = false;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void RegisterPathSpecifierClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterCoreClasses();
    RegisterClassInfo("TCustomPathSpecifier", "TComponent");
    TClassBuilder<TPathSpecifier>("TPathSpecifier", "TCustomPathSpecifier")
        .Creatable()
        .String("Description", &TPathSpecifier::Description, &TPathSpecifier::SetDescription,
                std::string("My cool new path specifier"));
  });
}
