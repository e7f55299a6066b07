// The fuzz target of a whole table: the input patches any of the sample's files
// (definition, data, page and second-level files, blob file), then the table is opened
// read-only and walked (every index from first to last, key searches, every blob read),
// closed, and the same again read-write, where the open may compact the free chain.
// A read-only open, whatever it finds, must leave every file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"

using namespace engine_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> targets = [] {
    std::vector<std::string> all;
    for (const auto& [extension, bytes] : SampleFiles()) all.push_back(extension);
    return all;
  }();
  OpenAndWalk(targets, data, size);
  return 0;
}
