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

#include "engine/common/SVcomm.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ShortText.h"
#include "tests/support/TableDesign.h"
#include "tests/support/TempDir.h"

namespace table_test {

using sv_test::ReadBytes;
using sv_test::S;
using sv_test::TempDir;
using sv_test::WriteBytes;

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

using sv_test::AddField;

// Record images of 8 bytes, the record size of OneIntTable (presence byte, pad, integer):
// a live record carries presence 1 and its value in bytes 4-7, an empty one presence 255
// and the link of the empty-record chain there.
inline std::vector<std::uint8_t> Live(std::int32_t value) {
  std::vector<std::uint8_t> r(8, 0);
  r[0] = 1;
  Put32(r, 4, value);
  return r;
}
inline std::vector<std::uint8_t> Empty(std::int32_t link) {
  std::vector<std::uint8_t> r(8, 0);
  r[0] = 255;
  Put32(r, 4, link);
  return r;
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
