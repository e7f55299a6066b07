// The report file: the pages of a report run kept on disk, to be loaded into a preview
// and printed later.
//
// Layout (little-endian): the signature "SVQRPT" 0x1A 0x00, a 16-bit version (1), the
// title (16-bit length, bytes), a 32-bit page count; each page: width, height (32-bit,
// hundredths of a millimetre), paper size and orientation (8-bit each), a 32-bit line
// count and the lines (X1, Y1, X2, Y2, pen width, 32-bit each), a 32-bit text count and
// the texts (X, Y, Width, Height 32-bit; alignment 8-bit; flags 8-bit: word wrap 1,
// number 2, bold 4, italic 8, underline 16; font name: 8-bit length, bytes; font size in
// hundredths of a point, 32-bit; text: 16-bit length, bytes; the number as an 8-byte
// double when flagged); then a CRC-32 of everything before it.
//
// Loading checks everything before it takes anything: the signature, the version, the
// checksum, counts and sizes within the bounds below, coordinates within the page, no
// bytes left over. A file that fails raises EQRError saying so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/QRPageList.h"

constexpr std::uint16_t kReportFileVersion = 1;
constexpr std::int64_t kMaxReportFileBytes = 256LL * 1024 * 1024;
constexpr std::uint32_t kMaxReportPages = 100000;
constexpr std::uint32_t kMaxPageItems = 100000;
constexpr std::size_t kMaxReportText = 4096;
constexpr std::int32_t kMaxPageExtent = 200000;  // 2 metres

// The bytes of a report file holding pages and title. Raises EQRError when a count or
// size is beyond the bounds above.
std::vector<std::uint8_t> EncodeReportFile(const TQRPageList& pages, const std::string& title);
// Reads the bytes of a report file; EQRError "The report file is damaged (<why>)" or
// "This is not a report file" when they are not one.
void DecodeReportFile(const std::uint8_t* data, std::size_t size, TQRPageList& pages, std::string& title);

// Writes / reads a report file by name (file errors raise the stream errors).
void SaveReportFile(const std::string& fileName, const TQRPageList& pages, const std::string& title);
void LoadReportFile(const std::string& fileName, TQRPageList& pages, std::string& title);
