// Shared helpers of the index tests: a table definition laid out like the engine lays
// out record images, setters for field values in an image, a failure sink that throws a
// recognisable exception telling which last-error text would have been set, the empty
// current-format index files and writers of old-format index files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/IndexHost.h"
#include "engine/Keys.h"
#include "engine/common/SVcomm.h"
#include "platform/io/File.h"
#include "tests/support/ShortText.h"
#include "tests/support/TempDir.h"

namespace indextest {

// A failure raised through the sink: kind 'T' table object, 'P' process.
struct RaisedFailure : Exception {
  RaisedFailure(char k, const std::string& text) : Exception(text), kind(k) {}
  char kind;
};

class ThrowingFailures : public TEngineFailures {
 public:
  void TableFailure(const std::string& text) override { throw RaisedFailure('T', text); }
  void ProcessFailure(const std::string& text) override { throw RaisedFailure('P', text); }
};

struct TestField {
  char letter;
  int declaredLength = 0;  // S only
};

inline int Ceil4(int x) { return (x + 3) / 4 * 4; }

// Engine field descriptors laid out by the record-image rule: presence bytes rounded to
// a multiple of 4, each field in a slot rounded to a multiple of 4.
struct TableDef {
  std::vector<TSVFieldDef> fields;
  int recordSize = 0;

  TableDef(std::initializer_list<TestField> columns) : TableDef(std::vector<TestField>(columns)) {}
  explicit TableDef(const std::vector<TestField>& columns) {
    int offset = Ceil4(static_cast<int>(columns.size()));
    for (const TestField& field : columns) {
      TSVFieldDef def{};
      def.FieldType = field.letter;
      const int size = field.letter == 'S' ? field.declaredLength + 1 : GetFieldSize(field.letter);
      def.Size = static_cast<std::int16_t>(size);
      def.Offset = static_cast<std::int16_t>(offset);
      fields.push_back(def);
      offset = Ceil4(offset + size);
    }
    recordSize = offset;
  }

  std::vector<std::uint8_t> EmptyImage() const {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(recordSize), 0);
  }
};

using Image = std::vector<std::uint8_t>;

inline std::uint8_t* Slot(const TableDef& t, Image& image, int field) {
  return image.data() + t.fields[field].Offset;
}

inline void SetNull(const TableDef&, Image& image, int field) { image[field] = 0; }

inline void SetInt(const TableDef& t, Image& image, int field, std::int32_t v) {
  image[field] = 1;
  std::memcpy(Slot(t, image, field), &v, 4);
}

inline void SetDouble(const TableDef& t, Image& image, int field, double v) {
  image[field] = 1;
  std::memcpy(Slot(t, image, field), &v, 8);
}

inline void SetReal48(const TableDef& t, Image& image, int field, double v) {
  image[field] = 1;
  DoubleToReal48(v, Slot(t, image, field));
}

inline void SetBool(const TableDef& t, Image& image, int field, bool v) {
  image[field] = 1;
  Slot(t, image, field)[0] = v ? 1 : 0;
}

inline void SetText(const TableDef& t, Image& image, int field, const std::string& s) {
  image[field] = 1;
  std::uint8_t* slot = Slot(t, image, field);
  std::memset(slot, 0, static_cast<std::size_t>(t.fields[field].Size));
  std::memcpy(slot, s.data(), s.size());
}

using sv_test::S;

inline int Sign(int v) { return (v > 0) - (v < 0); }

// A table seen from its indexes: a record array in memory, a definition, and the two
// last-error texts the failures would set.
class FakeHost : public TIndexHost {
 public:
  FakeHost(TableDef def, std::vector<std::vector<int>> indexes)
      : def_(std::move(def)), keys_(def_.fields, indexes, def_.recordSize, *this) {}

  const TTableKeys& Keys() const override { return keys_; }
  std::int32_t RecordSize() const override { return def_.recordSize; }
  void ReadRecord(std::int32_t recNo, std::uint8_t* image) override {
    ++recordReads;
    auto it = records.find(recNo);
    if (it == records.end()) RaiseProcess("no record " + std::to_string(recNo));
    std::memcpy(image, it->second.data(), it->second.size());
  }
  void TableFailure(const std::string& text) override {
    tableError = text;
    throw RaisedFailure('T', text);
  }
  void ProcessFailure(const std::string& text) override {
    processError = text;
    throw RaisedFailure('P', text);
  }

  const TableDef& Def() const { return def_; }

  std::map<std::int32_t, Image> records;
  std::string tableError;
  std::string processError;
  long recordReads = 0;

 private:
  TableDef def_;
  TTableKeys keys_;
};

using sv_test::TempDir;

inline void WriteBytes(const std::string& path, std::int64_t offset, const void* data, std::size_t n) {
  auto f = FileSystem().Open(path, FileOpenMode::OpenOrCreate);
  f->WriteAt(offset, data, n);
}

inline void WriteInt(const std::string& path, std::int64_t offset, std::int32_t v) {
  WriteBytes(path, offset, &v, 4);
}

inline std::int32_t ReadInt(const std::string& path, std::int64_t offset) {
  auto f = FileSystem().Open(path, FileOpenMode::ReadOnly);
  std::int32_t v;
  f->ReadAt(offset, &v, 4);
  return v;
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  auto f = FileSystem().Open(path, FileOpenMode::ReadOnly);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f->Size()));
  if (!bytes.empty()) f->ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

inline std::int64_t FileSize(const std::string& path) {
  return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// The empty page file of a new table: 12 file records of 1024 bytes, each 0, -1, zeros.
inline std::vector<std::uint8_t> EmptyPageFileForm() {
  std::vector<std::uint8_t> bytes(12 * 1024, 0);
  for (int r = 0; r < 12; ++r) {
    const std::int32_t words[2] = {0, -1};
    std::memcpy(bytes.data() + r * 1024, words, 8);
  }
  return bytes;
}

// The empty second-level file: block k (k = 1, 2) holds k, then 200 entries of 20 bytes
// with -1 in their first 4 bytes, then 92 zero bytes.
inline std::vector<std::uint8_t> EmptySecondLevelForm() {
  std::vector<std::uint8_t> bytes(2 * 4096, 0);
  for (int k = 1; k <= 2; ++k) {
    std::uint8_t* block = bytes.data() + (k - 1) * 4096;
    const std::int32_t kv = k;
    std::memcpy(block, &kv, 4);
    for (int e = 0; e < 200; ++e) {
      const std::int32_t minus = -1;
      std::memcpy(block + 4 + 20 * e, &minus, 4);
    }
  }
  return bytes;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  auto f = FileSystem().Open(path, FileOpenMode::CreateAlways);
  if (!bytes.empty()) f->WriteAt(0, bytes.data(), bytes.size());
}

// The index files of a table of definition version below 3.0, written byte by byte as
// such a table holds them (the engine itself never writes this format from scratch):
// a page file of 32-byte pages (count, then up to 7 record numbers, no keys), page 0
// the free-page chain head, page 1 the table header; a second-level file of one 8-byte
// record (page, first record number) per data page in index order.
struct OldIndexLayout {
  // The entries of each data page in index order; one empty page for an empty index.
  std::vector<std::vector<std::int32_t>> dataPages{{}};
  // Data pages are stored from page 2 on in index order, or in reverse order (so that
  // only the second level tells the order).
  bool reversed = false;
  // Free pages behind the data pages, chained from page 0.
  int freePages = 0;
  // The three table-header words of page 1 (index 0 only).
  std::int32_t header[3] = {0, -1, 0};
};

// Cuts `records` (in index order) into data pages of `perPage` entries.
inline OldIndexLayout OldLayoutOf(const std::vector<std::int32_t>& records, int perPage = 7) {
  OldIndexLayout layout;
  if (records.empty()) return layout;
  layout.dataPages.clear();
  for (std::size_t i = 0; i < records.size(); i += static_cast<std::size_t>(perPage)) {
    const std::size_t end = std::min(records.size(), i + static_cast<std::size_t>(perPage));
    layout.dataPages.emplace_back(records.begin() + static_cast<std::ptrdiff_t>(i),
                                  records.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return layout;
}

inline void WriteOldIndexFiles(const std::string& pagePath, const std::string& secondPath,
                               const OldIndexLayout& layout) {
  const auto dataCount = static_cast<std::int32_t>(layout.dataPages.size());
  const std::int32_t pageCount = 2 + dataCount + layout.freePages;
  std::vector<std::int32_t> words(static_cast<std::size_t>(pageCount) * 8, 0);
  auto page = [&words](std::int32_t p) { return words.data() + 8 * p; };
  const std::int32_t firstFree = 2 + dataCount;
  page(0)[0] = layout.freePages;
  page(0)[1] = layout.freePages > 0 ? firstFree : -1;
  std::copy(std::begin(layout.header), std::end(layout.header), page(1));
  std::vector<std::int32_t> level2;
  for (std::int32_t q = 0; q < dataCount; ++q) {
    const std::vector<std::int32_t>& entries = layout.dataPages[static_cast<std::size_t>(q)];
    const std::int32_t p = layout.reversed ? 1 + dataCount - q : 2 + q;
    std::int32_t* at = page(p);
    at[0] = static_cast<std::int32_t>(entries.size());
    std::fill(at + 1, at + 8, -1);
    std::copy(entries.begin(), entries.end(), at + 1);
    level2.push_back(p);
    level2.push_back(entries.empty() ? -1 : entries.front());
  }
  for (std::int32_t f = 0; f < layout.freePages; ++f) {
    std::int32_t* at = page(firstFree + f);
    std::fill(at + 1, at + 8, -1);
    at[1] = f + 1 < layout.freePages ? firstFree + f + 1 : -1;
  }
  auto bytesOf = [](const std::vector<std::int32_t>& v) {
    std::vector<std::uint8_t> bytes(v.size() * 4);
    if (!v.empty()) std::memcpy(bytes.data(), v.data(), bytes.size());
    return bytes;
  };
  WriteFile(pagePath, bytesOf(words));
  WriteFile(secondPath, bytesOf(level2));
}

}  // namespace indextest
