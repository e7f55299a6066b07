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
  OpenAndWalk({".svi"}, data, size);
  return 0;
}
