// Shared helpers of the index tests: a table definition laid out like the engine lays
// out record images, setters for field values in an image, and a failure sink that
// throws a recognisable exception telling which last-error text would have been set.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "component/common/SVcomm.h"
#include "engine/IndexHost.h"
#include "engine/Keys.h"
#include "platform/io/File.h"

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

struct FieldSpec {
  char letter;
  int declaredLength = 0;  // S only
};

inline int Ceil4(int x) { return (x + 3) / 4 * 4; }

// Engine field descriptors laid out by the record-image rule: presence bytes rounded to
// a multiple of 4, each field in a slot rounded to a multiple of 4.
struct TableDef {
  std::vector<TSVFieldDef> fields;
  int recordSize = 0;

  TableDef(std::initializer_list<FieldSpec> specs) : TableDef(std::vector<FieldSpec>(specs)) {}
  explicit TableDef(const std::vector<FieldSpec>& specs) {
    int offset = Ceil4(static_cast<int>(specs.size()));
    for (const FieldSpec& spec : specs) {
      TSVFieldDef def{};
      def.FieldType = spec.letter;
      const int size = spec.letter == 'S' ? spec.declaredLength + 1 : GetFieldSize(spec.letter);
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

inline ShortString255 SS(const std::string& s) { return ShortString255::Cut(s); }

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

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "svindexXXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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
  f->WriteAt(0, bytes.data(), bytes.size());
}

}  // namespace indextest
