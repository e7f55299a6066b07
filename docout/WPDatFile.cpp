// Writing and reading the merge data file of the other word processor.
#include "docout/WPDatFile.h"

#include <array>
#include <cstring>

#include "docout/FileNames.h"
#include "docout/ReplacingFile.h"
#include "platform/io/File.h"

namespace {

// Builds a merge data file piece by piece and reads back its field names. The calls run in a fixed
// order: CreateDatFile, WriteFieldNames, then WriteValue and WriteRecordEnd for the records, and
// Close, which puts the file in place of the old one. They share the open file and the current
// record end and trailer, which WriteFieldNames switches after its own record. Text passes through
// EncodeWPText going out and DecodeWPText coming in. The value here is 512 header bytes, two
// blocks of 14 and 2 more.
constexpr std::int64_t kDocumentArea = 542;
constexpr std::size_t kIndexArea = 512;

// Takes a list and not a literal, because the sequences hold zero bytes, at which a C string would
// end.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

const std::string kNamesStart = Bytes({0xDE, 0x4E, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0xDE});
const std::string kNamesEnd = Bytes({0xDE, 0x4F, 0x0A, 0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0xDE});
const std::string kFieldEnd = Bytes({0xDE, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xDE, 0xCC});
const std::string kFirstTrailer = Bytes({0xD0, 0x09, 0x15, 0x00, 0x00, 0x0B, 0x00, 0x09, 0x00, 0x01, 0xB0,
                                         0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x20, 0x15, 0x00, 0xD0});
const std::string kSecondTrailer = Bytes({0xD0, 0x09, 0x15, 0x00, 0x00, 0x0B, 0x00, 0x09, 0x00, 0x01, 0x80,
                                          0x07, 0xD0, 0x02, 0x03, 0x00, 0x01, 0x20, 0x15, 0x00, 0xD0});

// The number goes in low byte first: 300 (0x012C) is written as 2C 01.
std::string RecordEnd(std::uint16_t number) {
  return Bytes({0xDE, 0x0D, 0x0C, 0x00, 0x00, 0x00, 0x00, number & 0xFF, number >> 8, 0x0C, 0x00, 0xDE});
}

// Overwrites four bytes in place, lowest first, so `s` must already reach at + 4: 542 becomes 1E
// 02 00 00.
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

constexpr unsigned char kGroup = 0xF0;     // opens and closes an extended character
constexpr unsigned char kBlank = 0x80;
constexpr unsigned char kHardSpace = 0x81;
constexpr unsigned char kSoftHyphen = 0x82;

// The extended character (set, character) of each Windows-1252 byte from 80 to FF;
// {0, 0} where the word processor has no form of it.
struct WPChar {
  std::uint8_t set;
  std::uint8_t character;
};
constexpr WPChar kExtended[128] = {
    {4, 72}, {0, 0}, {4, 62}, {4, 14}, {4, 63}, {4, 56}, {4, 39}, {4, 40},  // 80
    {2, 23}, {4, 75}, {1, 176}, {4, 35}, {1, 166}, {0, 0}, {1, 206}, {0, 0},  // 88
    {0, 0}, {4, 29}, {4, 28}, {4, 32}, {4, 31}, {4, 3}, {4, 33}, {4, 34},  // 90
    {2, 25}, {4, 41}, {1, 177}, {4, 36}, {1, 167}, {0, 0}, {1, 207}, {1, 74},  // 98
    {0, 0}, {4, 7}, {4, 19}, {4, 11}, {4, 24}, {4, 12}, {0, 0}, {4, 6},  // A0
    {8, 84}, {4, 23}, {4, 15}, {4, 9}, {6, 20}, {0, 0}, {4, 22}, {0, 0},  // A8
    {1, 14}, {6, 1}, {4, 20}, {4, 26}, {0, 0}, {6, 37}, {4, 5}, {1, 1},  // B0
    {0, 0}, {4, 78}, {4, 16}, {4, 10}, {4, 18}, {4, 17}, {4, 25}, {4, 8},  // B8
    {1, 32}, {1, 26}, {1, 28}, {1, 76}, {1, 30}, {1, 34}, {1, 36}, {1, 38},  // C0
    {1, 46}, {1, 40}, {1, 42}, {1, 44}, {1, 54}, {1, 48}, {1, 50}, {1, 52},  // C8
    {1, 86}, {1, 56}, {1, 64}, {1, 58}, {1, 60}, {1, 82}, {1, 62}, {6, 39},  // D0
    {1, 80}, {1, 72}, {1, 66}, {1, 68}, {1, 70}, {1, 84}, {1, 88}, {1, 23},  // D8
    {1, 33}, {1, 27}, {1, 29}, {1, 77}, {1, 31}, {1, 35}, {1, 37}, {1, 39},  // E0
    {1, 47}, {1, 41}, {1, 43}, {1, 45}, {1, 55}, {1, 49}, {1, 51}, {1, 53},  // E8
    {1, 87}, {1, 57}, {1, 65}, {1, 59}, {1, 61}, {1, 83}, {1, 63}, {6, 8},  // F0
    {1, 81}, {1, 73}, {1, 67}, {1, 69}, {1, 71}, {1, 85}, {1, 89}, {1, 75},  // F8
};

// The Windows-1252 byte of an extended character, or 0 when the table has none.
unsigned char FromExtended(std::uint8_t set, std::uint8_t character) {
  // The test for set 0 keeps the {0, 0} entries from matching; a group of two zeros would
  // otherwise decode to 0x81.
  for (int i = 0; i < 128; ++i) {
    if (kExtended[i].set == set && kExtended[i].character == character && set != 0) {
      return static_cast<unsigned char>(0x80 + i);
    }
  }
  return 0;
}

// Needs four bytes with F0 at both ends, so a lone F0 is not taken for a group.
bool IsGroupAt(std::string_view bytes, std::size_t i) {
  return i + 3 < bytes.size() && static_cast<unsigned char>(bytes[i]) == kGroup &&
         static_cast<unsigned char>(bytes[i + 3]) == kGroup;
}

}  // namespace

// Encoded text never holds the byte DE, with which the name, field and record ends begin: 0xDE
// itself becomes F0 58 01 F0.
std::string EncodeWPText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) {
      out += static_cast<char>(kBlank);
    } else if (c < 0x80) {
      out += ch;
    } else if (c == 0xA0) {
      // This byte and 0xAD have no entry in kExtended; without their own branches they would come
      // out as '?'.
      out += static_cast<char>(kHardSpace);
    } else if (c == 0xAD) {
      out += static_cast<char>(kSoftHyphen);
    } else if (const WPChar w = kExtended[c - 0x80]; w.set != 0) {
      out += static_cast<char>(kGroup);
      // The character stands before the set, the reverse of the table: byte 0x80, {4, 72}, gives
      // F0 48 04 F0.
      out += static_cast<char>(w.character);
      out += static_cast<char>(w.set);
      out += static_cast<char>(kGroup);
    } else {
      out += '?';
    }
  }
  return out;
}

// Not an exact inverse: a tab is encoded as a blank and comes back as a space.
std::string DecodeWPText(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == kBlank) {
      out += ' ';
    } else if (c == kHardSpace) {
      out += static_cast<char>(0xA0);
    } else if (c == kSoftHyphen) {
      out += static_cast<char>(0xAD);
    } else if (IsGroupAt(bytes, i)) {
      const unsigned char b = FromExtended(static_cast<std::uint8_t>(bytes[i + 2]), static_cast<std::uint8_t>(bytes[i + 1]));
      out += b != 0 ? static_cast<char>(b) : '?';
      i += 3;
    } else {
      out += bytes[i];  // a raw byte, as older files hold them
    }
  }
  return out;
}

TWPDatFile::TWPDatFile() = default;

// Without a Close the unfinished TReplacingFile goes here, and the old file stays as it was.
TWPDatFile::~TWPDatFile() = default;

void TWPDatFile::Write(std::string_view bytes) {
  // With no file open, as after an empty name in CreateDatFile, writing does nothing.
  if (file_ != nullptr) file_->Append(bytes);
}

void TWPDatFile::CreateDatFile(const std::string& FileName, std::uint8_t Mode) {
  if (FileName.empty()) return;
  recordEnd_ = RecordEnd(0);
  trailer_ = kFirstTrailer;
  std::string header(kIndexArea, '\0');
  header.replace(0, 4, Bytes({0xFF, 'W', 'P', 'C'}));
  PutU32(header, 4, static_cast<std::uint32_t>(kDocumentArea));
  header[8] = 0x01;
  header[9] = 0x0A;
  header[10] = 0x02;
  header[11] = Mode == 0 ? 0x00 : 0x01;
  header[14] = static_cast<char>(kIndexArea & 0xFF);
  header[15] = static_cast<char>(kIndexArea >> 8);
  PutU32(header, 16, 5);
  const std::string indexHeader = Bytes({0x02, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // 540 is where the two bytes written after this entry stand: 512 + 14 + 14.
  const std::string indexEntry = Bytes({0x08, 0x56, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 540 & 0xFF, 540 >> 8, 0, 0});
  // Dropping an unfinished earlier file first removes its temporary file, so that name is free
  // again when the new one is created.
  file_.reset();
  file_ = std::make_unique<TReplacingFile>(HostFileName(FileName));
  Write(header);
  Write(indexHeader);
  Write(indexEntry);
  Write(Bytes({0x04, 0x00}));
}

void TWPDatFile::WriteFieldNames(std::string_view Names, int Count) {
  Write(kNamesStart);
  Write(EncodeWPText(Names.substr(0, Names.find('\0'))));
  Write(kNamesEnd);
  Write(recordEnd_);
  Write(trailer_);
  // From here each record ends with the field count plus one, 4 for three fields, and with the
  // second trailer.
  recordEnd_ = RecordEnd(static_cast<std::uint16_t>(Count + 1));
  trailer_ = kSecondTrailer;
}

void TWPDatFile::WriteValue(const char* Value) {
  // Null writes nothing, not even the field end; an empty string writes the field end alone.
  if (Value == nullptr) return;
  Write(EncodeWPText(Value));
  Write(kFieldEnd);
}

void TWPDatFile::WriteRecordEnd() {
  Write(recordEnd_);
  Write(trailer_);
}

void TWPDatFile::Close() {
  if (file_ == nullptr) return;
  std::string size(4, '\0');
  PutU32(size, 0, static_cast<std::uint32_t>(file_->Position()));
  // Fills bytes 20 to 23, left zero by CreateDatFile, with the file's length; it must come before
  // Commit, which closes the file.
  file_->File().WriteAt(20, size.data(), size.size());
  file_->Commit();
  file_.reset();
}

void TWPDatFile::ReadFieldNames(const std::string& FileName, std::string& Names) {
  Names.clear();
  try {
    // Also turns away a Windows path that cannot be mapped, for which HostFileName would raise an
    // EMachinePath not caught below.
    if (!FileNameExists(FileName)) return;
    std::unique_ptr<IFile> file = FileSystem().Open(HostFileName(FileName), FileOpenMode::ReadOnly);
    const std::int64_t namesAt = kDocumentArea + static_cast<std::int64_t>(kNamesStart.size());
    if (file->Size() < namesAt) return;
    std::string head(static_cast<std::size_t>(namesAt), '\0');
    file->ReadAt(0, head.data(), head.size());
    if (head.compare(0, 4, Bytes({0xFF, 'W', 'P', 'C'})) != 0) return;
    if (head.compare(static_cast<std::size_t>(kDocumentArea), kNamesStart.size(), kNamesStart) != 0) return;

    // The names run to their end group, however long they are; the file's size bounds
    // them. Extended-character groups are stepped over whole, so their bytes never pass
    // for the end group.
    std::string text;
    // Kept across reads, so an end group split between two of them is still found: after 16384
    // bytes without groups the scan waits at 16375.
    std::size_t scan = 0;
    std::int64_t at = namesAt;
    char buffer[16384];
    for (;;) {
      const std::size_t n = file->ReadSomeAt(at, buffer, sizeof buffer);
      if (n == 0) return;  // no end group: not a names record
      text.append(buffer, n);
      at += static_cast<std::int64_t>(n);
      for (; scan + kNamesEnd.size() <= text.size(); ++scan) {
        if (text.compare(scan, kNamesEnd.size(), kNamesEnd) == 0) {
          const std::string names = DecodeWPText(std::string_view(text).substr(0, scan));
          Names = names.substr(0, names.find('\0'));
          return;
        }
        if (IsGroupAt(text, scan)) scan += 3;
      }
    }
  } catch (const EInOutError&) {
    Names.clear();
  }
}
