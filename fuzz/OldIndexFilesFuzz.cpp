// The fuzz target of the old index format's files: the input patches only the page and
// second-level files of the old-format sample (a table of definition version 2.0), next
// to its valid definition and data file. The table is opened read-write (the oracle
// judges the walks), changed through its old-format indexes (inserts that split data
// pages, a key that repeats one, deletes that empty pages, a key edit), closed, and
// opened read-write and judged once more. The input's last byte may make one write of
// the change fail (see ChangeAndReopen).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"

using namespace engine_fuzz;

namespace {

void Change(std::int32_t h) {
  Bytes image(static_cast<std::size_t>(DLL_RecordSize(h)));
  // New keys between and beyond the stored ones (the sample's Ids are even), one that
  // repeats a stored key, and enough of them to split the seven-entry pages.
  for (const std::int32_t id : {3, 101, 103, 105, 107, 109, 111, 113, 115, 999, 2}) {
    SampleRecord(h, id, image);
    DLL_MoveToDB(h, image.data());
    DLL_PostNewRecord(h);
  }
  DLL_ChangeIndex(h, 0);
  for (int n = 0; n < 9 && !DLL_RangeEmpty(h); ++n) {
    DLL_First(h);
    DLL_DeleteRecord(h);
  }
  DLL_ChangeIndex(h, 2);
  DLL_Last(h);
  if (!DLL_RangeEmpty(h)) {
    DLL_EditRecord(h);
    SampleRecord(h, 1001, image);
    DLL_MoveToDB(h, image.data());
    DLL_PostEditedRecord(h);
  }
  WalkTable(h, 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> targets = IndexExtensions(Sample::Old);
  ChangeAndReopen(targets, data, size, Change, 34, Sample::Old);
  return 0;
}
