// A table design for test programs, benchmarks, fuzz targets and tools: fields and
// indexes put into the definition lists a caller hands to DLL_SVIFileOps, and the
// creation of the table's file set through that export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/SVcomm.h"
#include "engine/include/sandrovel.h"
#include "tests/support/ShortText.h"

namespace sv_test {

// Appends a field to `list` as a new field of the design.
void AddField(TSVFieldList& list, std::string_view name, char type, int size = 0,
              bool required = false, std::string_view def = "", std::string_view min = "",
              std::string_view max = "");

// The definition lists of a new table, built one field and one index at a time:
//   TableDesign design;
//   design.Field("Id", 'I').Field("Name", 'S', 20).Index("", {0}).Index("ByName", {1});
struct TableDesign {
  TableDesign& Field(std::string_view name, char type, int size = 0, bool required = false,
                     std::string_view def = "", std::string_view min = "",
                     std::string_view max = "") {
    AddField(Fields, name, type, size, required, def, min, max);
    return *this;
  }
  // Index 0 comes first; its name is "".
  TableDesign& Index(std::string_view name, const std::vector<int>& keyFields) {
    Indexes.AddIndex(true, 0, name, keyFields);
    return *this;
  }

  TSVFieldList Fields;
  TSVIndexList Indexes;
};

// Creates the file set of the table `path` with `design` through DLL_SVIFileOps, on a
// handle of its own. Returns "" or the engine's failure text.
inline std::string CreateTable(const std::string& path, const TableDesign& design) {
  const sv_shortstr shortPath = Text(path);
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &shortPath, &design.Fields, &design.Indexes);
  const std::string failure = CallError();
  DLL_Disconnect(h);
  return failure;
}

}  // namespace sv_test
