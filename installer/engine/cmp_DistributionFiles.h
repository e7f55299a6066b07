// The two small file formats of a distribution besides the archives themselves:
//
// - the self-extractor trailer: the last 56 bytes of the self-extracting setup file
//   (the loading program with "setup.1" and "files.1" appended), giving where each
//   archive lies inside it, so the installer can read "files.1" at its offset;
// - the remote file list "filelist.lst": a count and one 72-byte entry (size, date,
//   component name, version) per install file of a network distribution.
//
// Both are little-endian. Reading checks every offset and count against the file, so a
// damaged trailer or list is reported, never followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installer/engine/ArchiveFileSystem.h"
#include "installer/engine/exceptions_Dornwell.h"
#include "platform/core/DateTime.h"
#include "platform/core/Stream.h"

// Failures of the distribution files, with the install component's texts (translated
// like every message of the install component).
class EDistributionFiles : public IException {
 public:
  using IException::IException;
};

inline constexpr int TrailerSize = 56;
inline constexpr const char* TrailerMarker = "SELFEXTRACTING";
inline constexpr int FileListEntrySize = 72;
inline constexpr int MaxFileListName = 39;
inline constexpr int MaxFileListVersion = 19;

// Where the archives lie inside a self-extracting file (first and last byte of each;
// the files part is 0, 0 when the file carries no "files.1").
struct TSelfExtractorTrailer {
  std::int32_t SetupStart = 0;
  std::int32_t SetupEnd = 0;
  std::int32_t FilesStart = 0;
  std::int32_t FilesEnd = 0;

  bool HasFiles() const { return FilesStart != 0 || FilesEnd != 0; }
  // The offset of "files.1" inside path; EDistributionFiles "The self-extracting file
  // %s holds no archive of install files" when it carries none.
  std::int32_t FilesOffset(const std::string& path) const;
  bool operator==(const TSelfExtractorTrailer&) const = default;
};

// Appends setup1, then files1 when it exists, then the trailer to setupExe (the loading
// program). EDistributionFiles "Cannot create the self-extracting exe because %s could
// not be loaded onto %s" when an archive cannot be appended whole (or the result would
// reach 2 GB).
TSelfExtractorTrailer MakeSelfExtractor(const std::string& setupExe, const std::string& setup1,
                                        const std::string& files1,
                                        TArchiveFileSystem& files = DefaultArchiveFileSystem());

// Reads the trailer of path. The marker is not compared; the offsets must be ordered and
// inside the part of the file before the trailer, else (and when the file cannot be
// read) EDistributionFiles "Could not read the extraction info from the archive file %s
// when trying to find the correct offset into the self extracting file".
TSelfExtractorTrailer ReadTrailer(const std::string& path,
                                  TArchiveFileSystem& files = DefaultArchiveFileSystem());

// One entry of the remote file list.
struct TFileListEntry {
  std::int32_t FileSize = 0;
  TDateTime FileDate = 0;
  std::string ComponentName;  // at most 39 characters
  std::string Version;        // at most 19 characters (longer texts are cut)
  bool operator==(const TFileListEntry&) const = default;
};

// Writes the count and the entries. A component name longer than 39 characters raises
// EDistributionFiles before anything is written; a short write raises too.
void WriteFileList(TStream& stream, const std::vector<TFileListEntry>& entries);
void WriteFileList(const std::string& path, const std::vector<TFileListEntry>& entries,
                   TArchiveFileSystem& files = DefaultArchiveFileSystem());

// Reads a file list. A count that the file cannot hold, a short entry or a text without
// its terminating NUL raise EDistributionFiles "Cannot read the remote list of files: %s"
// with `name` (the file the list came from).
std::vector<TFileListEntry> ReadFileList(TStream& stream, const std::string& name);
std::vector<TFileListEntry> ReadFileList(const std::string& path,
                                         TArchiveFileSystem& files = DefaultArchiveFileSystem());
