// The fuzz target of the Paradox table reader. An input is a 16-bit little-endian length
// n, then n bytes of the table file (".DB"), then the rest as its blob file (".MB"). Both
// are written to a folder of this process, the table is opened, every record and every
// field (blobs through their streams) is read, and the table is closed.
//
// What it checks: a refusal is an EDatabaseError and nothing else; an opened table has
// as many records as it says, and reading them all neither crashes nor overruns.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Errors.h"
#include "platform/db/BlobField.h"
#include "platform/db/Field.h"
#include "platform/paradox/ParadoxTable.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const sv_test::TempDir dir("paradox_fuzz");
  static const fs::path folder = dir.Path();
  return folder;
}

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t n = data[0] | (static_cast<std::size_t>(data[1]) << 8);
  if (n > size - 2) n = size - 2;
  const fs::path table = Folder() / "FUZZ.DB";
  const fs::path blobs = Folder() / "FUZZ.MB";
  Write(table, data + 2, n);
  Write(blobs, data + 2 + n, size - 2 - n);
  try {
    TParadoxTable t;
    t.SetTableName(table.string());
    t.Open();
    int seen = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      ++seen;
      for (TField* f : t.Fields().List()) {
        if (f->IsBlob()) {
          (void)static_cast<TBlobField*>(f)->BlobSize();
        } else {
          (void)f->AsString();
        }
      }
    }
    if (seen != t.RecordCount()) {
      std::fprintf(stderr, "paradox fuzz: %d records read, %d counted\n", seen, t.RecordCount());
      std::abort();
    }
    t.Close();
  } catch (const EDatabaseError&) {
    // A refused or damaged table: reported, as it should be.
  }
  return 0;
}
