// Reading the version block of PE and ELF files through bounded reads, and writing the
// smallest PE file that carries one.
#include "installer/engine/ExecutableVersion.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Positioned, bounds-checked reads of one file.
class BoundedFile {
 public:
  // The size is measured once, and every later read is checked against it. If the file does not
  // open, the size stays 0 and Good() is false.
  explicit BoundedFile(const std::filesystem::path& file) : in_(file, std::ios::binary) {
    if (!in_) return;
    in_.seekg(0, std::ios::end);
    std::streamoff end = in_.tellg();
    size_ = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  }
  bool Good() const { return static_cast<bool>(in_); }
  std::uint64_t Size() const { return size_; }
  bool Read(std::uint64_t at, void* out, std::uint64_t count) {
    // The test subtracts because at + count could wrap around for large values from the file. With
    // a size of 100, reading 20 bytes at 90 is refused, since 20 > 100 - 90.
    if (at > size_ || count > size_ - at) return false;
    // A read that came up short leaves the stream's error bits set, and they would make later
    // reads fail as well.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(at));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::uint64_t>(in_.gcount()) == count;
  }
  std::optional<std::uint16_t> U16(std::uint64_t at) {
    unsigned char b[2];
    if (!Read(at, b, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  // Values are put together byte by byte, low byte first, so the result does not depend on the
  // host's byte order. The top byte is widened before the shift to keep it out of the sign bit.
  std::optional<std::uint32_t> U32(std::uint64_t at) {
    unsigned char b[4];
    if (!Read(at, b, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24));
  }
  std::optional<std::uint64_t> U64(std::uint64_t at) {
    auto lo = U32(at), hi = U32(at + 4);
    if (!lo || !hi) return std::nullopt;
    return *lo | (std::uint64_t(*hi) << 32);
  }
  std::optional<std::string> Bytes(std::uint64_t at, std::uint64_t count) {
    // Checked before the string is allocated, so a damaged size field cannot ask for gigabytes.
    if (count > kMaxBlock) return std::nullopt;
    std::string out(static_cast<std::size_t>(count), '\0');
    if (!Read(at, out.data(), count)) return std::nullopt;
    return out;
  }

  static constexpr std::uint64_t kMaxBlock = 1 << 20;  // no version block is larger

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

struct Section {
  std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// Goes from the DOS header to the PE header, takes the resource directory's address from the
// optional header, loads the section table to turn addresses into file offsets, then descends the
// resource tree to the block. Any step that fails ends the search with no result.
std::optional<std::string> ReadPE(BoundedFile& f) {
  // The DOS header keeps the file offset of the PE signature at 0x3C.
  auto peAt = f.U32(0x3C);
  if (!peAt) return std::nullopt;
  auto signature = f.U32(*peAt);
  if (!signature || *signature != 0x00004550) return std::nullopt;  // "PE\0\0"
  std::uint64_t coff = std::uint64_t(*peAt) + 4;
  // The COFF header is 20 bytes long, with the section count at 2 and the optional header's size
  // at 16.
  auto sectionCount = f.U16(coff + 2);
  auto optionalSize = f.U16(coff + 16);
  std::uint64_t opt = coff + 20;
  auto magic = f.U16(opt);
  if (!sectionCount || !optionalSize || !magic) return std::nullopt;
  std::uint64_t dirCountAt, dirsAt;
  // 0x10B marks a 32-bit image (PE32) and 0x20B a 64-bit one (PE32+), whose wider fields push the
  // directory table 16 bytes further on.
  if (*magic == 0x10B) {
    dirCountAt = opt + 92;
    dirsAt = opt + 96;
  } else if (*magic == 0x20B) {
    dirCountAt = opt + 108;
    dirsAt = opt + 112;
  } else {
    return std::nullopt;
  }
  auto dirCount = f.U32(dirCountAt);
  // The resource directory is entry 2 of 8-byte entries, so the table needs at least three, and
  // those must lie inside the optional header.
  if (!dirCount || *dirCount < 3 || dirsAt + 3 * 8 > opt + *optionalSize) return std::nullopt;
  auto rsrcRva = f.U32(dirsAt + 2 * 8);
  if (!rsrcRva || *rsrcRva == 0) return std::nullopt;

  std::vector<Section> sections;
  // Section headers, 40 bytes each, follow the optional header, whose stated size is used because
  // it varies.
  std::uint64_t sectionAt = opt + *optionalSize;
  for (unsigned i = 0; i < *sectionCount && i < 96; ++i, sectionAt += 40) {
    auto vsize = f.U32(sectionAt + 8), va = f.U32(sectionAt + 12), rsize = f.U32(sectionAt + 16),
         roff = f.U32(sectionAt + 20);
    if (!vsize || !va || !rsize || !roff) return std::nullopt;
    sections.push_back({*va, *vsize, *rsize, *roff});
  }
  // The file offset of `count` bytes at `rva`, when they lie in one section's raw data.
  auto offsetOf = [&](std::uint64_t rva, std::uint64_t count) -> std::optional<std::uint64_t> {
    for (const Section& s : sections) {
      if (rva < s.virtualAddress) continue;
      std::uint64_t into = rva - s.virtualAddress;
      // Compared with the raw size because only raw data exists in the file. For a section at
      // address 0x4000 with raw offset 0x1200, address 0x4010 maps to 0x1210.
      if (into + count > s.rawSize) continue;
      return std::uint64_t(s.rawOffset) + into;
    }
    return std::nullopt;
  };
  // The first entry of the directory at `dirRva` whose id is `id` (any entry when id < 0).
  auto entry = [&](std::uint64_t dirRva, long id) -> std::optional<std::uint32_t> {
    auto dirAt = offsetOf(dirRva, 16);
    if (!dirAt) return std::nullopt;
    // A resource directory has a 16-byte header ending in two counts, named entries and id
    // entries; the 8-byte entries follow, named ones first.
    auto named = f.U16(*dirAt + 12), ids = f.U16(*dirAt + 14);
    if (!named || !ids) return std::nullopt;
    unsigned total = unsigned(*named) + *ids;
    for (unsigned i = 0; i < total; ++i) {
      auto at = offsetOf(dirRva + 16 + 8 * std::uint64_t(i), 8);
      if (!at) return std::nullopt;
      auto name = f.U32(*at), data = f.U32(*at + 4);
      if (!name || !data) return std::nullopt;
      // The high bit of the name field marks a text name, so such an entry never matches a numeric
      // id.
      if (id < 0 || (!(*name & 0x80000000u) && *name == static_cast<std::uint32_t>(id))) return *data;
    }
    return std::nullopt;
  };
  // The tree has three levels: type, name and language. The type must be 16; below it the first
  // name and the first language are taken.
  auto typeDir = entry(*rsrcRva, 16);  // RT_VERSION
  // The high bit of the data field means "subdirectory". It must be set on the first two levels
  // and clear on the third, which leads to a data entry. The remaining bits are an offset from the
  // start of the resource tree.
  if (!typeDir || !(*typeDir & 0x80000000u)) return std::nullopt;
  auto nameDir = entry(*rsrcRva + (*typeDir & 0x7FFFFFFFu), -1);
  if (!nameDir || !(*nameDir & 0x80000000u)) return std::nullopt;
  auto dataEntry = entry(*rsrcRva + (*nameDir & 0x7FFFFFFFu), -1);
  if (!dataEntry || (*dataEntry & 0x80000000u)) return std::nullopt;
  auto dataAt = offsetOf(*rsrcRva + std::uint64_t(*dataEntry), 16);
  if (!dataAt) return std::nullopt;
  auto blockRva = f.U32(*dataAt), blockSize = f.U32(*dataAt + 4);
  if (!blockRva || !blockSize || *blockSize == 0) return std::nullopt;
  // Unlike the tree's own offsets, the block's address is relative to the image, so the resource
  // directory's address is not added.
  auto blockAt = offsetOf(*blockRva, *blockSize);
  if (!blockAt) return std::nullopt;
  return f.Bytes(*blockAt, *blockSize);
}

// Finds the section header table, then the string table that holds the section names, and scans
// the headers for the one named kVersionSectionName. Byte 4 of the identification tells 32-bit
// from 64-bit, which decides the offsets of the fields read below.
std::optional<std::string> ReadELF(BoundedFile& f) {
  unsigned char ident[6];
  if (!f.Read(0, ident, 6) || ident[5] != 1) return std::nullopt;  // little-endian only
  bool is64 = ident[4] == 2;
  if (!is64 && ident[4] != 1) return std::nullopt;
  std::optional<std::uint64_t> shoff;
  if (is64) {
    shoff = f.U64(0x28);
  } else if (auto shoff32 = f.U32(0x20)) {
    shoff = *shoff32;
  }
  auto shentsize = f.U16(is64 ? 0x3A : 0x2E);
  auto shnum = f.U16(is64 ? 0x3C : 0x30);
  auto shstrndx = f.U16(is64 ? 0x3E : 0x32);
  if (!shoff || !shentsize || !shnum || !shstrndx || *shstrndx >= *shnum) return std::nullopt;
  // Larger entries are accepted, as the stated size is the step from one header to the next; with
  // smaller ones the fields would run into the following header.
  if (*shentsize < (is64 ? 64 : 40)) return std::nullopt;
  struct Header {
    std::uint32_t name, type;
    std::uint64_t offset, size;
  };
  auto header = [&](unsigned i) -> std::optional<Header> {
    std::uint64_t at = *shoff + std::uint64_t(i) * *shentsize;
    auto name = f.U32(at), type = f.U32(at + 4);
    std::optional<std::uint64_t> offset, size;
    if (is64) {
      offset = f.U64(at + 24);
      size = f.U64(at + 32);
    } else {
      offset = f.U32(at + 16);
      size = f.U32(at + 20);
    }
    if (!name || !type || !offset || !size) return std::nullopt;
    return Header{*name, *type, *offset, *size};
  };
  auto names = header(*shstrndx);
  if (!names) return std::nullopt;
  // Comparing the NUL as well makes the match exact: ".sv_version2" differs at the twelfth byte.
  const std::size_t wanted = sizeof(kVersionSectionName);  // with its NUL
  for (unsigned i = 0; i < *shnum; ++i) {
    auto h = header(i);
    if (!h) return std::nullopt;
    // The first test keeps the subtraction from wrapping. In a 100-byte name table, a name at 95
    // has 5 bytes left, too few for the 12 wanted, so the section is passed over.
    if (h->name >= names->size || names->size - h->name < wanted) continue;
    char name[sizeof(kVersionSectionName)];
    if (!f.Read(names->offset + h->name, name, wanted)) continue;
    if (std::memcmp(name, kVersionSectionName, wanted) != 0) continue;
    if (h->type == 8) return std::nullopt;  // SHT_NOBITS: no bytes in the file
    return f.Bytes(h->offset, h->size);
  }
  return std::nullopt;
}

}  // namespace

// The first bytes choose the parser, not the file's extension. A file shorter than four bytes, or
// one that starts otherwise, gives nothing.
std::optional<std::string> ReadVersionBlock(const std::filesystem::path& hostFile) {
  BoundedFile f(hostFile);
  if (!f.Good()) return std::nullopt;
  unsigned char magic[4];
  if (!f.Read(0, magic, 4)) return std::nullopt;
  if (magic[0] == 'M' && magic[1] == 'Z') return ReadPE(f);
  if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return ReadELF(f);
  return std::nullopt;
}
