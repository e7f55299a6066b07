// The first look at a Paradox table file, taken before the file reaches the table
// library: the fixed part of the header is read by hand and its counts are checked
// against each other and against the file's size, so that a damaged or foreign file is
// refused with a message instead of being walked by a reader that trusts its header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TParadoxHeader {
  std::uint16_t RecordSize = 0;
  std::uint16_t HeaderSize = 0;
  std::uint8_t FileType = 0;
  std::uint8_t BlockSizeK = 0;  // data block size in KiB
  std::uint32_t RecordCount = 0;
  std::uint16_t FieldCount = 0;
  std::uint16_t KeyFieldCount = 0;
};

// Decodes the fixed header from bytes (the file's first bytes) of a file of fileSize
// bytes. Returns an empty text when the header is sound, otherwise the reason it is
// not: too short, not a data table, no or too many fields, key fields beyond the field
// count, a header or record size out of range, or more records than the file can hold.
std::string CheckParadoxHeader(std::string_view bytes, std::uint64_t fileSize, TParadoxHeader& header);
