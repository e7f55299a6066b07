// Minimal 32-bit PE images holding nothing but a version resource: what the version
// tests put on the machine as Windows executables and libraries, so that reading and
// comparing versions runs on files laid out as the system's own.
#include "tests/support/VersionOnlyPE.h"

#include <cstdint>
#include <cstring>

namespace {

void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

}  // namespace

std::string MakeVersionOnlyPE(const std::string& block, unsigned language) {
  const std::uint32_t kFileAlign = 0x200, kSectionAlign = 0x1000, kRsrcRva = 0x1000;
  const std::size_t peAt = 0x80, optAt = peAt + 24, optSize = 224, sectionAt = optAt + optSize;
  const std::size_t headersSize = kFileAlign;

  // The resource section: three directories (type, name, language), one data entry, the block.
  std::string rsrc(16 + 8 + 16 + 8 + 16 + 8 + 16, '\0');
  const std::uint32_t nameDir = 24, langDir = 48, dataEntry = 72, blockAt = 88;
  Put16(rsrc, 14, 1);                                  // one id entry
  Put32(rsrc, 16, 16);                                 // RT_VERSION
  Put32(rsrc, 20, 0x80000000u | nameDir);
  Put16(rsrc, nameDir + 14, 1);
  Put32(rsrc, nameDir + 16, 1);                        // name 1
  Put32(rsrc, nameDir + 20, 0x80000000u | langDir);
  Put16(rsrc, langDir + 14, 1);
  Put32(rsrc, langDir + 16, language);
  Put32(rsrc, langDir + 20, dataEntry);
  Put32(rsrc, dataEntry, kRsrcRva + blockAt);
  Put32(rsrc, dataEntry + 4, static_cast<std::uint32_t>(block.size()));
  rsrc += block;
  std::uint32_t rawSize = (static_cast<std::uint32_t>(rsrc.size()) + kFileAlign - 1) / kFileAlign * kFileAlign;
  std::uint32_t virtualSize = static_cast<std::uint32_t>(rsrc.size());
  rsrc.resize(rawSize, '\0');

  std::string pe(headersSize, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  Put32(pe, 0x3C, peAt);
  std::memcpy(&pe[peAt], "PE\0\0", 4);
  Put16(pe, peAt + 4, 0x14C);                          // i386
  Put16(pe, peAt + 6, 1);                              // one section
  Put16(pe, peAt + 20, optSize);
  Put16(pe, peAt + 22, 0x2102);                        // executable, 32-bit, DLL
  Put16(pe, optAt, 0x10B);                             // PE32
  Put32(pe, optAt + 28, 0x10000000);                   // image base
  Put32(pe, optAt + 32, kSectionAlign);
  Put32(pe, optAt + 36, kFileAlign);
  Put16(pe, optAt + 40, 4);                            // OS version 4.0
  Put16(pe, optAt + 48, 4);                            // subsystem version 4.0
  Put32(pe, optAt + 56, kRsrcRva + (virtualSize + kSectionAlign - 1) / kSectionAlign * kSectionAlign);
  Put32(pe, optAt + 60, static_cast<std::uint32_t>(headersSize));
  Put16(pe, optAt + 68, 2);                            // Windows GUI
  Put32(pe, optAt + 92, 16);                           // data directories
  Put32(pe, optAt + 96 + 2 * 8, kRsrcRva);             // the resource directory
  Put32(pe, optAt + 96 + 2 * 8 + 4, virtualSize);
  std::memcpy(&pe[sectionAt], ".rsrc\0\0\0", 8);
  Put32(pe, sectionAt + 8, virtualSize);
  Put32(pe, sectionAt + 12, kRsrcRva);
  Put32(pe, sectionAt + 16, rawSize);
  Put32(pe, sectionAt + 20, static_cast<std::uint32_t>(headersSize));
  Put32(pe, sectionAt + 36, 0x40000040);               // initialised data, readable
  return pe + rsrc;
}
