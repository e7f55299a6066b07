// The hand-read check of a Paradox table header (see ParadoxHeader.h).
#include "platform/paradox/ParadoxHeader.h"

#include <vector>

namespace {

constexpr std::size_t kFixedHeaderBytes = 0x60;
constexpr std::uint16_t kMaxFields = 255;

std::uint16_t Word(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

std::uint32_t Long(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(Word(b, at)) | (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

}  // namespace

std::string CheckParadoxHeader(std::string_view bytes, std::uint64_t fileSize, TParadoxHeader& h) {
  if (bytes.size() < kFixedHeaderBytes || fileSize < kFixedHeaderBytes) return "the file is too short for a table header";
  h.RecordSize = Word(bytes, 0x00);
  h.HeaderSize = Word(bytes, 0x02);
  h.FileType = static_cast<std::uint8_t>(bytes[0x04]);
  h.BlockSizeK = static_cast<std::uint8_t>(bytes[0x05]);
  h.RecordCount = Long(bytes, 0x06);
  h.FieldCount = Word(bytes, 0x21);
  h.KeyFieldCount = Word(bytes, 0x23);
  h.FileBlocks = Word(bytes, 0x0C);
  h.FirstBlock = Word(bytes, 0x0E);
  // Type 0 is a keyed data table, 2 one without a key; the others are index files.
  if (h.FileType != 0 && h.FileType != 2) return "the file is not a data table";
  // A password-protected table cannot be read (and its scrambled blocks must not be
  // walked): the key is at 0x25 in the oldest files; the later ones keep it at 0x5C and
  // hold 0 or a fixed pattern at 0x25.
  const auto version = static_cast<std::uint8_t>(bytes[0x39]);
  const std::uint32_t oldKey = Long(bytes, 0x25);
  const bool locked = version >= 5 ? (oldKey != 0 && oldKey != 0xFF00FF00u) || Long(bytes, 0x5C) != 0 : oldKey != 0;
  if (locked) return "the table is password protected";
  if (h.FieldCount == 0 || h.FieldCount > kMaxFields) return "the field count is out of range";
  if (h.KeyFieldCount > h.FieldCount) return "the key has more fields than the table";
  if (h.RecordSize == 0) return "the record size is zero";
  if (h.BlockSizeK == 0 || h.BlockSizeK > 32) return "the block size is out of range";
  if (h.HeaderSize < kFixedHeaderBytes || h.HeaderSize > fileSize) return "the header size is out of range";
  // Each field takes at least one byte of a record.
  if (h.FieldCount > h.RecordSize) return "the record size is smaller than the field count";
  const std::uint64_t dataBytes = fileSize - h.HeaderSize;
  if (static_cast<std::uint64_t>(h.RecordSize) * h.RecordCount > dataBytes) {
    return "the file is shorter than its records";
  }
  return {};
}

std::string CheckParadoxBlocks(const TParadoxHeader& h, std::uint64_t fileSize, const TParadoxRead& read) {
  const std::uint64_t blockSize = static_cast<std::uint64_t>(h.BlockSizeK) * 1024;
  std::vector<bool> seen(static_cast<std::size_t>(h.FileBlocks) + 1, false);
  std::uint64_t records = 0;
  for (std::uint32_t block = h.FirstBlock; block != 0;) {
    if (block > h.FileBlocks || seen[block]) return "the chain of data blocks is damaged";
    seen[block] = true;
    const std::uint64_t at = h.HeaderSize + (block - 1) * blockSize;
    if (at + blockSize > fileSize) return "a data block lies outside the file";
    char head[6];
    if (!read(at, head, sizeof head)) return "a data block cannot be read";
    const std::string_view b(head, sizeof head);
    const auto extra = static_cast<std::int16_t>(Word(b, 4));
    if (extra < 0 || static_cast<std::uint64_t>(extra) + h.RecordSize > blockSize - 6) {
      return "a data block holds more than it can";
    }
    records += static_cast<std::uint64_t>(extra) / h.RecordSize + 1;
    block = Word(b, 0);
  }
  if (records != h.RecordCount) return "the data blocks do not hold the record count";
  return {};
}
