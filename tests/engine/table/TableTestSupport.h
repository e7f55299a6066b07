// Helpers of the table tests: a temporary folder, whole-file bytes, little-endian words
// and small table designs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "component/common/SVcomm.h"

namespace table_test {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "svtable-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline std::int32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
                                   std::uint32_t{b.at(at + 2)} << 16 |
                                   std::uint32_t{b.at(at + 3)} << 24);
}

inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

inline ShortString255 S(const std::string& text) { return ShortString255::Cut(text); }

inline void AddField(TSVFieldList& list, const std::string& name, char type, int size = 0,
                     bool required = false, const std::string& def = "",
                     const std::string& min = "", const std::string& max = "") {
  list.AddField(true, 0, S(name), type, size, 0, required, S(def), S(min), S(max));
}

// A design of one field "Id" of type I with one index on it.
struct OneIntTable {
  TSVFieldList Fields;
  TSVIndexList Indexes;
  OneIntTable() {
    AddField(Fields, "Id", 'I');
    Indexes.AddIndex(true, 0, "", {0});
  }
};

// A design of "Id" (I, the primary key), "Memo" (M) and "Pic" (L): a table with blobs.
struct MemoPicTable {
  TSVFieldList Fields;
  TSVIndexList Indexes;
  MemoPicTable() {
    AddField(Fields, "Id", 'I');
    AddField(Fields, "Memo", 'M');
    AddField(Fields, "Pic", 'L');
    Indexes.AddIndex(true, 0, "", {0});
  }
};

}  // namespace table_test
