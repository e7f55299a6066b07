// The fuzz target of the blob file: the input patches only the sample's ".blb" file.
// The table is opened read-write (the open checks the blob file), every blob is read,
// one record's blob is replaced by a longer one, a record with a blob is deleted and
// one is inserted, and the table is closed (which trims the blob file), reopened and
// read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"

using namespace engine_fuzz;

namespace {

void Change(std::int32_t h) {
  Bytes image(static_cast<std::size_t>(DLL_RecordSize(h)));
  Bytes blob(1300);
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 31);
  DLL_ChangeIndex(h, 0);
  const sv_shortstr one = Text("1");
  if (DLL_FindKeyRecord(h, &one, 0)) {
    DLL_EditRecord(h);
    DLL_MoveFromDB(h, image.data());
    const std::int32_t handle =
        DLL_AccessBlob(h, 0, kMemo, DLL_GetCurrentBookMarkData(h), 0, 0, image.data());
    if (handle != 0) {
      DLL_AccessBlob(h, 3, kMemo, 0, 0, handle, nullptr);
      DLL_AccessBlob(h, 2, kMemo, 0, static_cast<std::int32_t>(blob.size()), handle, blob.data());
    }
    DLL_PostEditedRecord(h);
  }
  const sv_shortstr four = Text("4");
  if (DLL_FindKeyRecord(h, &four, 0)) DLL_DeleteRecord(h);
  SampleRecord(h, 50, image);
  DLL_MoveToDB(h, image.data());
  const std::int32_t handle = DLL_AccessBlob(h, 0, kMemo, -1, 0, 0, image.data());
  if (handle != 0) DLL_AccessBlob(h, 2, kMemo, 0, 700, handle, blob.data());
  DLL_PostNewRecord(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ChangeAndReopen({".blb"}, data, size, Change, 34);
  return 0;
}
