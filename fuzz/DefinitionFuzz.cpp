// The fuzz target of the definition file: the sample table with its ".svi" file patched
// by the input (see EngineFuzzSupport.h for the patch form), opened read-only and then
// read-write, walked through the exports and closed. A definition the engine refuses
// must give a negative open status; one it accepts must be walkable without a fault.
// The read-only open must leave every file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"

using namespace engine_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Folder folder;
  const auto written = WriteSample(folder, {".svi"}, data, size);
  const sv_shortstr path = Text(folder / "t.svi");
  const std::int32_t h = DLL_Connect(1);
  for (const std::int32_t mode : {64, 34}) {
    if (DLL_OpenTable(h, &path, mode) > 0) {
      WalkTable(h, 100);
      DLL_CloseTable(h);
    }
    if (mode == 64 && ReadSample(folder) != written) Fail("a read-only open changed the files");
  }
  DLL_Disconnect(h);
  return 0;
}
