// Short strings for callers of the exports (see ShortText.h).
#include "tests/support/ShortText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sv_test {

sv_shortstr Text(std::string_view text) {
  sv_shortstr s{};
  s.len = static_cast<std::uint8_t>(std::min(text.size(), sizeof s.text));
  std::memcpy(s.text, text.data(), s.len);
  return s;
}

std::string Str(const sv_shortstr& text) { return std::string(text.text, text.len); }

ShortString255 S(std::string_view text) { return ShortString255::Cut(text); }

}  // namespace sv_test
