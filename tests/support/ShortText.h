// Short strings for callers of the engine's exports: a text into the length-byte form
// and back, and the failure text of the last export called.
#pragma once

#include <string>
#include <string_view>

#include "engine/include/sandrovel.h"
#include "platform/core/ShortString.h"

namespace sv_test {

// `text` as a short string, cut to 255 bytes.
sv_shortstr Text(std::string_view text);
// The characters of a short string.
std::string Str(const sv_shortstr& text);
// `text` as the engine's own short string, cut to 255 bytes.
ShortString255 S(std::string_view text);

// The failure text of the last export called on this thread (whether it failed or not).
inline std::string LastCallError() {
  sv_shortstr text{};
  sv_last_call_error(&text);
  return Str(text);
}

// The failure text of the last export called on this thread, or "" when it succeeded.
inline std::string CallError() { return sv_last_call_failed() ? LastCallError() : ""; }

}  // namespace sv_test
