// Fuzz target: the text form of streamed components. Any input either parses or is
// refused with EFormError; a parsed tree prints to a text that parses to the same tree;
// and the tree is read into live install objects (translator, registry components, path
// specifiers) under a root, which either succeeds or is refused and leaves the root
// owning nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "installer/engine/cmp_TInstallInformation.h"
#include "installer/engine/cmp_TInstallRegistry.h"
#include "installer/engine/cmp_TTranslator.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"

namespace {

class TFuzzForm : public TComponent {
 public:
  explicit TFuzzForm(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string_view ClassName() const override { return "TFuzzForm"; }
};

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterTranslatorClasses();
  RegisterInstallRegistryClasses();
  RegisterInstallInformationClass();
  RegisterPathSpecifierClasses();
  TClassBuilder<TFuzzForm>("TFuzzForm", "TComponent").Creatable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Register();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFormObject form;
  try {
    form = ParseFormText(text);
  } catch (const EFormError&) {
    return 0;
  }
  const std::string printed = FormTextOf(form);
  TFormObject again;
  try {
    again = ParseFormText(printed);
  } catch (const EFormError&) {
    std::abort();  // the printer wrote what the parser refuses
  }
  if (!SameForm(form, again)) std::abort();

  form.className = "TFuzzForm";
  TFuzzForm root;
  try {
    ReadComponentForm(form, &root);
    (void)WriteComponentText(root);
  } catch (const Exception&) {
    if (root.ComponentCount() != 0) std::abort();  // a refused read left objects behind
  }
  return 0;
}
