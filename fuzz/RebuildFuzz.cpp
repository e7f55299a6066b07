// The fuzz target of the rebuild: the input patches the sample's data, index and blob
// files (the definition stays valid; the definition target covers it), and the table
// is rebuilt. The rebuild must not crash; when it succeeds, the good and bad counts
// together must be the number of non-empty records the damaged data file held, and the
// rebuilt table must open cleanly with exactly the good records under every index.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/EngineFuzzSupport.h"

using namespace engine_fuzz;

namespace {

std::int32_t SampleRecordSize() {
  Folder folder;
  WriteSample(folder, {}, nullptr, 0);
  const sv_shortstr path = Text(folder / "t.svi");
  const std::int32_t h = DLL_Connect(1);
  if (DLL_OpenTable(h, &path, 64) <= 0) Fail("sample does not open", LastError());
  const std::int32_t size = DLL_RecordSize(h);
  DLL_CloseTable(h);
  DLL_Disconnect(h);
  return size;
}

// The records the rebuild must account for: every whole record not marked empty (255
// in its first byte), and a short record at the end.
std::int32_t NonEmptyRecords(const std::string& dataFile, std::int32_t recordSize) {
  FILE* file = std::fopen(dataFile.c_str(), "rb");
  if (file == nullptr) return 0;
  std::int32_t count = 0;
  std::vector<unsigned char> record(static_cast<std::size_t>(recordSize));
  for (;;) {
    const std::size_t got = std::fread(record.data(), 1, record.size(), file);
    if (got == 0) break;
    if (got < record.size() || record[0] != 255) ++count;
    if (got < record.size()) break;
  }
  std::fclose(file);
  return count;
}

// The number of records index `index` walks through, up to `limit` + 1.
std::int32_t IndexLength(std::int32_t h, std::int32_t index, std::int32_t limit) {
  DLL_ChangeIndex(h, index);
  std::int32_t n = 0;
  for (DLL_First(h); !DLL_RangeEmpty(h) && !DLL_EOF(h) && n <= limit; DLL_Next(h)) ++n;
  return n;
}

void CheckRebuilt(const sv_shortstr& path, std::int32_t good) {
  const std::int32_t h = SessionHandle();
  const std::int32_t status = DLL_OpenTable(h, &path, 34);
  if (status <= 0) Fail("rebuilt table does not open", std::to_string(status) + " " + LastError());
  if (DLL_TotalRecords(h) != good) {
    Fail("rebuilt table's record count", std::to_string(DLL_TotalRecords(h)) + " against good " +
                                             std::to_string(good));
  }
  for (std::int32_t i = 0; i < DLL_IndexCount(h); ++i) {
    const std::int32_t length = IndexLength(h, i, good);
    if (length != good) {
      Fail("rebuilt index length", "index " + std::to_string(i) + ": " + std::to_string(length) +
                                       " against good " + std::to_string(good));
    }
  }
  CheckWalks(h, true);
  WalkTable(h, good + 1);
  DLL_CloseTable(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::int32_t recordSize = SampleRecordSize();
  static const std::vector<std::string> targets = [] {
    std::vector<std::string> list = IndexExtensions();
    list.push_back(".svd");
    list.push_back(".blb");
    return list;
  }();
  Folder folder;
  WriteSample(folder, targets, data, size);
  const std::int32_t expected = NonEmptyRecords(folder / "t.svd", recordSize);

  // The rebuild keeps its temporaries and trace in the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder / ".");
  const sv_shortstr path = Text(folder / "t.svi");
  std::int32_t good = 0, bad = 0;
  const std::int32_t status = DLL_RebuildTable(SessionHandle(), &path, 1, &good, &bad);
  std::filesystem::current_path(before);

  if (status > 0) {
    if (good < 0 || bad < 0 || good + bad != expected) {
      Fail("rebuild counts", "good " + std::to_string(good) + " bad " + std::to_string(bad) +
                                 " against " + std::to_string(expected) + " non-empty records");
    }
    CheckRebuilt(path, good);
  }
  return 0;
}
