// The word processor's merge data file (".dat"): a document in its own byte format that
// holds a list of field names followed by one record per dataset row.
//
// Layout: a 512-byte header (signature FF "WPC", document area at 542, the file's size at
// offset 20 patched at Close), a 14-byte index header, a 14-byte index entry, a 2-byte
// packet, then the document area: the field names joined by semicolons between their
// start and end groups, closed by a record end and the first trailer; then per record
// each value followed by a field end, a record end carrying the field count plus one and
// the second trailer.
//
// Text is written in single bytes: a blank as 80, a control byte as a blank, a byte of
// 80 and above as the word processor's extended-character group (F0, character, set, F0)
// from a Windows-1252 table (the no-break space and the soft hyphen as their one-byte
// codes), a character it has no form for as "?". Plain ASCII is written byte for byte.
//
// The file is written to a temporary file beside the target and renamed over it by
// Close, so an abandoned writing (a cancel, an error) leaves the previous file as it was.
// Write errors raise EInOutError. A file name may be a Windows path ("C:\data\src.DAT"),
// found on the machine folder's drives (HostFileName in FileNames.h); one that cannot be
// mapped raises EMachinePath when written and reads as a missing file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

class TReplacingFile;

class TWPDatFile : public TObject {
 public:
  TWPDatFile();
  // Abandons a file that was not closed (the previous file stays).
  ~TWPDatFile() override;
  TWPDatFile(const TWPDatFile&) = delete;
  TWPDatFile& operator=(const TWPDatFile&) = delete;

  // Starts the file `FileName` (nothing happens for an empty name): header, index and
  // packet; Mode 0 marks the header with 00 at offset 11, any other mode with 01.
  void CreateDatFile(const std::string& FileName, std::uint8_t Mode);
  // Writes the field-name record (`Names` joined by semicolons) and prepares the record
  // end of the data records for `Count` fields.
  void WriteFieldNames(std::string_view Names, int Count);
  // Writes one value (cut at its first zero character) and the field end; nothing for a
  // null pointer.
  void WriteValue(const char* Value);
  // Closes the current record.
  void WriteRecordEnd();
  // Patches the file's size into the header and puts the file in place of the old one.
  void Close();

  // The field-name text of the data file `FileName`, or "" when the file is missing or
  // is not laid out as this writer lays it out. Extended-character groups are read back
  // as Windows-1252 bytes; other bytes of older files are taken as they stand.
  void ReadFieldNames(const std::string& FileName, std::string& Names);

 private:
  void Write(std::string_view bytes);

  std::unique_ptr<TReplacingFile> file_;
  std::string recordEnd_;
  std::string trailer_;
};

// The single-byte text form described above.
std::string EncodeWPText(std::string_view text);
// Its reading: groups and one-byte codes back to Windows-1252, 80 to a blank.
std::string DecodeWPText(std::string_view bytes);
