// The fuzz target of the page and second-level index files: the input patches only
// those files, next to the sample's valid definition and data file. The table is opened
// read-write, walked, given a few inserts (a new key, a key whose record was deleted)
// and deletes, closed, and opened and walked once more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"

using namespace engine_fuzz;

namespace {

// Inserts, deletes and edits records, then walks the changed table before it is closed.
void Change(std::int32_t h) {
  Bytes image(static_cast<std::size_t>(DLL_RecordSize(h)));
  for (const std::int32_t id : {41, 5, 2}) {
    SampleRecord(h, id, image);
    DLL_MoveToDB(h, image.data());
    DLL_PostNewRecord(h);
  }
  DLL_ChangeIndex(h, 0);
  for (const char* id : {"2", "17", "41"}) {
    const sv_shortstr key = Text(id);
    if (DLL_FindKeyRecord(h, &key, 0)) DLL_DeleteRecord(h);
  }
  DLL_ChangeIndex(h, 1);
  DLL_First(h);
  if (!DLL_RangeEmpty(h)) {
    DLL_EditRecord(h);
    SampleRecord(h, 77, image);
    DLL_MoveToDB(h, image.data());
    DLL_PostEditedRecord(h);
  }
  WalkTable(h, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> targets = IndexExtensions();
  ChangeAndReopen(targets, data, size, Change, 64);
  return 0;
}
