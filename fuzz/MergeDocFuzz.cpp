// Fuzz target: finding the data source named inside a merge document. The first byte
// picks the word processor (Word 95, Word 97, WordPerfect); the rest is the document.
// Whatever the bytes, the answer is "" or the name of a file that exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "docout/Merge.h"
#include "platform/io/File.h"
#include "tests/support/TempDir.h"

namespace {

const std::string& Folder() {
  static const sv_test::TempDir folder("mergedoc");
  static const bool sourceWritten = [] {
    std::ofstream(folder / "C:src.TXT") << "A,B\r\n";
    return true;
  }();
  (void)sourceWritten;
  return folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const TWprType kTypes[3] = {wtWord95, wtWord97, wtWordPerfect};
  const TWprType type = kTypes[data[0] % 3];
  const std::string doc = Folder() + (type == wtWordPerfect ? "/doc.FRM" : "/doc.doc");
  std::ofstream(doc, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                               static_cast<std::streamsize>(size - 1));
  static TMerge merge;
  const std::string found = merge.FindDocDataSource(doc, type);
  if (!found.empty() && !FileSystem().Exists(found)) std::abort();
  return 0;
}
