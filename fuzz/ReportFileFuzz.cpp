// The fuzz target of the report file loader. An input is one byte of settings and then
// the bytes of a report file. With bit 0 of the settings the file's last four bytes are
// replaced by the right checksum first, so that changes get past the checksum to the
// checks of the contents behind it.
//
// What it checks:
//   - a damaged file comes out as EQRError and nothing else;
//   - a file that loads is saved again to the same bytes, and those bytes load to the
//     same pages and title (nothing is lost or invented on the way in).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/report/QRReportFile.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "report file fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
  if (inputSize == 0) return 0;
  std::vector<std::uint8_t> file(input + 1, input + inputSize);
  if ((input[0] & 1) != 0 && file.size() >= 4) {
    const uLong crc = crc32(0L, file.data(), static_cast<uInt>(file.size() - 4));
    for (int i = 0; i < 4; ++i) file[file.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  const std::uint8_t* data = file.data();
  const std::size_t size = file.size();
  TQRPageList pages;
  std::string title;
  try {
    DecodeReportFile(data, size, pages, title);
  } catch (const EQRError&) {
    return 0;
  }
  const std::vector<std::uint8_t> again = EncodeReportFile(pages, title);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) Fail("saved again to other bytes");
  TQRPageList reloaded;
  std::string reloadedTitle;
  DecodeReportFile(again.data(), again.size(), reloaded, reloadedTitle);
  if (!(reloaded == pages) || reloadedTitle != title) Fail("loaded again to other pages");
  return 0;
}
