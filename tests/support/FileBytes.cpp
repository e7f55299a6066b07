// Whole files as bytes (see FileBytes.h).
#include "tests/support/FileBytes.h"

#include <fstream>
#include <iterator>

namespace sv_test {

// Copies whole files to and from byte vectors in binary mode; a stream that fails to open compares
// equal to the end iterator, giving an empty result.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  // Truncating drops the old tail when the new bytes are fewer.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sv_test
