// The byte order of the file formats. Every integer and real the table files (definition,
// data, index and blob files) and the installer's archives and distribution files hold is
// stored little-endian, whatever the order of the machine; every unit reads and writes
// such values through these functions, so the files stay the same from one machine to
// another.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace LittleEndian {

// The unsigned 32-bit value stored at `at` (4 bytes).
inline std::uint32_t GetU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

// Stores `value` at `at` (4 bytes).
inline void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The signed 32-bit value stored at `at`, and its store.
inline std::int32_t Get32(const std::uint8_t* at) { return static_cast<std::int32_t>(GetU32(at)); }
inline void Put32(std::uint8_t* at, std::int32_t value) { PutU32(at, static_cast<std::uint32_t>(value)); }

// The 8-byte IEEE double stored at `at`, and its store.
inline double GetDouble(const std::uint8_t* at) {
  const std::uint64_t bits = GetU32(at) | std::uint64_t{GetU32(at + 4)} << 32;
  return std::bit_cast<double>(bits);
}
inline void PutDouble(std::uint8_t* at, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  PutU32(at, static_cast<std::uint32_t>(bits));
  PutU32(at + 4, static_cast<std::uint32_t>(bits >> 32));
}

// N 32-bit words stored one after the other from `at` (4 × N bytes), and their store.
template <std::size_t N>
void GetWords(const std::uint8_t* at, std::int32_t (&words)[N]) {
  for (std::size_t i = 0; i < N; ++i) words[i] = Get32(at + 4 * i);
}
template <std::size_t N>
void PutWords(std::uint8_t* at, const std::int32_t (&words)[N]) {
  for (std::size_t i = 0; i < N; ++i) Put32(at + 4 * i, words[i]);
}

}  // namespace LittleEndian
