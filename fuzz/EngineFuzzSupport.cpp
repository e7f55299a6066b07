// The sample table, the per-input folders and patches, the table walk and the runs of
// the engine's fuzz targets (see EngineFuzzSupport.h).
#include "fuzz/EngineFuzzSupport.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/Sndvldb.h"
#include "engine/common/SVcomm.h"
#include "engine/dll_src.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedFileSystem.h"
#include "tests/engine/index/Version2Table.h"
#include "tests/support/TableDesign.h"

namespace engine_fuzz {

namespace fs = std::filesystem;

namespace {

void Check(const char* what) {
  if (sv_last_call_failed()) Fail(what, LastError());
}

// Records in the sample: enough for three data pages per index, so that the build split
// pages and a change can split or merge them again.
constexpr std::int32_t kSampleRecords = 700;
// Records up to this one have blobs; the rest keep the blob file small.
constexpr std::int32_t kRecordsWithBlobs = 40;

// The blob of the sample's record `id`: none for every third record (and past the first
// ones), else a length that is one block, several blocks or a few bytes.
Bytes SampleBlob(std::int32_t id) {
  if (id % 3 == 0 || id > kRecordsWithBlobs) return {};
  const std::size_t length = id % 3 == 1 ? static_cast<std::size_t>(id * 97 % 1500) + 1 : 9;
  Bytes data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(id + i);
  return data;
}

// Creates the sample in `folder`: kSampleRecords records, every fifth deleted again, so
// that the data file holds a free chain, the blob file free blocks and the indexes pages
// that were split and thinned.
void BuildSample(const Folder& folder) {
  sv_test::TableDesign design;
  design.Field("Id", 'I').Field("Name", 'S', 12).Field("City", 'S', 8).Field("Amount", 'F');
  design.Field("Born", 'D').Field("Memo", 'M');
  design.Index("", {kId}).Index("ByName", {kName}).Index("ByCityBorn", {kCity, kBorn});

  const sv_shortstr path = Text(folder / "t.svi");
  const std::int32_t h = DLL_Connect(1);
  DLL_SVIFileOps(h, 0, &path, &design.Fields, &design.Indexes);
  Check("sample create");
  if (DLL_OpenTable(h, &path, 34) <= 0) Fail("sample open", LastError());
  Bytes image(static_cast<std::size_t>(DLL_RecordSize(h)));
  for (std::int32_t id = 1; id <= kSampleRecords; ++id) {
    SampleRecord(h, id, image);
    DLL_MoveToDB(h, image.data());
    Bytes blob = SampleBlob(id);
    if (!blob.empty()) {
      const std::int32_t handle = DLL_AccessBlob(h, 0, kMemo, -1, 0, 0, image.data());
      DLL_AccessBlob(h, 2, kMemo, 0, static_cast<std::int32_t>(blob.size()), handle, blob.data());
      Check("sample blob");
    }
    DLL_PostNewRecord(h);
    Check("sample insert");
  }
  for (std::int32_t id = 5; id <= kSampleRecords; id += 5) {
    const sv_shortstr key = Text(std::to_string(id));
    if (!DLL_FindKeyRecord(h, &key, 0)) Fail("sample find", std::to_string(id));
    DLL_DeleteRecord(h);
    Check("sample delete");
  }
  DLL_CloseTable(h);
  DLL_Disconnect(h);
}

// Records in the old-format sample: every fifth of them empty, the others spread over
// about thirty data pages per index, so that changes split, merge and free pages and
// grow or shrink the second level.
constexpr std::int32_t kOldSampleRecords = 260;

// Creates the old-format sample as "o.svi" in `folder`, the way the engine's tests make
// such tables: created by the engine, marked version 2.0, its data file and old-format
// index files written from record images. Ids fall as record numbers rise, so that no
// index lists the records in data-file order.
void BuildOldSample(const Folder& folder) {
  using namespace indextest;
  Version2Table old(folder / "o.svi", {{'I'}, {'S', 12}, {'S', 8}, {'F'}},
                    {{0}, {1}, {2, 0}});
  const TableDef& def = old.Def();
  std::vector<Image> records;
  std::int32_t freeCount = 0;
  for (std::int32_t r = 0; r < kOldSampleRecords; ++r) {
    if (r % 5 == 4) {
      records.push_back(old.EmptyRecord(r + 5 < kOldSampleRecords ? r + 5 : -1));
      ++freeCount;
      continue;
    }
    Image image = old.EmptyImage();
    const std::int32_t id = 2 * (kOldSampleRecords - r);
    SetInt(def, image, 0, id);
    SetText(def, image, 1, "N" + std::to_string(id * 7919 % 500));
    SetText(def, image, 2, "C" + std::to_string(id % 7));
    if (r % 9 != 0) SetDouble(def, image, 3, id * 1.25);
    records.push_back(image);
  }
  old.Write(records, freeCount, freeCount > 0 ? 4 : -1, 0);
}

std::map<std::string, Bytes> FilesOf(const Folder& folder, const std::string& stem) {
  std::map<std::string, Bytes> result;
  for (const auto& entry : fs::directory_iterator(fs::path(folder / "t").parent_path())) {
    if (entry.path().stem() == stem) {
      result[entry.path().extension().string()] = sv_test::ReadBytes(entry.path().string());
    }
  }
  return result;
}

}  // namespace

const std::map<std::string, Bytes>& OldSampleFiles() {
  static const std::map<std::string, Bytes> files = [] {
    Folder folder;
    BuildOldSample(folder);
    return FilesOf(folder, "o");
  }();
  return files;
}

namespace {

const std::map<std::string, Bytes>& FilesOf(Sample sample) {
  return sample == Sample::Old ? OldSampleFiles() : SampleFiles();
}

std::string StemOf(Sample sample) { return sample == Sample::Old ? "o" : "t"; }

}  // namespace

const std::map<std::string, Bytes>& SampleFiles() {
  static const std::map<std::string, Bytes> files = [] {
    Folder folder;
    BuildSample(folder);
    return FilesOf(folder, "t");
  }();
  return files;
}

std::vector<std::string> IndexExtensions(Sample sample) {
  std::vector<std::string> result;
  for (const auto& [extension, bytes] : FilesOf(sample)) {
    if (extension.size() > 1 && (extension[1] == 'm' || extension[1] == 'M')) {
      result.push_back(extension);
    }
  }
  return result;
}

std::map<std::string, Bytes> WriteSample(const Folder& folder, const std::vector<std::string>& targets,
                 const std::uint8_t* data, std::size_t size, Sample sample) {
  std::map<std::string, Bytes> files = FilesOf(sample);
  std::size_t at = 0;
  while (!targets.empty() && at + 4 <= size) {
    const std::uint8_t selector = data[at];
    Bytes& file = files.at(targets[(selector & 0x7F) % targets.size()]);
    std::size_t offset = data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16;
    offset %= file.size() + 1;
    at += 4;
    if ((selector & 0x80) != 0) {
      file.resize(offset);
      continue;
    }
    if (at >= size) break;
    const std::size_t wanted = data[at];
    ++at;
    const std::size_t length = std::min(wanted, size - at);
    if (file.size() < offset + length) file.resize(offset + length);
    std::memcpy(file.data() + offset, data + at, length);
    at += length;
  }
  for (const auto& [extension, bytes] : files) {
    sv_test::WriteBytes(folder / (StemOf(sample) + extension), bytes);
  }
  return files;
}

std::map<std::string, Bytes> ReadSample(const Folder& folder, Sample sample) {
  std::map<std::string, Bytes> files;
  for (const auto& [extension, bytes] : FilesOf(sample)) {
    const fs::path path = folder / (StemOf(sample) + extension);
    if (fs::exists(path)) files[extension] = sv_test::ReadBytes(path.string());
  }
  return files;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "engine fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

void SampleRecord(std::int32_t h, std::int32_t id, Bytes& image) {
  DLL_InitNewRecord(h, image.data());
  const std::string name = "N" + std::to_string(id * 7919 % 1000);
  const std::string city = "C" + std::to_string(id % 7);
  const double amount = id * 1.25;
  const double born = 20000.0 + id % 11;
  const auto put = [&](int field, const void* value, std::size_t length) {
    std::int32_t offset = 0, fieldSize = 0;
    char letter = 0;
    DLL_FieldInfo(h, field, &offset, &fieldSize, &letter);
    if (offset <= 0 || fieldSize <= 0 ||
        static_cast<std::size_t>(offset + fieldSize) > image.size()) {
      return;
    }
    image[static_cast<std::size_t>(field)] = 1;
    std::memcpy(image.data() + offset, value,
                std::min(length, static_cast<std::size_t>(fieldSize)));
  };
  put(kId, &id, 4);
  put(kName, name.c_str(), name.size() + 1);
  put(kCity, city.c_str(), city.size() + 1);
  put(kAmount, &amount, 8);
  put(kBorn, &born, 8);
}

namespace {

void ReadBlobs(std::int32_t h, std::int32_t fieldCount, Bytes& image) {
  const std::int32_t record = DLL_GetCurrentBookMarkData(h);
  for (std::int32_t field = 0; field < fieldCount; ++field) {
    const std::int32_t blob = DLL_AccessBlob(h, 0, field, record, 0, 0, image.data());
    if (blob == 0) continue;
    const std::int32_t length = DLL_AccessBlob(h, 4, field, 0, 0, blob, nullptr);
    if (length < 0) Fail("negative blob size", std::to_string(length));
    Bytes data(static_cast<std::size_t>(std::min(length, 1 << 20)) + 1);
    const std::int32_t read =
        DLL_AccessBlob(h, 1, field, 0, static_cast<std::int32_t>(data.size()), blob, data.data());
    if (read < 0 || read > length) {
      Fail("blob read beyond its size", std::to_string(read) + " of " + std::to_string(length));
    }
  }
}

}  // namespace

std::int32_t WalkTable(std::int32_t h, std::int32_t stepLimit) {
  sv_shortstr name{}, details{};
  const std::int32_t fieldCount = DLL_FieldCount(h);
  for (std::int32_t f = -1; f <= fieldCount; ++f) {
    std::int32_t offset = 0, size = 0;
    char letter = 0;
    DLL_FieldName(&name, h, f);
    DLL_FieldInfo(h, f, &offset, &size, &letter);
  }
  const std::int32_t recordSize = DLL_RecordSize(h);
  if (recordSize <= 0 || recordSize > (1 << 20)) return 0;
  Bytes image(static_cast<std::size_t>(recordSize));
  const std::int32_t indexCount = DLL_IndexCount(h);
  std::int32_t walked = 0;
  for (std::int32_t i = 0; i < std::min(indexCount, 16); ++i) {
    std::int32_t status = 0;
    DLL_GetIndexName(&name, h, i);
    DLL_GetIndexDetails(h, i, &name, 255, &details, 255, &status);
    if (DLL_ChangeIndex(h, i) == 0 && sv_last_call_failed()) continue;
    for (std::int32_t k = 0; k < DLL_IndexFieldCount(h) && k < 16; ++k) DLL_IndexFieldName(&name, h, k);
    DLL_RangeCount(h);
    DLL_First(h);
    std::int32_t steps = 0;
    while (!DLL_RangeEmpty(h) && !DLL_EOF(h) && steps < stepLimit && !sv_last_call_failed()) {
      DLL_MoveFromDB(h, image.data());
      if (i == 0) ReadBlobs(h, fieldCount, image);
      DLL_Next(h);
      ++steps;
    }
    if (i == 0) walked = steps;
    DLL_Last(h);
    for (int back = 0; back < 3 && !DLL_BOF(h); ++back) DLL_Prior(h);
    DLL_MoveTo(h, steps / 2 + 1);
  }
  // Key searches: on the primary key by number, on the others by a text that sits
  // between stored keys.
  for (std::int32_t i = 0; i < std::min(indexCount, 16); ++i) {
    DLL_ChangeIndex(h, i);
    const sv_shortstr keys[2] = {Text(i == 0 ? "17" : "N5"), Text("C3")};
    DLL_FindKeyRecord(h, keys, 0);
    DLL_FindNearestRecord(h, keys, std::min(DLL_IndexFieldCount(h), 2) - 1);
    DLL_ApplyRange(h, keys, 0, keys, 0);
    DLL_RangeCount(h);
    DLL_CancelRange(h);
  }
  return walked;
}

std::int32_t SessionHandle() {
  static const std::int32_t handle = DLL_Connect(1);
  return handle;
}

void CheckWalks(std::int32_t h, bool exact) {
  TSVSndvlDB& table = *HandleList().Check(h).Engine;
  const std::int32_t recordSize = DLL_RecordSize(h);
  if (recordSize <= 0 || recordSize > (1 << 20)) return;
  std::set<std::int32_t> live;
  for (std::int32_t r = 0; r < table.RecordCount(); ++r) {
    if (!table.IsFree(r)) live.insert(r);
  }
  Bytes before(static_cast<std::size_t>(recordSize)), image(before.size());
  const std::int32_t indexCount = DLL_IndexCount(h);
  for (std::int32_t i = 0; i < indexCount; ++i) {
    const std::string where = "index " + std::to_string(i);
    if (DLL_ChangeIndex(h, i) == 0 && sv_last_call_failed()) continue;
    DLL_First(h);
    std::set<std::int32_t> seen;
    bool failed = sv_last_call_failed();
    while (!failed && !DLL_RangeEmpty(h) && !DLL_EOF(h)) {
      const std::int32_t record = DLL_GetCurrentBookMarkData(h);
      DLL_MoveFromDB(h, image.data());
      if (live.count(record) == 0) Fail("a walk met a record that is not live", where);
      if (!seen.insert(record).second) Fail("a walk met a record twice", where);
      if (seen.size() > 1 && table.Indexes().Keys().CompareOnIndex(before.data(), image.data(), true, i) >= 0) {
        Fail("a walk met records out of order", where);
      }
      before.swap(image);
      DLL_Next(h);
      failed = sv_last_call_failed();
    }
    if (!failed && exact && seen.size() != live.size()) {
      Fail("a walk missed live records", where + ": " + std::to_string(seen.size()) + " of " +
                                             std::to_string(live.size()));
    }
  }
}

void OpenAndWalk(const std::vector<std::string>& targets, const std::uint8_t* data,
                 std::size_t size, Sample sample) {
  Folder folder;
  const auto written = WriteSample(folder, targets, data, size, sample);
  const sv_shortstr path = Text(folder / (StemOf(sample) + ".svi"));
  const std::int32_t h = SessionHandle();
  for (const std::int32_t mode : {64, 34}) {
    if (DLL_OpenTable(h, &path, mode) > 0) {
      CheckWalks(h, mode == 34);
      WalkTable(h, 100);
      DLL_CloseTable(h);
    }
    if (mode == 64 && ReadSample(folder, sample) != written) Fail("a read-only open changed the files");
  }
}

void ChangeAndReopen(const std::vector<std::string>& targets, const std::uint8_t* data,
                     std::size_t size, void (*change)(std::int32_t h), std::int32_t reopenMode,
                     Sample sample) {
  Folder folder;
  WriteSample(folder, targets, data, size, sample);
  const sv_shortstr path = Text(folder / (StemOf(sample) + ".svi"));
  const std::int32_t h = SessionHandle();
  // The files are opened through a file system that refuses the write the input's last
  // byte names during the change (when its top bit is set), so the undo of a change cut
  // short runs too.
  sv_test::FailingWrites writes;
  sv_test::ScopedFileSystem installed(writes);
  if (DLL_OpenTable(h, &path, 34) > 0) {
    CheckWalks(h, true);
    WalkTable(h, 100);
    const std::uint8_t last = size > 0 ? data[size - 1] : 0;
    if ((last & 0x80) != 0) writes.Arm({}, {last & 0x3F}, (last & 0x40) != 0);
    change(h);
    writes.Disarm();
    DLL_CloseTable(h);
    if (DLL_OpenTable(h, &path, reopenMode) > 0) {
      CheckWalks(h, reopenMode == 34);
      WalkTable(h, 100);
      DLL_CloseTable(h);
    }
  }
}

}  // namespace engine_fuzz
