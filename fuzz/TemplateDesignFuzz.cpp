// The fuzz target of the new-table templates: the input is read as the lines of
// "Template.lst", every template in it (up to eight) is loaded into a fresh design, and
// each design that loads is created as a table in a temporary folder and opened again.
// A damaged template may only raise the template error and must leave the design as it
// was; a loaded design keeps every key position inside its list; the table structure
// may refuse a design with its own errors, but a table it created must open.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/assistants/TableDesign.h"
#include "component/SVImport.h"
#include "engine/include/sandrovel.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kMaxTemplates = 8;

// A temporary folder of this process, made on first use (with the engine's exports bound)
// and removed at its end.
const std::string& Folder() {
  static const bool bound = (SVBindExportTable(sv_exports()), true);
  static const sv_test::TempDir folder("svtemplatefuzz");
  (void)bound;
  return folder.Path();
}

void EmptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
    std::filesystem::remove(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TStringList templates;
  templates.SetText(std::string(reinterpret_cast<const char*>(data), size));
  const int count = std::min<int>(static_cast<int>(TemplateNames(templates).size()), kMaxTemplates);
  for (int k = 0; k < count; ++k) {
    TTableDesign design;
    design.StartDesign();
    const TTableDesign before = design;
    try {
      design.LoadTemplate(templates, k);
    } catch (const ETemplateError&) {
      if (design.Entries() != before.Entries()) std::abort();
      continue;
    }
    for (const TDesignEntry& entry : design.Entries()) {
      for (int key : {2, 3}) {
        if (EntryKeyPosition(entry.Packed, key) >= design.Count()) std::abort();
      }
    }
    const std::string path = Folder() + "/t.svi";
    bool created = false;
    try {
      design.CreateNewTable(path);
      created = true;
    } catch (const Exception&) {
      // The structure's or the engine's refusal of the design.
    }
    if (created) {
      try {
        CheckTableOpens(path);
      } catch (const Exception&) {
        std::abort();
      }
    }
    EmptyFolder();
  }
  return 0;
}
