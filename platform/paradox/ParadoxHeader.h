// The first look at a Paradox table file, taken before the file reaches the table
// library: the fixed part of the header is read by hand and its counts are checked
// against each other and against the file's size, so that a damaged or foreign file is
// refused with a message instead of being walked by a reader that trusts its header.
#pragma once

#include <cstdint>
#include <functional>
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
  std::uint16_t FileBlocks = 0;
  std::uint16_t FirstBlock = 0;  // 0: no data block
};

// Decodes the fixed header from bytes (the file's first bytes) of a file of fileSize
// bytes. Returns an empty text when the header is sound, otherwise the reason it is
// not: too short, not a data table, password protected, no or too many fields, key fields beyond the field
// count, a header or record size out of range, or more records than the file can hold.
std::string CheckParadoxHeader(std::string_view bytes, std::uint64_t fileSize, TParadoxHeader& header);

// Reads size bytes at offset of the file into out; false when they are not all there.
using TParadoxRead = std::function<bool(std::uint64_t offset, char* out, std::size_t size)>;

// Walks the chain of data blocks of a table whose header passed CheckParadoxHeader, from
// the first block through each block's next-block link, the way a reader counts its
// records. Returns an empty text when every block lies inside the file, none is met
// twice, and the blocks hold the header's record count; otherwise the reason.
std::string CheckParadoxBlocks(const TParadoxHeader& header, std::uint64_t fileSize, const TParadoxRead& read);
