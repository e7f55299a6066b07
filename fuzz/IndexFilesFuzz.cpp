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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> targets = IndexExtensions();
  Folder folder;
  WriteSample(folder, targets, data, size);
  const sv_shortstr path = Text(folder / "t.svi");
  const std::int32_t h = DLL_Connect(1);
  if (DLL_OpenTable(h, &path, 34) > 0) {
    WalkTable(h, 100);
    Change(h);
    WalkTable(h, 100);
    DLL_CloseTable(h);
    if (DLL_OpenTable(h, &path, 64) > 0) {
      WalkTable(h, 100);
      DLL_CloseTable(h);
    }
  }
  DLL_Disconnect(h);
  return 0;
}
