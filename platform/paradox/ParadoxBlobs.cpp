// Reading a blob from the ".MB" file by its record pointer (see ParadoxBlobs.h).
//
// Blocks are 4 KiB. A single-blob block starts with type 2, its block count (16-bit),
// the blob's length (32-bit) and modification number (16-bit); the data follows at 9.
// A suballocated block starts with type 3 and holds a table of 5-byte slots from byte
// 12: data offset in 16-byte units, length in 16-byte units, modification number, and
// length modulo 16.
#include "platform/paradox/ParadoxBlobs.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kBlockSize = 4096;

std::uint32_t Long(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// Graphic blobs carry an 8-byte header before the picture itself.
std::string Payload(std::string_view data, bool graphic) {
  if (graphic && data.size() > 8) data.remove_prefix(8);
  return std::string(data);
}

}  // namespace

std::optional<std::string> ReadParadoxBlob(std::string_view mb, std::string_view field, bool graphic,
                                           std::string& error) {
  if (field.size() < 10) {
    error = "the blob field is too short";
    return std::nullopt;
  }
  const std::size_t lead = field.size() - 10;
  const std::uint32_t pointer = Long(field, lead);
  const std::uint32_t length = Long(field, lead + 4);
  if (length == 0) return std::nullopt;
  if (pointer == 0) {
    // Kept wholly in the record.
    if (length > lead) {
      error = "the blob is longer than its field and has no place in the blob file";
      return std::nullopt;
    }
    return Payload(field.substr(0, length), graphic);
  }
  if (mb.empty()) {
    error = "the blob file is missing";
    return std::nullopt;
  }
  const std::uint64_t block = pointer & 0xFFFFFF00u;
  const unsigned slot = pointer & 0xFFu;
  if (block == 0 || block + 12 > mb.size()) {
    error = "a blob lies outside the blob file";
    return std::nullopt;
  }
  const auto type = static_cast<std::uint8_t>(mb[block]);
  std::uint64_t start;
  if (slot == 0xFF) {
    if (type != 2 || Long(mb, block + 3) != length) {
      error = "a blob block is damaged";
      return std::nullopt;
    }
    start = block + 9;
  } else {
    const std::uint64_t entry = block + 12 + slot * 5ull;
    if (type != 3 || entry + 5 > mb.size()) {
      error = "a blob block is damaged";
      return std::nullopt;
    }
    start = block + static_cast<std::uint8_t>(mb[entry]) * 16ull;
    const std::uint64_t chunks = static_cast<std::uint8_t>(mb[entry + 1]);
    const std::uint64_t rest = static_cast<std::uint8_t>(mb[entry + 4]);
    if (chunks == 0 || (chunks - 1) * 16 + rest != length || start + length > block + kBlockSize) {
      error = "a blob block is damaged";
      return std::nullopt;
    }
  }
  if (start + length > mb.size()) {
    error = "a blob lies outside the blob file";
    return std::nullopt;
  }
  return Payload(mb.substr(start, length), graphic);
}
