// The fuzz target of the texts the dataset layer turns into stored field values: the
// defaults, limits, key and range values and Locate values of every field type, under
// format settings the input chooses, and the six-byte reals. The input's first byte
// chooses the settings, the second the field type and string length, the rest is the
// text (and, read as bytes, a six-byte real and a double). Besides not crashing:
//   - a conversion either stores a value (presence 1) or fails with a conversion error
//     (presence 0), and never writes past the stored size of its type;
//   - a six-byte real with a non-zero exponent comes back byte for byte from its double,
//     and a double within the six-byte range comes back to within the 39-bit fraction.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/common/SVcomm.h"
#include "fuzz/FuzzFormatSettings.h"
#include "platform/core/Exception.h"
#include "platform/core/FormatSettings.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "field text fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

void CheckReal48(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return;
  std::uint8_t real[6];
  std::memcpy(real, data, 6);
  const double value = Real48ToDouble(real);
  if (real[0] != 0) {
    std::uint8_t back[6];
    DoubleToReal48(value, back);
    if (std::memcmp(back, real, 6) != 0) Fail("a six-byte real does not come back", std::to_string(value));
  }
  if (size < 8) return;
  double number = 0;
  std::memcpy(&number, data, 8);
  if (!std::isfinite(number)) return;
  std::uint8_t stored[6];
  try {
    DoubleToReal48(number, stored);
  } catch (const ESVBError&) {
    return;  // beyond the six-byte range
  }
  const double back = Real48ToDouble(stored);
  if (back != 0 && std::fabs(back - number) > std::fabs(number) * 0x1p-38) {
    Fail("a double does not come back from its six-byte real", std::to_string(number));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz_settings::ChooseFormatSettings(data[0]);
  static const char kTypes[] = {'A', 'B', 'C', 'D', 'F', 'I', 'R', 'S', 'M', 'X'};
  const char type = kTypes[data[1] % sizeof kTypes];
  const int maxLen = static_cast<int>(data[1] >> 2) * 5 - 20;  // also below 0 and above 255
  data += 2;
  size -= 2;
  CheckReal48(data, size);

  ShortString255 text;
  text.AssignCut(std::string_view(reinterpret_cast<const char*>(data), size));
  // The stored value lies between two guard areas that must stay as they were.
  constexpr std::size_t kGuard = 16;
  const int stored = type == 'S' ? std::clamp(maxLen, 0, 255) + 1 : 8;
  std::vector<std::uint8_t> buffer(kGuard * 2 + static_cast<std::size_t>(stored), 0xA5);
  std::uint8_t present = 7;
  try {
    StringToSVField(present, buffer.data() + kGuard, text, type, maxLen);
    if (present != (text.View().empty() ? 0 : 1)) Fail("presence after a conversion", std::to_string(present));
  } catch (const Exception&) {
    if (present != 0) Fail("presence after a failed conversion", std::to_string(present));
  }
  for (std::size_t i = 0; i < kGuard; ++i) {
    if (buffer[i] != 0xA5 || buffer[buffer.size() - 1 - i] != 0xA5) {
      Fail("a conversion wrote outside its value", std::string(1, type));
    }
  }
  return 0;
}
