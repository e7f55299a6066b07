// The hand-read check of a Paradox table header (see ParadoxHeader.h).
#include "platform/paradox/ParadoxHeader.h"

namespace {

constexpr std::size_t kFixedHeaderBytes = 0x58;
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
  // Type 0 is a keyed data table, 2 one without a key; the others are index files.
  if (h.FileType != 0 && h.FileType != 2) return "the file is not a data table";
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
