// Short strings: a length byte followed by the characters in a fixed slot of N bytes,
// so at most N - 1 characters. This is the form of names and texts at the engine's
// interface (N = 256) and inside the file formats (N = 64 in the definition file, ...).
//
// The struct is the exact byte image (sizeof == N), so it can be read from and written
// to files as it stands. A length byte read from a file may exceed the slot; every
// accessor clamps to the slot so nothing is ever read past it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
struct ShortString {
  static_assert(N >= 2 && N <= 256, "a short string slot holds 1 to 255 characters");
  static constexpr std::size_t Capacity = N - 1;

  std::uint8_t len = 0;
  char text[N - 1] = {};

  ShortString() = default;

  // Builds a short string holding at most Capacity characters of `s` (the rest is cut).
  static ShortString Cut(std::string_view s) {
    ShortString r;
    r.AssignCut(s);
    return r;
  }

  // Number of characters, never more than the slot holds (a bad length byte is clamped).
  std::size_t Size() const { return std::min<std::size_t>(len, Capacity); }
  bool Empty() const { return Size() == 0; }
  std::string_view View() const { return std::string_view(text, Size()); }
  std::string Str() const { return std::string(View()); }

  // Keeps the first Capacity characters of `s`; the unused rest of the slot is zeroed.
  void AssignCut(std::string_view s) {
    const std::size_t n = std::min(s.size(), Capacity);
    std::memset(text, 0, sizeof text);
    if (n > 0) std::memcpy(text, s.data(), n);  // an empty view may hold a null pointer
    len = static_cast<std::uint8_t>(n);
  }

  // Assigns `s` only when it fits whole; returns false and changes nothing otherwise.
  // Use it where cutting would change meaning (paths, names that must stay unique).
  bool TryAssign(std::string_view s) {
    if (s.size() > Capacity) return false;
    AssignCut(s);
    return true;
  }

  void Clear() { AssignCut({}); }
};

static_assert(sizeof(ShortString<256>) == 256);
static_assert(sizeof(ShortString<64>) == 64);

using ShortString255 = ShortString<256>;
